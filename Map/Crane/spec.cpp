// Crane: identity, capabilities, default zoom and icon.
// Its map comes with the desktop-map adapter, whose installed flag then decides showing; until then the map
// program counts as not installed and showing, moving and reading answer failure.
#include <map_plugin/main_app.h>
#include <map_plugin/option.h>
#include <map_plugin/placeholder_plugin.h>

namespace Crane {

constexpr map_plugin::MapPluginSpec kSpec{
    .pszDisplayName = "Crane",
    .pszDescription = "Crane Plugin",
    .pszGuid = "86B0CA09-B5D5-44C6-A1FB-4CE395F9367B",
    .bCanShowMap = FALSE,
    .bCanReadPoint = TRUE,
    .bCanWritePoint = TRUE,
    .crIcon = RGB(0x90, 0x90, 0xA0),
};

}  // namespace Crane

PINLORE_MAP_PLUGIN_MODULE(Crane, Crane::kSpec, map_plugin::CPlaceholderPlugin, map_plugin::COption);
