/*
 * Constructs the plug-in on its PNT base class with the 550-point setting.
 */
#include "MyPlugin.h"

namespace Larch {

CMyPlugin::CMyPlugin() : CPluginClarionPnt(clarion::kPnt550) {}

CMyPlugin::~CMyPlugin() = default;

}  // namespace Larch
