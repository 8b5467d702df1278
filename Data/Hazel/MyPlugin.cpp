#include "MyPlugin.h"

namespace Hazel {

CMyPlugin::CMyPlugin() = default;

CMyPlugin::~CMyPlugin() = default;

}  // namespace Hazel
