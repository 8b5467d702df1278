// Heron: identity, capabilities, default zoom and icon, and its web-map service.
#include <map_plugin/main_app.h>
#include <map_plugin/option.h>
#include <map_plugin/zoom_page.h>
#include <web_maps/service_plugin.h>
#include <web_maps/url_text.h>

namespace Heron {

constexpr map_plugin::MapPluginDescription kDeliverable{
    .pszDisplayName = "Heron",
    .pszDescription = "Heron Plugin",
    .pszGuid = "2271D432-2001-47F2-824D-E1CFF719EB64",
    .bCanShowMap = TRUE,
    .bCanReadPoint = TRUE,
    .bCanWritePoint = TRUE,
    .pszDefaultZoom = "12",
    .crIcon = RGB(0x1F, 0x5F, 0xAF),
    .version = map_plugin::Version("Heron.dll", "Heron Plugin"),
};

// pointUrl uses $E, $N and $Z tokens instead of printf placeholders; BuildQueryUrl passes the same
// $E/$N pattern to DmsUrl.
constexpr web_maps::Service kService{
    .homePath = "/",
    .read = {"scrollMAP.Latitude;", "scrollMAP.Longitude;", true, VT_I4},
    .fallback = {"mfnlat;", "mfnlon;", true, VT_I4},
    .failureMessage = "取り込みに失敗しました。\n\n地図上に地点が設定された状態で実行してください。\n"
                      "(スポット情報の地図などからは取り込みはできません。)",
    .pointUrl = "/index.cgi?MAP=E$EN$N&ZM=$Z",
    .host = PINLORE_MAP_SERVICE_HOST,
};

class CMyPlugin : public web_maps::CPluginDms {
public:
    explicit CMyPlugin(const map_plugin::MapPluginDescription& description) : CPluginDms(description, kService) {}

    // The query has no $Z, so an empty zoom text is passed.
    CString BuildQueryUrl(double a, double b) override { return DmsUrl("/json_m.cgi?MAP=E$EN$N", a, b, CString()); }
    // Each divisor is about 921600 units per degree, so 32256000 gives about 35.0. The latitude
    // and longitude divisors differ only in their later digits.
    double UnitToLatitude(LONG value) override { return value / 921599.9775770444; }
    double UnitToLongitude(LONG value) override { return value / 921599.9971381649; }
};

class CMyOption : public map_plugin::COptionIe {};

}  // namespace Heron

PINLORE_MAP_PLUGIN_MODULE(Heron, Heron::kDeliverable, Heron::CMyPlugin, Heron::CMyOption);
