// Osprey: identity, capabilities, default zoom and icon, and its web-map service.
#include <map_plugin/main_app.h>
#include <map_plugin/option.h>
#include <map_plugin/zoom_page.h>
#include <web_maps/service_plugin.h>
#include <web_maps/url_text.h>

namespace Osprey {

// Fields match kSpec in Map/Osprey/spec.cpp one for one, with the version added.
constexpr map_plugin::MapPluginDescription kDeliverable{
    .pszDisplayName = "Osprey",
    .pszDescription = "Osprey Plugin",
    .pszGuid = "78533B1D-B8EC-43BF-B14E-0A79B7B9AD1F",
    .bCanShowMap = TRUE,
    .bCanReadPoint = TRUE,
    .bCanWritePoint = TRUE,
    .pszDefaultZoom = "18",
    .crIcon = RGB(0x30, 0x90, 0x40),
    .version = map_plugin::Version("Osprey.dll", "Osprey Plugin"),
};

// read's first expression gives longitude and its second latitude, both as VT_R8 doubles; pointUrl
// takes two %f values and the zoom as %s, and shares the /maps/ prefix with homePath.
constexpr web_maps::Service kService{
    .homePath = "/maps/",
    .read = {"map.get_map().getCenter().longitude;", "map.get_map().getCenter().latitude;", false, VT_R8},
    .wgs84 = true,
    .pointUrl = "/maps/?cp=%f~%f&lvl=%s",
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

}  // namespace Osprey

PINLORE_MAP_PLUGIN_MODULE(Osprey, Osprey::kDeliverable, Osprey::CMyPlugin, Osprey::CMyOption);
