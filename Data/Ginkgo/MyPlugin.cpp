#include "MyPlugin.h"

namespace Ginkgo {

CMyPlugin::CMyPlugin() = default;

CMyPlugin::~CMyPlugin() = default;

}  // namespace Ginkgo
