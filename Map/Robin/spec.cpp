// Robin: identity, capabilities, default zoom and icon.
// Its map comes with the web-map driver; until then showing, moving and reading answer failure.
#include <map_plugin/main_app.h>
#include <map_plugin/option.h>
#include <map_plugin/placeholder_plugin.h>

namespace Robin {

constexpr map_plugin::MapPluginSpec kSpec{
    .pszDisplayName = "Robin",
    .pszDescription = "Robin Plugin",
    .pszGuid = "34833CC7-858D-46A3-994B-270A42372969",
    .bCanShowMap = TRUE,
    .bCanReadPoint = TRUE,
    .bCanWritePoint = TRUE,
    .pszDefaultZoom = "18",
    .crIcon = RGB(0xC0, 0x40, 0x20),
};

}  // namespace Robin

PINLORE_MAP_PLUGIN_MODULE(Robin, Robin::kSpec, map_plugin::CPlaceholderPlugin, map_plugin::COption);
