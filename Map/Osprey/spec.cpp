// Osprey: identity, capabilities, default zoom and icon.
// Its map comes with the web-map driver; until then showing, moving and reading answer failure.
#include <map_plugin/main_app.h>
#include <map_plugin/option.h>
#include <map_plugin/placeholder_plugin.h>

namespace Osprey {

constexpr map_plugin::MapPluginSpec kSpec{
    .pszDisplayName = "Osprey",
    .pszDescription = "Osprey Plugin",
    .pszGuid = "78533B1D-B8EC-43BF-B14E-0A79B7B9AD1F",
    .bCanShowMap = TRUE,
    .bCanReadPoint = TRUE,
    .bCanWritePoint = TRUE,
    .pszDefaultZoom = "18",
    .crIcon = RGB(0x30, 0x90, 0x40),
};

}  // namespace Osprey

PINLORE_MAP_PLUGIN_MODULE(Osprey, Osprey::kSpec, map_plugin::CPlaceholderPlugin, map_plugin::COption);
