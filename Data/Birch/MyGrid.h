/*
 * Declares a CGrid subclass overriding Init, mark loading and the mark, sound and distance
 * fillers. Unlike the Alder grid it has no group filler, and PINLORE_GRID_PROFILE attaches its
 * column profile.
 */
#pragma once

#include <data_plugin/column_profile.h>
#include <data_plugin/grid.h>

namespace Birch {

class CMyGrid : public data_plugin::CGrid {
public:
    CMyGrid();
    ~CMyGrid() override;
    void Init() override;
    void LoadMarkImages() override;
    void FillMarkList(data_plugin::CMarkArray& list, const UINT* pnCount) override;
    void FillSoundList(CStringArray& list, const UINT* pnCount) override;
    void FillDistanceList(CStringArray& list) override;
    PINLORE_GRID_PROFILE(data_plugin::profiles::kKenwood)
};

}  // namespace Birch
