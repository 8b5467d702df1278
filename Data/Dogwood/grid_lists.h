// Dogwood's grid lists: the paged marks, the device's sounds and the name decorations.
#pragma once

#include <data_plugin/grid.h>

namespace Dogwood {

// Three page headings with 32 named marks each, then numbered marks on the shared image; never more marks than
// the host's count.
void FillPmfMarks(data_plugin::CGrid& grid, data_plugin::CMarkArray& list, const UINT* pnCount);
void FillPmfSounds(data_plugin::CGrid& grid, CStringArray& list, const UINT* pnCount);

}  // namespace Dogwood
