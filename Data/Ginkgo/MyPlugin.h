#pragma once

#include <glorie/plugin_xml.h>

namespace Ginkgo {

// The GLORIE point XML in the Alpine (import only) dialect.
class CMyPlugin : public glorie::CPluginXml {
public:
    CMyPlugin();
    ~CMyPlugin() override;
};

}  // namespace Ginkgo
