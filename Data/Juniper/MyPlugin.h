#pragma once

#include <pioneer/PluginPioneerPnt.h>

namespace Juniper {

// Pioneer PNT files of version 1.01.
class CMyPlugin : public pioneer::CPluginPioneerPnt {
public:
    CMyPlugin();
    ~CMyPlugin() override;
};

}  // namespace Juniper
