#pragma once

#include <data_plugin/plugin.h>

namespace Ginkgo {

class CMyPlugin : public data_plugin::CPlugin {
public:
    CMyPlugin();
    ~CMyPlugin() override;
};

}  // namespace Ginkgo
