/*
 * Declares a CGrid subclass that overrides only Init, mark loading and the mark filler, with
 * profile kCedar attached by PINLORE_GRID_PROFILE.
 */
#pragma once

#include <data_plugin/column_profile.h>
#include <data_plugin/grid.h>

namespace Cedar {

class CMyGrid : public data_plugin::CGrid {
public:
    CMyGrid();
    ~CMyGrid() override;
    void Init() override;
    void LoadMarkImages() override;
    void FillMarkList(data_plugin::CMarkArray& list, const UINT* pnCount) override;
    PINLORE_GRID_PROFILE(data_plugin::profiles::kCedar)
};

}  // namespace Cedar
