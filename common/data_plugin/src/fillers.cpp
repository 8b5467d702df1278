/*
 * Ready-made fillers that a grid description can name for its mark and decoration lists, plus the
 * numbered mark row that the grid also falls back on.
 */
#include "data_plugin/fillers.h"

#include <cstring>
#include <new>

namespace data_plugin {

// The name is a heap copy made with strdup, and whoever holds the row frees it with free. Numbers
// are zero-padded to four digits, so 7 becomes "0007".
_MARK2D NumberedMark(int nNumber, int nImage) {
    CString name;
    name.Format("%04d", nNumber);
    char* p = strdup(name.GetString());
    if (p == nullptr) throw std::bad_alloc();
    return _MARK2D{sizeof(_MARK2D), p, nImage, -1, FALSE};
}

void MarksOnOwnImages(CGrid& grid, CMarkArray& list, const UINT* pnCount) {
    // Unsigned on purpose: with no images at all every mark keeps its own number as image.
    const UINT last = static_cast<UINT>(grid.MarkImageCount() - 1);
    for (UINT i = 0; i < *pnCount; ++i) {
        // With 3 images, last is 2, so marks 0 to 4 get images 0, 1, 2, 2, 2.
        _MARK2D row = NumberedMark(static_cast<int>(i), static_cast<int>(i < last ? i : last));
        list.Add(row);
    }
}

void MarksOnImage0(CGrid&, CMarkArray& list, const UINT* pnCount) {
    for (UINT i = 0; i < *pnCount; ++i) {
        _MARK2D row = NumberedMark(static_cast<int>(i), 0);
        list.Add(row);
    }
}

void FourDecorations(CGrid&, CStringArray& list, const UINT*) {
    // Replaces whatever the list held and ignores the count. The grid then pads the list or cuts
    // it to the host's count.
    list.RemoveAll();
    for (const char* name : {"00:枠無・白地に黒文字", "01:枠有・白地に黒文字", "02:名称表示無", "03:枠無・透明に黒文字"})
        list.Add(name);
}

}  // namespace data_plugin
