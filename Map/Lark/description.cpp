// Lark: identity, capabilities, default zoom and icon, and its web-map service.
#include <map_plugin/main_app.h>
#include <map_plugin/option.h>
#include <map_plugin/zoom_page.h>
#include <web_maps/service_plugin.h>
#include <web_maps/url_text.h>

namespace Lark {

// Fields match kSpec in Map/Lark/spec.cpp one for one, with the version added.
constexpr map_plugin::MapPluginDescription kDeliverable{
    .pszDisplayName = "Lark",
    .pszDescription = "Lark Plugin",
    .pszGuid = "66DF454B-CA00-4258-896D-6547E545364B",
    .bCanShowMap = TRUE,
    .bCanReadPoint = TRUE,
    .bCanWritePoint = TRUE,
    .pszDefaultZoom = "18",
    .crIcon = RGB(0xC8, 0xA8, 0x50),
    .version = map_plugin::Version("Lark.dll", "Lark Plugin"),
};

// Designated initializers must follow web_maps::Service's declaration order, so a field may be
// left out but not moved. read takes longitude from its first expression and latitude from its
// second as VT_R8 doubles, while pointUrl names lat before lng.
constexpr web_maps::Service kService{
    .homePath = "/",
    .read = {"mapObj.getCenter().lng();", "mapObj.getCenter().lat();", false, VT_R8},
    .wgs84 = true,
    .pointUrl = "/?flag=link&addr=&lat=%f&lng=%f&zoom=%s",
    .host = PINLORE_MAP_SERVICE_HOST,
};

class CMyPlugin : public web_maps::CPluginWgs84Centre {
public:
    explicit CMyPlugin(const map_plugin::MapPluginDescription& description)
        : CPluginWgs84Centre(description, kService) {}
};

class CMyOption : public map_plugin::COptionIe {};

}  // namespace Lark

// Passes this file's description and classes where spec.cpp passes kSpec and the placeholder.
PINLORE_MAP_PLUGIN_MODULE(Lark, Lark::kDeliverable, Lark::CMyPlugin, Lark::CMyOption);
