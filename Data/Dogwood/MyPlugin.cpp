#include "MyPlugin.h"

namespace Dogwood {

CMyPlugin::CMyPlugin() = default;

CMyPlugin::~CMyPlugin() = default;

}  // namespace Dogwood
