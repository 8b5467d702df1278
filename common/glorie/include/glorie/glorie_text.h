// Text rules of the GLORIE files: what the reader and the writers do to a text between the file and the host.
// Every search steps by whole CP932 characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <platform/platform.h>

namespace glorie {

// Every tab, then every CR LF, then every LF removed. A backslash-n pair stays: the host reads it as a line break.
CString CleanText(CString text);

// Puts back the '<' of a name end tag that a lone lead byte swallowed (lead, '<', "/nb>" becomes "</nb>").
CString RepairNameEndTags(CString text);
// The same with the places of every "/nb>" in the text, in order, already found (FindNameEndTags).
CString RepairNameEndTags(CString text, const std::vector<size_t>& found);
// Appends where "/nb>" begins in the bytes [from, to) of text, in order: a reader searches its text piece by
// piece as it reads it, while each piece is still in the cache.
void FindNameEndTags(const char* text, size_t from, size_t to, std::vector<size_t>& found);

// crt32::strtol of the bytes [text, end) as if a NUL followed them, read in place; after (when given) is set
// where the reading stopped, text when nothing was read.
int32_t ParseLong(const char* text, const char* end, int base, const char** after = nullptr);

// The first time text, "Y-M-DTh:m:s+zone", as six numbers; false unless all six are read.
bool ParseTimeText(const CString& text, int (&values)[6]);
bool ParseTimeText(const char* text, int length, int (&values)[6]);

// The last two characters read as hexadecimal (0 when nothing is readable).
int LastTwoCharsHex(const CString& text);
int LastTwoCharsHex(const char* text, int length);

// A host text made ready for the file: trimmed, tabs and host line breaks removed, a host backslash-n kept as
// backslash-n.
CString PrepareText(CString text);

// '<', '>' and '&' as their full-width characters.
CString FullWidthMarkup(CString text);

// A host number text without line feeds, tabs, spaces and host line breaks.
CString NumberText(CString text);

// The activation radius of the Sony XYZ files (100, 200, 300, 500, 700 or 1000) for a distance text.
int SonyXyzRadius(const CString& strDistance);

}  // namespace glorie
