// Egret: identity, capabilities, default zoom and icon, and its web-map service.
#include <map_plugin/main_app.h>
#include <map_plugin/option.h>
#include <map_plugin/zoom_page.h>
#include <web_maps/service_plugin.h>
#include <web_maps/url_text.h>
#include <platform/numbers.h>

namespace Egret {

constexpr map_plugin::MapPluginDescription kDeliverable{
    .pszDisplayName = "Egret",
    .pszDescription = "Egret Plugin",
    .pszGuid = "CAEB8C9C-A7BE-4E07-8521-10F68E1B63A4",
    .bCanShowMap = TRUE,
    .bCanReadPoint = TRUE,
    .bCanWritePoint = TRUE,
    .pszDefaultZoom = "10",
    .crIcon = RGB(0xF0, 0xF0, 0xE8),
    .version = map_plugin::Version("Egret.dll", "Egret Plugin"),
};

// BuildPointUrl supplies latitude, longitude and zoom text for the three placeholders of pointUrl,
// and BuildQueryUrl uses queryHost.
constexpr web_maps::Service kService{
    .homePath = "/",
    .read = {"Map.rpos.x;", "Map.rpos.y;", false, VT_R8},
    .pointUrl = "/m/%f_%f_%s",
    .host = PINLORE_MAP_SERVICE_HOST,
    .queryHost = PINLORE_MAP_QUERY_HOST,
};

class CMyPlugin : public web_maps::CServicePlugin {
public:
    explicit CMyPlugin(const map_plugin::MapPluginDescription& description) : CServicePlugin(description, kService) {}

    // Without point info this answers an empty URL. Both coordinates go out with six decimals.
    CString BuildPointUrl() override {
        const PointInfo* p = m_pPointInfo;
        return p ? PointUrl({web_maps::Fixed(p->latitude, 6), web_maps::Fixed(p->longitude, 6), UrlZoom()}) : CString();
    }
    // The arguments are swapped: b fills the first %f and a fills the second.
    CString BuildQueryUrl(double a, double b) override {
        return web_maps::ServiceUrl(QueryHost(), web_maps::FillPlaceholders("/m/egret/%f/%f/ReverseGeocoder.json",
                                                                            {web_maps::Fixed(b, 6),
                                                                             web_maps::Fixed(a, 6)}));
    }

protected:
    // The page title carries the position after a full-width parenthesis: "（latitude,longitude,…".
    BOOL ReadFallback(IDispatch*&, double* pLatitude, double* pLongitude) override {
        // Reached only through the fallback path, this reads the position from the browser's
        // location name.
        const CString title = m_ie.GetLocationName();
        const int open = title.Find("（");
        if (open < 0) return FALSE;
        // The parenthesis is skipped by its byte length in the narrow string, not by one
        // character, because a full-width character takes several bytes.
        const CString rest = title.Mid(open + static_cast<int>(sizeof("（") - 1));
        const int first = rest.Find(',');
        if (first < 0) return FALSE;
        // A second comma is required so the longitude has an end; anything after it is ignored, so
        // "Place（35.1,139.2,15" gives 35.1 and 139.2.
        const int second = rest.Find(',', first + 1);
        if (second < 0) return FALSE;
        *pLatitude = crt32::atof(rest.Left(first));
        *pLongitude = crt32::atof(rest.Mid(first + 1, second - first - 1));
        return TRUE;
    }
};

// This adds nothing to the browser option page.
class CMyOption : public map_plugin::COptionIe {};

}  // namespace Egret

PINLORE_MAP_PLUGIN_MODULE(Egret, Egret::kDeliverable, Egret::CMyPlugin, Egret::CMyOption);
