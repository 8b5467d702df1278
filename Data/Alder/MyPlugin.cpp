/*
 * Binds the XML plugin base to its dialect constant; the destructor is the default one.
 */
#include "MyPlugin.h"

namespace Alder {

CMyPlugin::CMyPlugin() : CPluginXml(glorie::kSonyXyz) {}

CMyPlugin::~CMyPlugin() = default;

}  // namespace Alder
