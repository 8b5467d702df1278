// Starling: identity, capabilities, default zoom and icon, and its web-map service.
#include <map_plugin/main_app.h>
#include <map_plugin/option.h>
#include <map_plugin/zoom_page.h>
#include <web_maps/service_plugin.h>
#include <web_maps/url_text.h>

namespace Starling {

// Fields match kSpec in Map/Starling/spec.cpp one for one, with the version added.
constexpr map_plugin::MapPluginDescription kDeliverable{
    .pszDisplayName = "Starling",
    .pszDescription = "Starling Plugin",
    .pszGuid = "F02FDCC8-D2CE-4B71-B764-8838E9B73899",
    .bCanShowMap = TRUE,
    .bCanReadPoint = TRUE,
    .bCanWritePoint = TRUE,
    .pszDefaultZoom = "19",
    .crIcon = RGB(0x20, 0x20, 0x50),
    .version = map_plugin::Version("Starling.dll", "Starling Plugin"),
};

// read takes longitude from its first expression and latitude from its second; pointUrl lists lat
// before lon, with the zoom as its %s. Moving a field out of Service's declaration order would not
// compile.
constexpr web_maps::Service kService{
    .homePath = "/maps?",
    .read = {"YMAP.MapScrollTop.map.center.Lon;", "YMAP.MapScrollTop.map.center.Lat;", false, VT_R8},
    .wgs84 = true,
    .pointUrl = "/maps?lat=%f&lon=%f&zoom=%s",
    .host = PINLORE_MAP_SERVICE_HOST,
};

// Only the constructor is defined, so all behaviour comes from CPluginWgs84Centre.
class CMyPlugin : public web_maps::CPluginWgs84Centre {
public:
    explicit CMyPlugin(const map_plugin::MapPluginDescription& description)
        : CPluginWgs84Centre(description, kService) {}
};

class CMyOption : public map_plugin::COptionIe {};

}  // namespace Starling

PINLORE_MAP_PLUGIN_MODULE(Starling, Starling::kDeliverable, Starling::CMyPlugin, Starling::CMyOption);
