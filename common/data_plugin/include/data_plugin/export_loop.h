// The one loop by which every writer walks the points the host chose for an export.
#pragma once

#include <functional>

#include <platform/platform.h>

namespace data_plugin {

class CPlugin;

// The export entry's choice of points: the range nFirst..nEnd-1, or up to nIndexCount entries of pnIndex.
struct ExportSelection {
    int nFirst;
    int nEnd;
    const int* pnIndex;
    int nIndexCount;
};

enum class SaveFlagRule {
    Skip,     // ask the save flag (pre-set to 1) and skip a point whose flag is 0
    Include,  // the host-document writer keeps every point and stores the flag itself
};

// Calls writePoint with the address of each chosen point index, in the order the selection gives them.
// nCapacity (-1: none) is the most points the file can hold: the loop ends once that many were written.
// writePoint answers false to end the loop early (a write error). Returns the number of points written.
int ForEachExportPoint(CPlugin& plugin, const ExportSelection& selection, SaveFlagRule rule, int nCapacity,
                       const std::function<bool(const int* pnIndex)>& writePoint);

}  // namespace data_plugin
