#pragma once

#include <glorie/plugin_xml.h>

namespace Alder {

// The GLORIE point XML in the Sony XYZ dialect.
class CMyPlugin : public glorie::CPluginXml {
public:
    CMyPlugin();
    ~CMyPlugin() override;
};

}  // namespace Alder
