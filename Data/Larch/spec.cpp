// Larch: Clarion PNT 550 files.
#include <clarion/grid_spec.h>
#include <data_plugin/main_app.h>

namespace Larch {

using CMyPlugin = data_plugin::CPlugin;

// The same identity, limits and grid lists as the description, but with no fill functions and no
// version record; the plug-in class here is the library's plain CPlugin.
constexpr data_plugin::DeliverableSpec kSpec{
    .pszDisplayName = "Clarion PNT 550",
    .pszDescription = "Clarion PNT 550",
    .pszGuid = "6CC268EB-2F30-4AFE-84B7-23BE8EE0C438",
    .extensions = {".pnt"},
    .bExportTarget = TRUE, .bCanImport = TRUE, .bCanExport = TRUE,
    .nDefaultPointLimit = 550,
    .nMaxPointLimit = 550,
    .grid = {
        .lists = data_plugin::kGroupList | data_plugin::kMarkList | data_plugin::kSoundList,
        .nFirstEditableGroup = 0,
        .nLastEditableGroup = 4,
        .nGroupCount = 5,
        .profile = clarion::kPnt550Profile,
        .titles = clarion::kTitles,
        .markStrips = {{1000, 2304, 16}, {1001, 16, 16}, {1002, 16, 16}},
    },
    .options = {.bSavePage = true, .bGroupPage = true},
};

}  // namespace Larch

// Registers the module under the Larch name with this spec.
PINLORE_DATA_PLUGIN(Larch, kSpec);
