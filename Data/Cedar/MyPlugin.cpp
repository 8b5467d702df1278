#include "MyPlugin.h"

namespace Cedar {

CMyPlugin::CMyPlugin() = default;

CMyPlugin::~CMyPlugin() = default;

}  // namespace Cedar
