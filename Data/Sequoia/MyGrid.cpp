#include "MyGrid.h"

#include <ui/resources.h>

namespace Sequoia {

namespace {
// Mark strips: 16 x 16 images side by side.
const ui::ModuleResources kMarkBitmaps(ui::ThisModule(), {},
                                        {{1000, 16, 16, 0xC0C0C0}});
}  // namespace

CMyGrid::CMyGrid() = default;

CMyGrid::~CMyGrid() = default;

void CMyGrid::Init() {
    Configure(kMarkList | kSoundList);
    CGrid::Init();
}

void CMyGrid::LoadMarkImages() { LoadMarkStrips(0xC0C0C0); }

}  // namespace Sequoia
