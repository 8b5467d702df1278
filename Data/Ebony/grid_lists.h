// Ebony's own value lists of the point grid.
#pragma once

#include <data_plugin/grid.h>

namespace Ebony {

// The five 3D-mark sizes.
void FillMark3DSizes(data_plugin::CGrid& grid, CStringArray& list, const UINT* pnCount);
// "回転なし" and the 63 left turns.
void FillMark3DAngles(data_plugin::CGrid& grid, CStringArray& list, const UINT* pnCount);

}  // namespace Ebony
