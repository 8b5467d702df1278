/*
 * The base plug-in grid, with the kKenwood column profile applied by the profile macro.
 */
#pragma once

#include <data_plugin/column_profile.h>
#include <data_plugin/grid.h>

namespace Ginkgo {

class CMyGrid : public data_plugin::CGrid {
public:
    CMyGrid();
    ~CMyGrid() override;
    PINLORE_GRID_PROFILE(data_plugin::profiles::kKenwood)
};

}  // namespace Ginkgo
