/*
 * Binds the XML plugin base to its dialect constant; the destructor is the default one.
 */
#include "MyPlugin.h"

namespace Cedar {

CMyPlugin::CMyPlugin() : CPluginXml(glorie::kItsMoNaviPc) {}

CMyPlugin::~CMyPlugin() = default;

}  // namespace Cedar
