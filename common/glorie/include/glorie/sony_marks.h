// The Sony XYZ mark tree as data, and its filler for the grid's mark list.
#pragma once

#include <span>

#include <data_plugin/grid.h>

namespace glorie {

// One row of the Sony XYZ mark tree in list order: a mark (its number, name and the row it is filed under) or a
// heading (number -1).
struct SonyMark {
    int nNumber;
    const char* pszName;
    int nParent;
};

inline constexpr int kSonyMarkCount = 1098;
inline constexpr int kSonyHeadingCount = 15;
// Headings show the image just past the marks' own pictures.
inline constexpr int kSonyHeadingImage = kSonyMarkCount;

std::span<const SonyMark> SonyMarkTable();

// The Sony XYZ tree as mark rows (names "0000:..." and heading texts, each a heap copy) up to the host's count of
// marks, then a numbered row for every further mark number the host counts.
void AppendSonyMarks(data_plugin::CGrid& grid, data_plugin::CMarkArray& list, const UINT* pnCount);

}  // namespace glorie
