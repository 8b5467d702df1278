// Aspen: Pioneer V04 files.
#include <data_plugin/main_app.h>
#include <pioneer/grid_description.h>

#include "MyPlugin.h"

namespace Aspen {

// Unlike the XML modules, this one takes its whole grid setup from pioneer::kV04Grid. The
// 200-point default and maximum match the 200 entries in each field array of the V04 image.
constexpr data_plugin::DeliverableDescription kDeliverable{
    .pszDisplayName = "Pioneer V04",
    .pszDescription = "Pioneer V04 Plugin",
    .pszGuid = "0D784444-25F0-417C-9860-ADCBC1D8580C",
    .extensions = {".v04"},
    .bExportTarget = TRUE, .bCanImport = TRUE, .bCanExport = TRUE,
    .nDefaultPointLimit = 200,
    .nMaxPointLimit = 200,
    .grid = pioneer::kV04Grid,
    .options = {.bSavePage = true, .bGroupPage = true},
    .version = data_plugin::Version("Aspen.dll", "Pioneer V04 Plugin"),
};

}  // namespace Aspen

// Registers kDeliverable as the Aspen module's description.
PINLORE_DATA_PLUGIN(Aspen, kDeliverable);
