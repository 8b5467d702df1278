// Lark: identity, capabilities, default zoom and icon.
// Its map comes with the web-map driver; until then showing, moving and reading answer failure.
#include <map_plugin/main_app.h>
#include <map_plugin/option.h>
#include <map_plugin/placeholder_plugin.h>

namespace Lark {

constexpr map_plugin::MapPluginSpec kSpec{
    .pszDisplayName = "Lark",
    .pszDescription = "Lark Plugin",
    .pszGuid = "66DF454B-CA00-4258-896D-6547E545364B",
    .bCanShowMap = TRUE,
    .bCanReadPoint = TRUE,
    .bCanWritePoint = TRUE,
    .pszDefaultZoom = "18",
    .crIcon = RGB(0xC8, 0xA8, 0x50),
};

}  // namespace Lark

PINLORE_MAP_PLUGIN_MODULE(Lark, Lark::kSpec, map_plugin::CPlaceholderPlugin, map_plugin::COption);
