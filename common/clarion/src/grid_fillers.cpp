/*
 * Builds the mark and sound lists that the grid offers for Clarion points, sized by the count the
 * host passes through pnCount. FillMarks picks an image for each mark, and FillSounds lists the
 * device's fixed sounds first.
 */
#include <cstring>
#include <new>

#include <data_plugin/fillers.h>
#include <data_plugin/grid.h>

#include "clarion/grid_description.h"

namespace clarion {

void FillMarks(data_plugin::CGrid& grid, data_plugin::CMarkArray& list, const UINT* pnCount) {
    const int c = grid.MarkImageCount() - 2;
    for (UINT i = 0; i < *pnCount; ++i) {
        const int n = static_cast<int>(i);
        // The last two images serve the marks past the individual ones. With 10 images, c is 8:
        // marks 0-7 get images 0-7, marks 8-255 get image 8, and marks from 256 up get image 9.
        const int image = n < c ? n : (n <= 255 ? c : c + 1);
        _MARK2D row = data_plugin::NumberedMark(n, image);
        if (n == 0) {
            // The copy is made before the numbered name is freed, so a failed strdup throws while
            // the row still holds its name.
            char* name = strdup("0000:自宅");
            if (name == nullptr) throw std::bad_alloc();
            std::free(row.pszName);
            row.pszName = name;
        }
        list.Add(row);
    }
}

void FillSounds(data_plugin::CGrid&, CStringArray& list, const UINT* pnCount) {
    static const char* const kSounds[] = {
        "00:音声なし", "01:ファンファーレ", "02:チャイム", "03:サイレン", "04:アラーム", "05:怪獣",
        "06:｢まもなく登録地点です｣", "07:｢まもなく予定の地点です｣", "08:｢まもなく集合地点です｣",
        "09:｢まもなく設定ポイントです｣", "10:｢まもなく休憩地点です｣", "11:｢まもなくミステリー地点です｣",
        "12:｢まもなく秘密の地点です｣", "13:｢まもなく友人宅です｣", "14:｢まもなく恋人宅です｣",
        "15:｢まもなくおすすめ地点です｣", "16:｢まもなく危険地点です｣"};
    // The list is cleared first so that a repeated fill does not append twice. With a count of 20,
    // entries 17-19 follow the fixed ones.
    list.RemoveAll();
    for (const char* name : kSounds) list.Add(name);
    for (UINT i = 17; i < *pnCount; ++i) {
        CString s;
        s.Format("×%02d:サウンド %d", static_cast<int>(i), static_cast<int>(i));
        list.Add(s);
    }
}

}  // namespace clarion
