#include "MyGrid.h"

#include <ui/resources.h>

namespace Cedar {

namespace {
// Mark strips: 16 x 16 images side by side.
const ui::ModuleResources kMarkBitmaps(ui::ThisModule(), {},
                                        {{1000, 16, 16, 0xFF00FF}});
}  // namespace

CMyGrid::CMyGrid() = default;

CMyGrid::~CMyGrid() = default;

void CMyGrid::Init() {
    Configure(kMarkList);
    CGrid::Init();
}

void CMyGrid::LoadMarkImages() { LoadMarkStrips(0xFF00FF); }

}  // namespace Cedar
