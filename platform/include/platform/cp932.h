// CP932 character stepping shared by every text routine: never split a double-byte character, never read past a buffer.
#pragma once
#include <cstddef>

namespace cp932 {

inline bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Length in bytes of the character at p; a lead byte in the last position (or before a NUL) counts as one byte.
inline size_t CharLen(const char* p, const char* end) {
    if (p >= end) return 0;
    if (IsLeadByte(static_cast<unsigned char>(*p)) && p + 1 < end && p[1] != '\0') return 2;
    return 1;
}

}  // namespace cp932
