#include "MyPlugin.h"

namespace Ebony {

CMyPlugin::CMyPlugin() = default;

CMyPlugin::~CMyPlugin() = default;

}  // namespace Ebony
