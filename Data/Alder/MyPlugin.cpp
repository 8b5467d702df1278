#include "MyPlugin.h"

namespace Alder {

CMyPlugin::CMyPlugin() = default;

CMyPlugin::~CMyPlugin() = default;

}  // namespace Alder
