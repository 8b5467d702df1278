// Dunlin: identity, capabilities, icon and the vendor keys of its program's installation. Its map is the Dunlin
// desktop program in one of four versions; showing is offered only when one of them is installed.
#include <map_plugin/main_app.h>
#include <map_plugin/option.h>

#include "MyPlugin.h"

namespace Dunlin {

constexpr map_plugin::MapPluginDescription kDeliverable{
    .pszDisplayName = "Dunlin",
    .pszDescription = "Dunlin Plugin",
    .pszGuid = "A62EFA60-4AB3-4ED5-96FA-962939450BB7",
    .bCanShowMap = FALSE,
    .bCanReadPoint = TRUE,
    .bCanWritePoint = TRUE,
    .crIcon = RGB(0x60, 0x50, 0x40),
    .version = map_plugin::Version("Dunlin.dll", "Dunlin Plugin"),
};

// The program's own installation decides these; the texts here stand in for them.
const VendorKeys kDefaultVendorKeys{"Dunlin Mapworks", "Dunlin Software"};

}  // namespace Dunlin

PINLORE_MAP_PLUGIN_MODULE(Dunlin, Dunlin::kDeliverable, Dunlin::CMyPlugin, map_plugin::COption);
