/*
 * Sets up the point grid with all six value lists, including the 3D-mark size and angle lists, a
 * reading column titled ヨミ, and mark images from magenta-keyed 16-pixel strips.
 */
#include "MyGrid.h"

#include <ui/resources.h>

namespace Hazel {

namespace {
// Mark strips: 16 x 16 images side by side.
const ui::ModuleResources kMarkBitmaps(ui::ThisModule(), {},
                                        {{1000, 800, 16, 0xFF00FF}, {1002, 16, 16, 0xFF00FF}});
}  // namespace

CMyGrid::CMyGrid() = default;

CMyGrid::~CMyGrid() = default;

void CMyGrid::Init() {
    Configure(kGroupList | kMarkList | kSoundList | kMark3DList | kMark3DSizeList | kMark3DAngleList, kFirstEditableGroup, kLastEditableGroup, kGroupCount,
              {{pinlore_abi::GridColumn::Reading, "ヨミ"}});
    CGrid::Init();
}

// Strip 1000 is 800 pixels wide, so it holds 50 marks; the last argument passes only strip 1002.
void CMyGrid::LoadMarkImages() { LoadMarkStrips(0xFF00FF, {}, {1002}); }

}  // namespace Hazel
