/*
 * Implements the C runtime's multibyte routines over code page 932. Characters are measured with
 * cp932::CharLen and compared by their codes, and codes are converted between the code page's
 * double-byte form and JIS X 0208 row and cell codes.
 */
#include "platform/mbstring.h"

#include <cstring>

#include "text_internal.h"

namespace {

const char* S(const unsigned char* p) { return reinterpret_cast<const char*>(p); }

// Length of the character at p of a NUL-terminated text; 0 at the terminator.
size_t Len(const char* p) { return *p ? cp932::CharLen(p, p + 2) : 0; }

}  // namespace

namespace platform_text {

// Walks both texts one character at a time, for up to maxChars characters, and stops at the first
// differing code or when both reach NUL. A shorter text compares lower, since its 0 is below any
// code. With ignoreAsciiCase, only single-byte characters are lowered.
int CompareCodes(const char* a, const char* b, size_t maxChars, bool ignoreAsciiCase) {
    for (size_t i = 0; i < maxChars; ++i) {
        size_t na = 0, nb = 0;
        unsigned int ca = *a ? CodeAt(a, a + 2, &na) : 0;
        unsigned int cb = *b ? CodeAt(b, b + 2, &nb) : 0;
        if (ignoreAsciiCase) {
            if (na == 1) ca = static_cast<unsigned char>(AsciiLower(static_cast<char>(ca)));
            if (nb == 1) cb = static_cast<unsigned char>(AsciiLower(static_cast<char>(cb)));
        }
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
        a += na;
        b += nb;
    }
    return 0;
}

}  // namespace platform_text

int _ismbblead(unsigned int c) { return (c & ~0xFFu) == 0 && cp932::IsLeadByte(static_cast<unsigned char>(c)); }

int _ismbbtrail(unsigned int c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// The terminator counts as one byte.
size_t _mbclen(const unsigned char* c) { return *c ? Len(S(c)) : 1; }

// Searching for 0 returns the terminator's address. The scan steps over whole characters, so a
// trail byte equal to c is never found on its own.
unsigned char* _mbschr(const unsigned char* str, unsigned int c) {
    if (!str) return nullptr;
    for (const char* p = S(str);; p += Len(p)) {
        size_t n = 0;
        unsigned int code = *p ? platform_text::CodeAt(p, p + 2, &n) : 0;
        if (code == c) return reinterpret_cast<unsigned char*>(const_cast<char*>(p));
        if (!*p) return nullptr;
    }
}

// Copies one or two bytes and writes no terminator.
void _mbccpy(unsigned char* dest, const unsigned char* src) {
    if (!dest || !src) return;
    dest[0] = src[0];
    if (_mbclen(src) == 2) dest[1] = src[1];
}

int _mbscmp(const unsigned char* s1, const unsigned char* s2) {
    if (!s1 || !s2) return _NLSCMPERROR;
    return platform_text::CompareCodes(S(s1), S(s2), static_cast<size_t>(-1), false);
}

int _mbsncmp(const unsigned char* s1, const unsigned char* s2, size_t count) {
    // With count 0 the result is 0 even for null pointers, since no character is compared.
    if (count && (!s1 || !s2)) return _NLSCMPERROR;
    return platform_text::CompareCodes(S(s1), S(s2), count, false);
}

// For count 3 and A followed by a double-byte character, all three bytes are copied and no NUL
// follows. With count 2 only A is copied and the last byte is zeroed. Any room left over is filled
// with NULs.
unsigned char* _mbsnbcpy(unsigned char* dest, const unsigned char* src, size_t count) {
    if (count && (!dest || !src)) return nullptr;
    size_t i = 0;
    while (i < count && src[i]) {
        size_t n = Len(S(src + i));
        if (i + n > count) break;  // would split a double-byte character
        std::memcpy(dest + i, src + i, n);
        i += n;
    }
    if (i < count) std::memset(dest + i, 0, count - i);
    return dest;
}

unsigned char* _mbsninc(const unsigned char* str, size_t count) {
    if (!str) return nullptr;
    const char* p = S(str);
    // Stops early at the terminator, so the result never passes it.
    for (size_t i = 0; i < count && *p; ++i) p += Len(p);
    return reinterpret_cast<unsigned char*>(const_cast<char*>(p));
}

unsigned int _mbcjmstojis(unsigned int c) {
    unsigned int lead = c >> 8, trail = c & 0xFF;
    // JIS X 0208 rows 1-94 occupy lead bytes 0x81-0x9F and 0xE0-0xEF; 0xF0 and above are user-defined.
    if (lead < 0x81 || (lead > 0x9F && lead < 0xE0) || lead > 0xEF || !_ismbbtrail(trail)) return 0;
    // Tracing 889F: lead 88 gives row 15, the trail at or above 9F moves it to row 16 with cell 1,
    // and the result is 3021.
    unsigned int row = (lead <= 0x9F ? lead - 0x81 : lead - 0xC1) * 2 + 1;  // odd row of the pair
    unsigned int cell;
    if (trail >= 0x9F) {
        ++row;
        cell = trail - 0x9F + 1;
    } else {
        cell = trail - (trail >= 0x80 ? 0x41 : 0x40) + 1;
    }
    return (row + 0x20) << 8 | (cell + 0x20);
}

unsigned int _mbcjistojms(unsigned int c) {
    unsigned int hi = c >> 8, lo = c & 0xFF;
    if (hi < 0x21 || hi > 0x7E || lo < 0x21 || lo > 0x7E) return 0;
    unsigned int row = hi - 0x20, cell = lo - 0x20;
    // Reverses the mapping above: 3021 gives row 16 and cell 1, hence lead 88 and, the row being
    // even, trail 9F.
    unsigned int lead = (row + 1) / 2 + (row <= 62 ? 0x80 : 0xC0);
    unsigned int trail;
    if (row % 2 == 0)
        trail = cell + 0x9E;
    else
        trail = cell + (cell <= 63 ? 0x3F : 0x40);
    return lead << 8 | trail;
}
