#pragma once

#include <clarion/plugin_clarion_pnt.h>

namespace Rowan {

// Clarion PNT files of the 250-point devices.
class CMyPlugin : public clarion::CPluginClarionPnt {
public:
    CMyPlugin();
    ~CMyPlugin() override;
};

}  // namespace Rowan
