#pragma once

#include <glorie/plugin_xml.h>

namespace Cedar {

// The GLORIE point XML in the its-mo Navi PC dialect.
class CMyPlugin : public glorie::CPluginXml {
public:
    CMyPlugin();
    ~CMyPlugin() override;
};

}  // namespace Cedar
