#include "MyPlugin.h"

namespace Teak {

CMyPlugin::CMyPlugin() = default;

CMyPlugin::~CMyPlugin() = default;

}  // namespace Teak
