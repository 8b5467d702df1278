// Larch: Clarion PNT 550 files.
#include <clarion/grid_description.h>
#include <data_plugin/main_app.h>

#include "MyPlugin.h"

namespace Larch {

// Same identity and limits as the module record, 550 points by default and at most; the grid
// offers group, mark and sound lists, with groups 0 through 4 editable out of 5.
constexpr data_plugin::DeliverableDescription kDeliverable{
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
        .fillMarks = clarion::FillMarks,
        .fillSounds = clarion::FillSounds,
    },
    .options = {.bSavePage = true, .bGroupPage = true},
    .version = data_plugin::Version("Larch.dll", "Clarion PNT 550 Plugin"),
};

// Groups are counted from 1 on the device: group 0 is グループ 1.
class CMyGrid : public data_plugin::CGrid {
public:
    // The grid is built from the description's grid part, so its lists, group range and profile
    // all follow kDeliverable.
    CMyGrid() : CGrid(kDeliverable.grid) {}
    // *pnCount is read before anything else, so the pointer must not be null; with a count of 5
    // the list first gets グループ 1 to グループ 5, and a count of 0 adds no names.
    void FillGroupList(CStringArray& list, const UINT* pnCount) override {
        for (UINT i = 1; i <= *pnCount; ++i) {
            CString s;
            s.Format("グループ %d", static_cast<int>(i));
            list.Add(s);
        }
        // The base version then runs on the same list and count, after the numbered names.
        CGrid::FillGroupList(list, pnCount);
    }
};

// Options come from the description, with the save and group pages turned on.
class CMyOption : public data_plugin::COption {
public:
    CMyOption() : COption(kDeliverable.options) {}
};

}  // namespace Larch

// Registers the module under Larch with this description and its grid and option classes.
PINLORE_DATA_PLUGIN_CLASSES(Larch, Larch::kDeliverable);
