/*
 * Walks the points an export covers and hands each one to writePoint, returning how many were
 * written. The points come from nFirst up to nEnd, or from the index list when one is given. The
 * walk stops at the capacity, at the end of the list, or when writePoint answers false.
 */
#include "data_plugin/export_loop.h"

#include "data_plugin/plugin.h"

namespace data_plugin {

int ForEachExportPoint(CPlugin& plugin, const ExportSelection& selection, SaveFlagRule rule, int nCapacity,
                       const std::function<bool(const int* pnIndex)>& writePoint) {
    int nWritten = 0;
    int nTaken = 0;
    int i = selection.nFirst;
    while (i < selection.nEnd) {
        // A negative capacity means no limit, and a capacity of zero writes nothing.
        if (nCapacity >= 0 && nWritten >= nCapacity) break;
        if (selection.pnIndex != nullptr) {
            // A negative count takes nothing rather than running past the list.
            if (nTaken >= selection.nIndexCount) break;
            i = selection.pnIndex[nTaken++];
        }
        bool bWrite = true;
        if (rule == SaveFlagRule::Skip) {
            // Starting at 1 means a point is written whenever the call leaves the flag unchanged.
            int nSaveFlag = 1;
            plugin.GetPointSaveFlag(&i, &nSaveFlag);
            bWrite = nSaveFlag != 0;
        }
        if (bWrite) {
            if (!writePoint(&i)) break;
            ++nWritten;
        }
        i = i + 1;
    }
    return nWritten;
}

}  // namespace data_plugin
