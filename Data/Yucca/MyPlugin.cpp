#include "MyPlugin.h"

namespace Yucca {

CMyPlugin::CMyPlugin() = default;

CMyPlugin::~CMyPlugin() = default;

}  // namespace Yucca
