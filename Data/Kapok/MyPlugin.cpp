/*
 * Constructs the plug-in on its PNT base class with the version 1.02 setting; destruction is the
 * default.
 */
#include "MyPlugin.h"

namespace Kapok {

CMyPlugin::CMyPlugin() : CPluginPioneerPnt(pioneer::kPntVersion102) {}

CMyPlugin::~CMyPlugin() = default;

}  // namespace Kapok
