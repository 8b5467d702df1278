/*
 * The shared GLORIE XML plug-in, fixed to the Alpine dialect.
 */
#include "MyPlugin.h"

namespace Ginkgo {

CMyPlugin::CMyPlugin() : CPluginXml(glorie::kAlpine) {}

CMyPlugin::~CMyPlugin() = default;

}  // namespace Ginkgo
