// Plover: identity, capabilities, default zoom and icon, and its web-map service.
#include <map_plugin/main_app.h>
#include <map_plugin/option.h>
#include <map_plugin/zoom_page.h>
#include <web_maps/service_plugin.h>
#include <web_maps/url_text.h>

namespace Plover {

// Fields match kSpec in Map/Plover/spec.cpp one for one, with the version added.
constexpr map_plugin::MapPluginDescription kDeliverable{
    .pszDisplayName = "いつもNAVI",
    .pszDescription = "いつもNAVI Plugin",
    .pszGuid = "F44C80C1-BEB8-4659-988E-2B0185C07A8D",
    .bCanShowMap = TRUE,
    .bCanReadPoint = TRUE,
    .bCanWritePoint = TRUE,
    .pszDefaultZoom = "15",
    .crIcon = RGB(0xE0, 0x60, 0x10),
    .version = map_plugin::Version("Plover.dll", "いつもNAVI Plugin"),
};

// Milliseconds of arc: divided by 3600, then by 1000.
constexpr web_maps::Service kService{
    .homePath = "/",
    .read = {"itsmo.vars.g_map_obj.getMapLocation().mx;", "itsmo.vars.g_map_obj.getMapLocation().my;", false, VT_I4,
             3600, 1000},
    .fallback = {"document.getElementById(\"nmap-middle\").lat.value;",
                 "document.getElementById(\"nmap-middle\").lon.value;", true, VT_BSTR, 3600, 1000},
    .pointUrl = "/map/top_z/%s_%s_%s//",
    .host = PINLORE_MAP_SERVICE_HOST,
};

// Derives from CServicePlugin rather than CPluginWgs84Centre, and its kService sets no wgs84 flag.
class CMyPlugin : public web_maps::CServicePlugin {
public:
    explicit CMyPlugin(const map_plugin::MapPluginDescription& description) : CServicePlugin(description, kService) {}

    // Like Kestrel's, but a third value, UrlZoom(), fills the third %s of pointUrl; with a null
    // m_pPointInfo the result is an empty string and, since only one branch of the conditional
    // runs, the zoom is never asked for.
    CString BuildPointUrl() override {
        // One read of m_pPointInfo into a local means the null test and both coordinates use the
        // same pointer.
        const PointInfo* p = m_pPointInfo;
        return p ? PointUrl({web_maps::TruncatedMilliseconds(p->latitude),
                             web_maps::TruncatedMilliseconds(p->longitude), UrlZoom()})
                 : CString();
    }
};

// Uses the COptionIe page, as the WGS84 plugins do.
class CMyOption : public map_plugin::COptionIe {};

}  // namespace Plover

PINLORE_MAP_PLUGIN_MODULE(Plover, Plover::kDeliverable, Plover::CMyPlugin, Plover::CMyOption);
