// Fillers and lists that several deliverables' grids share as they are.
#pragma once

#include <initializer_list>

#include "data_plugin/grid.h"

namespace data_plugin {

// A mark row "0000" for mark nNumber on image nImage, its name a heap copy.
_MARK2D NumberedMark(int nNumber, int nImage = -1);

// Marks "0000" ... for the host's count, each on its own image; marks past the last image share the last one.
void MarksOnOwnImages(CGrid& grid, CMarkArray& list, const UINT* pnCount);

// Marks "0000" ... for the host's count, all on image 0.
void MarksOnImage0(CGrid& grid, CMarkArray& list, const UINT* pnCount);

// The four name decorations 0-3 of the PMF and POIX devices.
void FourDecorations(CGrid& grid, CStringArray& list, const UINT* pnCount);

// The six sound-start radii in metres.
inline constexpr std::initializer_list<const char*> kSixRadii = {"100", "200", "300", "500", "700", "1000"};

}  // namespace data_plugin
