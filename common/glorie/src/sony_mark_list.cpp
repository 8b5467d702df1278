#include "glorie/sony_marks.h"

#include <data_plugin/fillers.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace glorie {

namespace {

char* DupName(const CString& s) {
    char* p = strdup(s.GetString());
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

}  // namespace

void AppendSonyMarks(data_plugin::CGrid&, data_plugin::CMarkArray& list, const UINT* pnCount) {
    // Only as many marks as the host has: rows past them would be cut by the grid after it counted their headings,
    // leaving headings in the place of marks.
    UINT marks = 0;
    for (const SonyMark& m : SonyMarkTable()) {
        if (marks >= *pnCount) return;
        _MARK2D row{sizeof(_MARK2D), nullptr, kSonyHeadingImage, m.nParent, TRUE};
        if (m.nNumber < 0) {
            row.pszName = DupName(m.pszName);
        } else {
            CString name;
            name.Format("%04d:%s", m.nNumber, m.pszName);
            row.pszName = DupName(name);
            row.nImage = m.nNumber;
            row.bFolder = FALSE;
            ++marks;
        }
        list.Add(row);
    }
    // Numbered by mark, not by row: the headings would shift the base filler's numbers past the table.
    for (UINT k = kSonyMarkCount; k < *pnCount; ++k) {
        _MARK2D row = data_plugin::NumberedMark(static_cast<int>(k));
        list.Add(row);
    }
}

}  // namespace glorie
