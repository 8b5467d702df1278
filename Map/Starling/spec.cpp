// Starling: identity, capabilities, default zoom and icon.
// Its map comes with the web-map driver; until then showing, moving and reading answer failure.
#include <map_plugin/main_app.h>
#include <map_plugin/option.h>
#include <map_plugin/placeholder_plugin.h>

namespace Starling {

constexpr map_plugin::MapPluginSpec kSpec{
    .pszDisplayName = "Starling",
    .pszDescription = "Starling Plugin",
    .pszGuid = "F02FDCC8-D2CE-4B71-B764-8838E9B73899",
    .bCanShowMap = TRUE,
    .bCanReadPoint = TRUE,
    .bCanWritePoint = TRUE,
    .pszDefaultZoom = "19",
    .crIcon = RGB(0x20, 0x20, 0x50),
};

}  // namespace Starling

PINLORE_MAP_PLUGIN_MODULE(Starling, Starling::kSpec, map_plugin::CPlaceholderPlugin, map_plugin::COption);
