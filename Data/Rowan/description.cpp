// Rowan: Clarion PNT 250 files.
#include <clarion/grid_description.h>
#include <data_plugin/main_app.h>

#include "MyPlugin.h"

namespace Rowan {

constexpr data_plugin::DeliverableDescription kDeliverable{
    .pszDisplayName = "Clarion PNT 250",
    .pszDescription = "Clarion PNT 250",
    .pszGuid = "EBA48A10-4119-47BF-B435-13D032A1D991",
    .extensions = {".pnt"},
    .bExportTarget = TRUE, .bCanImport = TRUE, .bCanExport = TRUE,
    .nDefaultPointLimit = 250,
    .nMaxPointLimit = 250,
    .grid = {
        .lists = data_plugin::kMarkList | data_plugin::kSoundList,
        .profile = clarion::kPnt250Profile,
        .titles = clarion::kTitles,
        .markStrips = {{1000, 3136, 16}, {1001, 16, 16}, {1002, 16, 16}},
        .fillMarks = clarion::FillMarks,
        .fillSounds = clarion::FillSounds,
    },
    .options = {.bSavePage = true},
    .version = data_plugin::Version("Rowan.dll", "Clarion PNT 250 Plugin"),
};

}  // namespace Rowan

// Registers kDeliverable as the Rowan module's description.
PINLORE_DATA_PLUGIN(Rowan, kDeliverable);
