#pragma once

#include <data_plugin/plugin.h>

namespace PinloreMapmaker {

class CMyPlugin : public data_plugin::CPlugin {
public:
    CMyPlugin();
    ~CMyPlugin() override;
};

}  // namespace PinloreMapmaker
