// Crane: identity, capabilities and icon. Its map is the Crane desktop program, reached through its automation
// server; showing is offered only when that server is registered.
#include <map_plugin/main_app.h>
#include <map_plugin/option.h>

#include "MyPlugin.h"

namespace Crane {

constexpr map_plugin::MapPluginDescription kDeliverable{
    .pszDisplayName = "Crane",
    .pszDescription = "Crane Plugin",
    .pszGuid = "86B0CA09-B5D5-44C6-A1FB-4CE395F9367B",
    .bCanShowMap = FALSE,
    .bCanReadPoint = TRUE,
    .bCanWritePoint = TRUE,
    .crIcon = RGB(0x90, 0x90, 0xA0),
    .version = map_plugin::Version("Crane.dll", "Crane Plugin"),
};

}  // namespace Crane

PINLORE_MAP_PLUGIN_MODULE(Crane, Crane::kDeliverable, Crane::CMyPlugin, map_plugin::COption);
