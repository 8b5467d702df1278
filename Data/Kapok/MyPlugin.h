#pragma once

#include <pioneer/plugin_pioneer_pnt.h>

namespace Kapok {

// Pioneer PNT files of version 1.02.
class CMyPlugin : public pioneer::CPluginPioneerPnt {
public:
    CMyPlugin();
    ~CMyPlugin() override;
};

}  // namespace Kapok
