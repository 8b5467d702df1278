#include "MyPlugin.h"

namespace Juniper {

CMyPlugin::CMyPlugin() = default;

CMyPlugin::~CMyPlugin() = default;

}  // namespace Juniper
