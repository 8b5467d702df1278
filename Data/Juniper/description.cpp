// Juniper: Pioneer PNT 1.01 files.
#include <data_plugin/main_app.h>
#include <pioneer/grid_description.h>

#include "MyPlugin.h"

namespace Juniper {

// Import, export and export target are on and both point limits are 100. The grid is the PNT grid,
// and the save and group option pages are included.
constexpr data_plugin::DeliverableDescription kDeliverable{
    .pszDisplayName = "Pioneer PNT 1.01",
    .pszDescription = "Pioneer PNT 1.01 Plugin",
    .pszGuid = "ECB3835F-B76F-4380-8B9B-63293320E3F5",
    .extensions = {".pnt"},
    .bExportTarget = TRUE, .bCanImport = TRUE, .bCanExport = TRUE,
    .nDefaultPointLimit = 100,
    .nMaxPointLimit = 100,
    .grid = pioneer::kPntGrid,
    .options = {.bSavePage = true, .bGroupPage = true},
    .version = data_plugin::Version("Juniper.dll", "Pioneer PNT 1.01 Plugin"),
};

}  // namespace Juniper

// Hands kDeliverable to the plug-in macro for Juniper.
PINLORE_DATA_PLUGIN(Juniper, kDeliverable);
