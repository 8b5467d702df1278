/*
 * Sets the grid up with only a mark list. Init configures kMarkList before CGrid::Init, and mark
 * images load from resource 1000 using the 0xFF00FF value. FillMarkList adds glorie's image-0
 * marks and then runs the CGrid filler.
 */
#include "MyGrid.h"

#include <glorie/GridFillers.h>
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

void CMyGrid::FillMarkList(data_plugin::CMarkArray& list, const UINT* pnCount) {
    glorie::AppendMarksOnImage0(list, pnCount);
    CGrid::FillMarkList(list, pnCount);
}

}  // namespace Cedar
