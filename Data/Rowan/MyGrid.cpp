/*
 * Sets up the Rowan grid. Init configures the mark and sound lists and titles for the mark,
 * reading, address and sound columns before running the base CGrid::Init. LoadMarkImages loads
 * mark strips 1001 and 1002.
 */
#include "MyGrid.h"

#include <ui/resources.h>

namespace Rowan {

namespace {
// Mark strips: 16 x 16 images side by side.
const ui::ModuleResources kMarkBitmaps(ui::ThisModule(), {},
                                        {{1000, 3136, 16, 0xFF00FF}, {1001, 16, 16, 0xFF00FF}, {1002, 16, 16, 0xFF00FF}});
}  // namespace

CMyGrid::CMyGrid() = default;

CMyGrid::~CMyGrid() = default;

void CMyGrid::Init() {
    Configure(kMarkList | kSoundList, 0, 0, 0,
              {{pinlore_abi::GridColumn::Mark, "アイコン番号"},
               {pinlore_abi::GridColumn::Reading, "認識愛称"},
               {pinlore_abi::GridColumn::Address, "位置"},
               {pinlore_abi::GridColumn::Sound, "音声アイコン番号"}});
    // The base Init runs last, after Configure has set the lists and titles.
    CGrid::Init();
}

void CMyGrid::LoadMarkImages() { LoadMarkStrips(0xFF00FF, {}, {1001, 1002}); }

}  // namespace Rowan
