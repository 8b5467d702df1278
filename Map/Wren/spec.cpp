// Wren: identity, capabilities, default zoom and icon.
// Its map comes with the web-map driver; until then showing, moving and reading answer failure.
#include <map_plugin/main_app.h>
#include <map_plugin/option.h>
#include <map_plugin/placeholder_plugin.h>

namespace Wren {

constexpr map_plugin::MapPluginSpec kSpec{
    .pszDisplayName = "Wren",
    .pszDescription = "Wren Plugin",
    .pszGuid = "2ECA9D1D-B979-4CFE-980C-C3A35EB3197D",
    .bCanShowMap = TRUE,
    .bCanReadPoint = TRUE,
    .bCanWritePoint = TRUE,
    .pszDefaultZoom = "12",
    .crIcon = RGB(0x7A, 0x4A, 0x2A),
};

}  // namespace Wren

PINLORE_MAP_PLUGIN_MODULE(Wren, Wren::kSpec, map_plugin::CPlaceholderPlugin, map_plugin::COption);
