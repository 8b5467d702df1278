/*
 * Declares a CGrid subclass that overrides Init, mark loading and the group, mark, sound and
 * distance fillers. It also declares the group constants that Init gives Configure: 12 groups, of
 * which indices 2 to 11 are editable. PINLORE_GRID_PROFILE attaches profiles::kAlder.
 */
#pragma once

#include <data_plugin/column_profile.h>
#include <data_plugin/grid.h>

namespace Alder {

// Groups 2 to 11 are the ones the user may rename.
inline constexpr int kFirstEditableGroup = 2;
inline constexpr int kLastEditableGroup = 11;
inline constexpr int kGroupCount = 12;

class CMyGrid : public data_plugin::CGrid {
public:
    CMyGrid();
    ~CMyGrid() override;
    void Init() override;
    void FillGroupList(CStringArray& list, const UINT* pnCount) override;
    void LoadMarkImages() override;
    void FillMarkList(data_plugin::CMarkArray& list, const UINT* pnCount) override;
    void FillSoundList(CStringArray& list, const UINT* pnCount) override;
    void FillDistanceList(CStringArray& list) override;
    PINLORE_GRID_PROFILE(data_plugin::profiles::kAlder)
};

}  // namespace Alder
