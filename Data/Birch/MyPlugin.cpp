#include "MyPlugin.h"

namespace Birch {

CMyPlugin::CMyPlugin() = default;

CMyPlugin::~CMyPlugin() = default;

}  // namespace Birch
