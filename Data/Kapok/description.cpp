// Kapok: Pioneer PNT 1.02 files.
#include <data_plugin/main_app.h>
#include <pioneer/grid_description.h>

#include "MyPlugin.h"

namespace Kapok {

// Identity, the .pnt extension, import and export both allowed, and 100 points by default and at
// most; the grid is taken whole from the library's PNT grid description rather than built here.
constexpr data_plugin::DeliverableDescription kDeliverable{
    .pszDisplayName = "Pioneer PNT 1.02",
    .pszDescription = "Pioneer PNT 1.02 Plugin",
    .pszGuid = "170EA499-B59C-4472-B159-B7AB1DF50E38",
    .extensions = {".pnt"},
    .bExportTarget = TRUE, .bCanImport = TRUE, .bCanExport = TRUE,
    .nDefaultPointLimit = 100,
    .nMaxPointLimit = 100,
    .grid = pioneer::kPntGrid,
    .options = {.bSavePage = true, .bGroupPage = true},
    .version = data_plugin::Version("Kapok.dll", "Pioneer PNT 1.02 Plugin"),
};

}  // namespace Kapok

// Registers the module under the Kapok name with this description.
PINLORE_DATA_PLUGIN(Kapok, kDeliverable);
