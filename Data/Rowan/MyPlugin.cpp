#include "MyPlugin.h"

namespace Rowan {

CMyPlugin::CMyPlugin() = default;

CMyPlugin::~CMyPlugin() = default;

}  // namespace Rowan
