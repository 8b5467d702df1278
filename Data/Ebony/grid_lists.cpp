/*
 * Each function empties a grid value list and refills it: five 3D-mark sizes, or 64 angles where
 * item 0 is no turn and item i is left turn i.
 */
#include "grid_lists.h"

namespace Ebony {

void FillMark3DSizes(data_plugin::CGrid&, CStringArray& list, const UINT*) {
    list.RemoveAll();
    for (const char* name : {"00:縮小2", "01:縮小1", "02:デフォルト", "03:拡大1", "04:拡大2"}) list.Add(name);
}

void FillMark3DAngles(data_plugin::CGrid&, CStringArray& list, const UINT*) {
    list.RemoveAll();
    list.Add("回転なし");
    for (int i = 1; i < 64; ++i) {
        CString name;
        name.Format("左回転 %d", i);
        list.Add(name);
    }
}

}  // namespace Ebony
