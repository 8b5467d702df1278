#pragma once

#include <data_plugin/column_profile.h>
#include <data_plugin/grid.h>

namespace Hazel {

// Groups 1 to 10 are the ones the user may rename.
inline constexpr int kFirstEditableGroup = 1;
inline constexpr int kLastEditableGroup = 10;
inline constexpr int kGroupCount = 11;

class CMyGrid : public data_plugin::CGrid {
public:
    CMyGrid();
    ~CMyGrid() override;
    void Init() override;
    void LoadMarkImages() override;
    PINLORE_GRID_PROFILE(data_plugin::profiles::kPioneer)
};

}  // namespace Hazel
