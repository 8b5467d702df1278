#pragma once

#include <data_plugin/plugin.h>

namespace Alder {

class CMyPlugin : public data_plugin::CPlugin {
public:
    CMyPlugin();
    ~CMyPlugin() override;
};

}  // namespace Alder
