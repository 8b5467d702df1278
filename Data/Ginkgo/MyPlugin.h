#pragma once

#include <glorie/PluginXml.h>

namespace Ginkgo {

// The GLORIE point XML in the Alpine (import only) dialect.
class CMyPlugin : public glorie::CPluginXml {
public:
    CMyPlugin();
    ~CMyPlugin() override;
};

}  // namespace Ginkgo
