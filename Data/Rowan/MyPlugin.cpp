/*
 * Rowan's plugin is the shared Clarion PNT plugin, built for the kPnt250 variant.
 */
#include "MyPlugin.h"

namespace Rowan {

CMyPlugin::CMyPlugin() : CPluginClarionPnt(clarion::kPnt250) {}

CMyPlugin::~CMyPlugin() = default;

}  // namespace Rowan
