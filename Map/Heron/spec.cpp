// Heron: identity, capabilities, default zoom and icon.
// Its map comes with the web-map driver; until then showing, moving and reading answer failure.
#include <map_plugin/main_app.h>
#include <map_plugin/option.h>
#include <map_plugin/placeholder_plugin.h>

namespace Heron {

constexpr map_plugin::MapPluginSpec kSpec{
    .pszDisplayName = "Heron",
    .pszDescription = "Heron Plugin",
    .pszGuid = "2271D432-2001-47F2-824D-E1CFF719EB64",
    .bCanShowMap = TRUE,
    .bCanReadPoint = TRUE,
    .bCanWritePoint = TRUE,
    .pszDefaultZoom = "12",
    .crIcon = RGB(0x1F, 0x5F, 0xAF),
};

}  // namespace Heron

PINLORE_MAP_PLUGIN_MODULE(Heron, Heron::kSpec, map_plugin::CPlaceholderPlugin, map_plugin::COption);
