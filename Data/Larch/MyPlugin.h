#pragma once

#include <clarion/plugin_clarion_pnt.h>

namespace Larch {

// Clarion PNT files of the 550-point devices.
class CMyPlugin : public clarion::CPluginClarionPnt {
public:
    CMyPlugin();
    ~CMyPlugin() override;
};

}  // namespace Larch
