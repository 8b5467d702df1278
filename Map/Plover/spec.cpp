// Plover: identity, capabilities, default zoom and icon.
// Its map comes with the web-map driver; until then showing, moving and reading answer failure.
#include <map_plugin/main_app.h>
#include <map_plugin/option.h>
#include <map_plugin/placeholder_plugin.h>

namespace Plover {

constexpr map_plugin::MapPluginSpec kSpec{
    .pszDisplayName = "いつもNAVI",
    .pszDescription = "いつもNAVI Plugin",
    .pszGuid = "F44C80C1-BEB8-4659-988E-2B0185C07A8D",
    .bCanShowMap = TRUE,
    .bCanReadPoint = TRUE,
    .bCanWritePoint = TRUE,
    .pszDefaultZoom = "15",
    .crIcon = RGB(0xE0, 0x60, 0x10),
};

}  // namespace Plover

PINLORE_MAP_PLUGIN_MODULE(Plover, Plover::kSpec, map_plugin::CPlaceholderPlugin, map_plugin::COption);
