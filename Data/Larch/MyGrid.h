#pragma once

#include <data_plugin/column_profile.h>
#include <data_plugin/grid.h>

namespace Larch {

// Groups 0 to 4 are the ones the user may rename.
inline constexpr int kFirstEditableGroup = 0;
inline constexpr int kLastEditableGroup = 4;
inline constexpr int kGroupCount = 5;

class CMyGrid : public data_plugin::CGrid {
public:
    CMyGrid();
    ~CMyGrid() override;
    void Init() override;
    void LoadMarkImages() override;
    PINLORE_GRID_PROFILE(data_plugin::profiles::kLarch)
};

}  // namespace Larch
