#include "MyPlugin.h"

namespace Sequoia {

CMyPlugin::CMyPlugin() = default;

CMyPlugin::~CMyPlugin() = default;

}  // namespace Sequoia
