#include "MyPlugin.h"

namespace Kapok {

CMyPlugin::CMyPlugin() = default;

CMyPlugin::~CMyPlugin() = default;

}  // namespace Kapok
