#include "MyGrid.h"

#include <ui/resources.h>

namespace Alder {

namespace {
// Mark strips: 16 x 16 images side by side.
const ui::ModuleResources kMarkBitmaps(ui::ThisModule(), {},
                                        {{1000, 17600, 16, 0xFF00FF}});
}  // namespace

CMyGrid::CMyGrid() = default;

CMyGrid::~CMyGrid() = default;

void CMyGrid::Init() {
    Configure(kGroupList | kMarkList | kSoundList, kFirstEditableGroup, kLastEditableGroup, kGroupCount,
              {{pinlore_abi::GridColumn::Reading, "ふりがな"}});
    CGrid::Init();
}

void CMyGrid::LoadMarkImages() { LoadMarkStrips(0xFF00FF); }

}  // namespace Alder
