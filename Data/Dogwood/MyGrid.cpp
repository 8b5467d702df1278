/*
 * Sets up the grid's mark, sound and decoration lists and the reading column's title before
 * handing over to CGrid::Init, and loads mark images from resource strip 1002 with colour key
 * 0xFF00FF.
 */
#include "MyGrid.h"

#include <ui/resources.h>

namespace Dogwood {

namespace {
// Mark strips: 16 x 16 images side by side.
const ui::ModuleResources kMarkBitmaps(ui::ThisModule(), {},
                                        {{1000, 1552, 16, 0xFF00FF}, {1002, 16, 16, 0xFF00FF}});
}  // namespace

CMyGrid::CMyGrid() = default;

CMyGrid::~CMyGrid() = default;

void CMyGrid::Init() {
    Configure(kMarkList | kSoundList | kDecorationList, 0, 0, 0,
              {{pinlore_abi::GridColumn::Reading, "ボイス ワード"}});
    CGrid::Init();
}

void CMyGrid::LoadMarkImages() { LoadMarkStrips(0xFF00FF, {}, {1002}); }

}  // namespace Dogwood
