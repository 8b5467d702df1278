// Finch: identity, capabilities, default zoom and icon.
// Its map comes with the web-map driver; until then showing, moving and reading answer failure.
#include <map_plugin/main_app.h>
#include <map_plugin/option.h>
#include <map_plugin/placeholder_plugin.h>

namespace Finch {

constexpr map_plugin::MapPluginSpec kSpec{
    .pszDisplayName = "MAPPLE",
    .pszDescription = "MAPPLE Plugin",
    .pszGuid = "9A428118-18FA-42A2-9E1E-E52E8BB79B91",
    .bCanShowMap = TRUE,
    .bCanReadPoint = TRUE,
    .bCanWritePoint = TRUE,
    .pszDefaultZoom = "500",
    .crIcon = RGB(0xD0, 0x20, 0x30),
};

}  // namespace Finch

PINLORE_MAP_PLUGIN_MODULE(Finch, Finch::kSpec, map_plugin::CPlaceholderPlugin, map_plugin::COption);
