// Dunlin: identity, capabilities, default zoom and icon.
// Its map comes with the desktop-map adapter, whose installed flag then decides showing; until then the map
// program counts as not installed and showing, moving and reading answer failure.
#include <map_plugin/main_app.h>
#include <map_plugin/option.h>
#include <map_plugin/placeholder_plugin.h>

namespace Dunlin {

constexpr map_plugin::MapPluginSpec kSpec{
    .pszDisplayName = "Dunlin",
    .pszDescription = "Dunlin Plugin",
    .pszGuid = "A62EFA60-4AB3-4ED5-96FA-962939450BB7",
    .bCanShowMap = FALSE,
    .bCanReadPoint = TRUE,
    .bCanWritePoint = TRUE,
    .crIcon = RGB(0x60, 0x50, 0x40),
};

}  // namespace Dunlin

PINLORE_MAP_PLUGIN_MODULE(Dunlin, Dunlin::kSpec, map_plugin::CPlaceholderPlugin, map_plugin::COption);
