// Wren: identity, capabilities, default zoom and icon, and its web-map service.
#include <map_plugin/main_app.h>
#include <map_plugin/option.h>
#include <map_plugin/zoom_page.h>
#include <web_maps/service_plugin.h>
#include <web_maps/url_text.h>

namespace Wren {

// Fields match kSpec in Map/Wren/spec.cpp one for one, with the version added.
constexpr map_plugin::MapPluginDescription kDeliverable{
    .pszDisplayName = "Wren",
    .pszDescription = "Wren Plugin",
    .pszGuid = "2ECA9D1D-B979-4CFE-980C-C3A35EB3197D",
    .bCanShowMap = TRUE,
    .bCanReadPoint = TRUE,
    .bCanWritePoint = TRUE,
    .pszDefaultZoom = "12",
    .crIcon = RGB(0x7A, 0x4A, 0x2A),
    .version = map_plugin::Version("Wren.dll", "Wren Plugin"),
};

// Unlike the other services, pointUrl carries $ markers and no % conversions; read and fallback
// are both VT_I4 pairs with no trailing numbers.
constexpr web_maps::Service kService{
    .homePath = "/map.php",
    .read = {"ApiMap.mapmain.m_globalCenter.x;", "ApiMap.mapmain.m_globalCenter.y", false, VT_I4},
    .fallback = {"MainMap.m_globalCenterX", "MainMap.m_globalCenterY", false, VT_I4},
    .pointUrl = "/map.php?MAP=E$EN$N&ZM=$Z",
    .host = PINLORE_MAP_SERVICE_HOST,
};

class CMyPlugin : public web_maps::CPluginDms {
public:
    explicit CMyPlugin(const map_plugin::MapPluginDescription& description) : CPluginDms(description, kService) {}

    // Divides by 3600000.0, so a read of 126000000 gives 35.0; the .0 keeps the division in
    // double. A LONG reaches about ±596.5 this way, enough for any latitude or longitude.
    double UnitToLatitude(LONG value) override { return value / 3600000.0; }
    // Same scale as UnitToLatitude: 503280000 gives 139.8.
    double UnitToLongitude(LONG value) override { return value / 3600000.0; }
};

class CMyOption : public map_plugin::COptionIe {};

}  // namespace Wren

PINLORE_MAP_PLUGIN_MODULE(Wren, Wren::kDeliverable, Wren::CMyPlugin, Wren::CMyOption);
