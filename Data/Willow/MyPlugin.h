#pragma once

#include <data_plugin/plugin.h>

namespace Willow {

class CMyPlugin : public data_plugin::CPlugin {
public:
    CMyPlugin();
    ~CMyPlugin() override;
};

}  // namespace Willow
