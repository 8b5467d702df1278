/*
 * Declares the Rowan grid, a CGrid with its own Init and mark images, whose column profile is
 * profiles::kRowan.
 */
#pragma once

#include <data_plugin/column_profile.h>
#include <data_plugin/grid.h>

namespace Rowan {

class CMyGrid : public data_plugin::CGrid {
public:
    CMyGrid();
    ~CMyGrid() override;
    void Init() override;
    void LoadMarkImages() override;
    PINLORE_GRID_PROFILE(data_plugin::profiles::kRowan)
};

}  // namespace Rowan
