#include "MyPlugin.h"

namespace Olive {

CMyPlugin::CMyPlugin() = default;

CMyPlugin::~CMyPlugin() = default;

}  // namespace Olive
