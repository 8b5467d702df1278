#pragma once

#include <pioneer/plugin_pioneer_pnt.h>

namespace Juniper {

// Pioneer PNT files of version 1.01.
class CMyPlugin : public pioneer::CPluginPioneerPnt {
public:
    CMyPlugin();
    ~CMyPlugin() override;
};

}  // namespace Juniper
