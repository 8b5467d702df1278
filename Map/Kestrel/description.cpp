// Kestrel: identity, capabilities, default zoom and icon, and its web-map service.
#include <map_plugin/main_app.h>
#include <map_plugin/option.h>
#include <map_plugin/zoom_page.h>
#include <web_maps/service_plugin.h>
#include <web_maps/url_text.h>

namespace Kestrel {

// Name, GUID, capabilities, zoom and colour match kSpec in Map/Kestrel/spec.cpp field for field;
// this copy adds the version.
constexpr map_plugin::MapPluginDescription kDeliverable{
    .pszDisplayName = "Kestrel",
    .pszDescription = "Kestrel Plugin",
    .pszGuid = "AA87216F-D2F5-4C1A-BFCC-130602269989",
    .bCanShowMap = TRUE,
    .bCanReadPoint = TRUE,
    .bCanWritePoint = TRUE,
    .pszDefaultZoom = "",
    .crIcon = RGB(0xA0, 0x60, 0x30),
    .version = map_plugin::Version("Kestrel.dll", "Kestrel Plugin"),
};

// The start page is the host alone; Kestrel keeps no settings and offers no page.
constexpr web_maps::Service kService{
    .read = {"NTPoiCurrent.longitude;", "NTPoiCurrent.latitude;", false, VT_I4, 3600, 1000},
    .pointUrl = "/?ctl=0190&lat=%s&lon=%s",
    .host = PINLORE_MAP_SERVICE_HOST,
};

class CMyPlugin : public web_maps::CServicePlugin {
public:
    explicit CMyPlugin(const map_plugin::MapPluginDescription& description) : CServicePlugin(description, kService) {}

    // With no point set, m_pPointInfo is null and the result is an empty string; otherwise
    // latitude, then longitude, each passed through TruncatedMilliseconds, fill the two %s of
    // kService.pointUrl in that order.
    CString BuildPointUrl() override {
        const PointInfo* p = m_pPointInfo;
        return p ? PointUrl({web_maps::TruncatedMilliseconds(p->latitude),
                             web_maps::TruncatedMilliseconds(p->longitude)})
                 : CString();
    }
    // Empty overrides make loading and saving settings do nothing for this plugin.
    void LoadSettings() override {}
    void SaveSettings() override {}
};

// Derives from plain COption, where every other description.cpp here uses COptionIe.
class CMyOption : public map_plugin::COption {};

}  // namespace Kestrel

PINLORE_MAP_PLUGIN_MODULE(Kestrel, Kestrel::kDeliverable, Kestrel::CMyPlugin, Kestrel::CMyOption);
