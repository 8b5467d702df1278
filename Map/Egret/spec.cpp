// Egret: identity, capabilities, default zoom and icon.
// Its map comes with the web-map driver; until then showing, moving and reading answer failure.
#include <map_plugin/main_app.h>
#include <map_plugin/option.h>
#include <map_plugin/placeholder_plugin.h>

namespace Egret {

constexpr map_plugin::MapPluginSpec kSpec{
    .pszDisplayName = "Egret",
    .pszDescription = "Egret Plugin",
    .pszGuid = "CAEB8C9C-A7BE-4E07-8521-10F68E1B63A4",
    .bCanShowMap = TRUE,
    .bCanReadPoint = TRUE,
    .bCanWritePoint = TRUE,
    .pszDefaultZoom = "10",
    .crIcon = RGB(0xF0, 0xF0, 0xE8),
};

}  // namespace Egret

PINLORE_MAP_PLUGIN_MODULE(Egret, Egret::kSpec, map_plugin::CPlaceholderPlugin, map_plugin::COption);
