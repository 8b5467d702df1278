#pragma once

#include <pioneer/PluginPioneerPnt.h>

namespace Kapok {

// Pioneer PNT files of version 1.02.
class CMyPlugin : public pioneer::CPluginPioneerPnt {
public:
    CMyPlugin();
    ~CMyPlugin() override;
};

}  // namespace Kapok
