#include "MyPlugin.h"

namespace Larch {

CMyPlugin::CMyPlugin() = default;

CMyPlugin::~CMyPlugin() = default;

}  // namespace Larch
