// Robin: identity, capabilities, default zoom and icon, and its web-map service.
#include <map_plugin/main_app.h>
#include <map_plugin/option.h>
#include <map_plugin/zoom_page.h>
#include <web_maps/service_plugin.h>
#include <web_maps/url_text.h>

namespace Robin {

// Fields match kSpec in Map/Robin/spec.cpp one for one, with the version added.
constexpr map_plugin::MapPluginDescription kDeliverable{
    .pszDisplayName = "Robin",
    .pszDescription = "Robin Plugin",
    .pszGuid = "34833CC7-858D-46A3-994B-270A42372969",
    .bCanShowMap = TRUE,
    .bCanReadPoint = TRUE,
    .bCanWritePoint = TRUE,
    .pszDefaultZoom = "18",
    .crIcon = RGB(0xC0, 0x40, 0x20),
    .version = map_plugin::Version("Robin.dll", "Robin Plugin"),
};

// homePath and pointUrl both carry hl=ja&ie=UTF8; pointUrl takes two comma-separated %f values and
// the zoom as %s, and read yields longitude first, then latitude, as VT_R8 doubles.
constexpr web_maps::Service kService{
    .homePath = "/maps?hl=ja&ie=UTF8",
    .read = {"gApplication.getMap().getCenter().lng();", "gApplication.getMap().getCenter().lat();", false, VT_R8},
    .wgs84 = true,
    .pointUrl = "/maps?hl=ja&ie=UTF8&ll=%f,%f&z=%s",
    .host = PINLORE_MAP_SERVICE_HOST,
};

// Only the constructor is defined, so every behaviour is CPluginWgs84Centre's, given kService and
// the description.
class CMyPlugin : public web_maps::CPluginWgs84Centre {
public:
    explicit CMyPlugin(const map_plugin::MapPluginDescription& description)
        : CPluginWgs84Centre(description, kService) {}
};

class CMyOption : public map_plugin::COptionIe {};

}  // namespace Robin

PINLORE_MAP_PLUGIN_MODULE(Robin, Robin::kDeliverable, Robin::CMyPlugin, Robin::CMyOption);
