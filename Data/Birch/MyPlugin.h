#pragma once

#include <glorie/PluginXml.h>

namespace Birch {

// The GLORIE point XML in the Kenwood dialect.
class CMyPlugin : public glorie::CPluginXml {
public:
    CMyPlugin();
    ~CMyPlugin() override;
};

}  // namespace Birch
