#pragma once

#include <glorie/plugin_xml.h>

namespace Birch {

// The GLORIE point XML in the Kenwood dialect.
class CMyPlugin : public glorie::CPluginXml {
public:
    CMyPlugin();
    ~CMyPlugin() override;
};

}  // namespace Birch
