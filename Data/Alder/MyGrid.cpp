/*
 * Sets up this module's grid on top of CGrid. Init hands Configure the list kinds, the editable
 * group range and the group count, then runs CGrid::Init. The group, mark and sound fillers each
 * build their own entries first and then pass the list on to the matching CGrid method. Mark
 * images come from bitmap resource 1000, and the same 0xFF00FF value is given both to that
 * resource and to LoadMarkStrips.
 */
#include "MyGrid.h"

#include <glorie/GridFillers.h>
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
    // Of the 12 groups, only 2 to 11 can be edited, and the Reading column gets its own title.
    Configure(kGroupList | kMarkList | kSoundList, kFirstEditableGroup, kLastEditableGroup, kGroupCount,
              {{pinlore_abi::GridColumn::Reading, "ふりがな"}});
    CGrid::Init();
}

void CMyGrid::FillGroupList(CStringArray& list, const UINT* pnCount) {
    list.RemoveAll();
    // There are twelve names, one for each group index from 0 to 11, matching kGroupCount.
    // Clearing the list first keeps repeated calls from adding duplicates.
    for (const char* name : {"未設定", "自宅", "よく行く", "友達", "家族・親戚", "食事", "遊び", "買い物", "仕事", "秘密",
                             "注意", "その他"})
        list.Add(name);
    CGrid::FillGroupList(list, pnCount);
}

void CMyGrid::LoadMarkImages() { LoadMarkStrips(0xFF00FF); }

void CMyGrid::FillMarkList(data_plugin::CMarkArray& list, const UINT* pnCount) {
    glorie::AppendSonyMarks(list, pnCount);
    CGrid::FillMarkList(list, pnCount);
}

// The files carry sounds 1 to 6 only; higher numbers are marked as not played.
void CMyGrid::FillSoundList(CStringArray& list, const UINT* pnCount) {
    list.RemoveAll();
    list.Add("00:サウンドなし");
    // Entry 00 is added before the loop. With *pnCount 8 the list holds 00 to 07, with 07 marked
    // ×, and a count of 0 or 1 leaves only 00.
    for (UINT i = 1; i < *pnCount; ++i) {
        CString s;
        s.Format(i <= 6 ? "%02d:サウンド %d" : "×%02d:サウンド %d", static_cast<int>(i), static_cast<int>(i));
        list.Add(s);
    }
    CGrid::FillSoundList(list, pnCount);
}

// Unlike the other fillers, this one does not call the CGrid filler afterwards.
void CMyGrid::FillDistanceList(CStringArray& list) { glorie::FillRadii(list); }

}  // namespace Alder
