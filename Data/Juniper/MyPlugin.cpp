/*
 * The shared Pioneer PNT plug-in, fixed to file version 1.01.
 */
#include "MyPlugin.h"

namespace Juniper {

CMyPlugin::CMyPlugin() : CPluginPioneerPnt(pioneer::kPntVersion101) {}

CMyPlugin::~CMyPlugin() = default;

}  // namespace Juniper
