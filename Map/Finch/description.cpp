// Finch: identity, capabilities, default zoom and icon, and its web-map service.
#include <map_plugin/main_app.h>
#include <map_plugin/option.h>
#include <map_plugin/zoom_page.h>
#include <web_maps/service_plugin.h>
#include <web_maps/url_text.h>

namespace Finch {

// The display name and GUID are the values the host sees; the namespace name does not appear in
// them.
constexpr map_plugin::MapPluginDescription kDeliverable{
    .pszDisplayName = "MAPPLE",
    .pszDescription = "MAPPLE Plugin",
    .pszGuid = "9A428118-18FA-42A2-9E1E-E52E8BB79B91",
    .bCanShowMap = TRUE,
    .bCanReadPoint = TRUE,
    .bCanWritePoint = TRUE,
    .pszDefaultZoom = "500",
    .crIcon = RGB(0xD0, 0x20, 0x30),
    .version = map_plugin::Version("Finch.dll", "MAPPLE Plugin"),
};

// Seconds of arc.
constexpr web_maps::Service kService{
    .homePath = "/map/map.aspx",
    .read = {"map.getCenterLocation().x;", "map.getCenterLocation().y;", false, VT_R8, 3600},
    .pointUrl = "/map/map.aspx?q=_cdn-x%sy%s_scl-%s",
    .host = PINLORE_MAP_SERVICE_HOST,
};

class CMyPlugin : public web_maps::CServicePlugin {
public:
    explicit CMyPlugin(const map_plugin::MapPluginDescription& description) : CServicePlugin(description, kService) {}

    // Longitude comes first because the URL's x slot precedes y, and the zoom fills scl. Without
    // point info this answers an empty URL.
    CString BuildPointUrl() override {
        const PointInfo* p = m_pPointInfo;
        return p ? PointUrl({web_maps::TrimmedMilliseconds(p->longitude), web_maps::TrimmedMilliseconds(p->latitude),
                             UrlZoom()})
                 : CString();
    }
};

// This adds nothing to the browser option page.
class CMyOption : public map_plugin::COptionIe {};

}  // namespace Finch

// The module uses the service plug-in here, where the spec variant uses the placeholder.
PINLORE_MAP_PLUGIN_MODULE(Finch, Finch::kDeliverable, Finch::CMyPlugin, Finch::CMyOption);
