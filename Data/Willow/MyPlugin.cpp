#include "MyPlugin.h"

namespace Willow {

CMyPlugin::CMyPlugin() = default;

CMyPlugin::~CMyPlugin() = default;

}  // namespace Willow
