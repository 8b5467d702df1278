#pragma once

#include <data_plugin/plugin.h>

namespace Sequoia {

class CMyPlugin : public data_plugin::CPlugin {
public:
    CMyPlugin();
    ~CMyPlugin() override;
};

}  // namespace Sequoia
