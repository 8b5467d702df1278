/*
 * Sets up the point grid, which Kapok shares, with group, mark, sound and 3D-mark lists but no 3D
 * size or angle list. The reading column is titled ふりがな, and marks come from magenta-keyed strips;
 * strip 1000, 880 pixels wide, holds 55.
 */
#include "MyGrid.h"

#include <ui/resources.h>

namespace Juniper {

namespace {
// Mark strips: 16 x 16 images side by side.
const ui::ModuleResources kMarkBitmaps(ui::ThisModule(), {},
                                        {{1000, 880, 16, 0xFF00FF}, {1001, 16, 16, 0xFF00FF}, {1002, 16, 16, 0xFF00FF}});
}  // namespace

CMyGrid::CMyGrid() = default;

CMyGrid::~CMyGrid() = default;

void CMyGrid::Init() {
    Configure(kGroupList | kMarkList | kSoundList | kMark3DList, kFirstEditableGroup, kLastEditableGroup, kGroupCount,
              {{pinlore_abi::GridColumn::Reading, "ふりがな"}});
    CGrid::Init();
}

void CMyGrid::LoadMarkImages() { LoadMarkStrips(0xFF00FF, {54, 53, 52, 51, 50, 49}, {1001, 1002}); }

}  // namespace Juniper
