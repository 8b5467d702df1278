/*
 * Binds the XML plugin base to its dialect constant; the destructor is the default one.
 */
#include "MyPlugin.h"

namespace Birch {

CMyPlugin::CMyPlugin() : CPluginXml(glorie::kKenwood) {}

CMyPlugin::~CMyPlugin() = default;

}  // namespace Birch
