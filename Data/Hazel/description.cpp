// Hazel: Pioneer DAT files.
#include <data_plugin/main_app.h>
#include <pioneer/grid_description.h>

#include "MyPlugin.h"

namespace Hazel {

// Import, export and export target are on. The limit is 1000 points both by default and at most,
// the same as the 1000 record slots, and the save and group option pages are included.
constexpr data_plugin::DeliverableDescription kDeliverable{
    .pszDisplayName = "Pioneer DAT",
    .pszDescription = "Pioneer DAT Plugin",
    .pszGuid = "D84D901E-9994-4229-AE46-8F13A6B0A2A6",
    .extensions = {".dat"},
    .bExportTarget = TRUE, .bCanImport = TRUE, .bCanExport = TRUE,
    .nDefaultPointLimit = 1000,
    .nMaxPointLimit = 1000,
    .grid = pioneer::kDatGrid,
    .options = {.bSavePage = true, .bGroupPage = true},
    .version = data_plugin::Version("Hazel.dll", "Pioneer DAT Plugin"),
};

}  // namespace Hazel

// Hands kDeliverable to the plug-in macro for Hazel.
PINLORE_DATA_PLUGIN(Hazel, kDeliverable);
