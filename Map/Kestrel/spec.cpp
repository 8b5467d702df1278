// Kestrel: identity, capabilities, default zoom and icon.
// Its map comes with the web-map driver; until then showing, moving and reading answer failure.
#include <map_plugin/main_app.h>
#include <map_plugin/option.h>
#include <map_plugin/placeholder_plugin.h>

namespace Kestrel {

constexpr map_plugin::MapPluginSpec kSpec{
    .pszDisplayName = "Kestrel",
    .pszDescription = "Kestrel Plugin",
    .pszGuid = "AA87216F-D2F5-4C1A-BFCC-130602269989",
    .bCanShowMap = TRUE,
    .bCanReadPoint = TRUE,
    .bCanWritePoint = TRUE,
    .pszDefaultZoom = "",
    .crIcon = RGB(0xA0, 0x60, 0x30),
};

}  // namespace Kestrel

PINLORE_MAP_PLUGIN_MODULE(Kestrel, Kestrel::kSpec, map_plugin::CPlaceholderPlugin, map_plugin::COption);
