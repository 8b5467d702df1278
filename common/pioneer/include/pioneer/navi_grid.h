// The value lists of the V04 (Aspen) and DAT (Hazel) grids: the device's sounds, 3D marks, 3D-mark sizes and
// rotations. Host values past a list are named with a leading "×": the device does not know them.
#pragma once

#include <data_plugin/grid.h>

namespace pioneer {

// The one entry in which the two 3D-mark lists differ.
inline constexpr char kV04Mark3D26[] = "26:一方通行";
inline constexpr char kDatMark3D26[] = "26:車両進入禁止";

void FillNaviSounds(data_plugin::CGrid& grid, CStringArray& list, const UINT* pnCount);
void FillNaviMark3DSizes(data_plugin::CGrid& grid, CStringArray& list, const UINT* pnCount);
void FillNaviMark3DAngles(data_plugin::CGrid& grid, CStringArray& list, const UINT* pnCount);

// The 54 3D marks with entry 26 as given.
void FillNaviMark3D(CStringArray& list, const UINT* pnCount, const char* pszEntry26);

template <const char* kEntry26>
void FillNaviMark3DWith(data_plugin::CGrid&, CStringArray& list, const UINT* pnCount) {
    FillNaviMark3D(list, pnCount, kEntry26);
}

}  // namespace pioneer
