#include "MyPlugin.h"

namespace Aspen {

CMyPlugin::CMyPlugin() = default;

CMyPlugin::~CMyPlugin() = default;

}  // namespace Aspen
