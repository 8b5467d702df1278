#pragma once

#include <data_plugin/plugin.h>

namespace Cedar {

class CMyPlugin : public data_plugin::CPlugin {
public:
    CMyPlugin();
    ~CMyPlugin() override;
};

}  // namespace Cedar
