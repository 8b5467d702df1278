// Helpers shared by the platform's text sources; not part of the platform's interface.
#pragma once
#include <locale.h>

#include <cstddef>

#include "platform/cp932.h"

namespace platform_text {

// The "C" locale, for number parsing and formatting that must not follow the process locale.
locale_t CLocale();

// Character code at p (lead << 8 | trail, or the byte) and its length, within [p, end).
inline unsigned int CodeAt(const char* p, const char* end, size_t* len) {
    size_t n = cp932::CharLen(p, end);
    if (len) *len = n;
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return n == 2 ? (static_cast<unsigned int>(u[0]) << 8 | u[1]) : (n == 1 ? u[0] : 0u);
}

// Compares two NUL-terminated texts by character code, at most maxChars characters.
int CompareCodes(const char* a, const char* b, size_t maxChars, bool ignoreAsciiCase);

inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace platform_text
