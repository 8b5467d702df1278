// Byte classes shared by the scanner, the readers and the editors.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/cp932.h"
#include "xml/xml_document.h"

namespace xml_chars {

inline bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Bytes of the CP932 character at pos; a lead byte in the last position counts as one.
inline int CharLen(const char* text, int pos, int end) {
    return static_cast<int>(cp932::CharLen(text + pos, text + end));
}

inline bool IsLead(char c) { return cp932::IsLeadByte(static_cast<unsigned char>(c)); }

}  // namespace xml_chars

namespace xml_scan {

using xml_chars::CharLen;
using xml_chars::IsLead;
using xml_chars::IsSpace;

using ByteSet = std::array<bool, 256>;

constexpr ByteSet MakeSet(const char* chars, bool withLeads) {
    ByteSet set{};
    for (const char* c = chars; *c; ++c) set[static_cast<unsigned char>(*c)] = true;
    if (withLeads)
        for (int b = 0; b < 256; ++b)
            if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) set[b] = true;  // CP932 lead bytes
    return set;
}

// Bytes that stop the fast skips; lead bytes stop them so the skip can step over the whole character.
constexpr ByteSet kTextStop = MakeSet("<", true);
constexpr ByteSet kTagNameStop = MakeSet(" \t\n\r/>", true);
constexpr ByteSet kTagBodyStop = MakeSet("\"'/>", true);
constexpr ByteSet kScanNameStop = MakeSet(" \t\n\r<>=\\/?!", false);

inline bool At(const ByteSet& set, char c) { return set[static_cast<unsigned char>(c)]; }

// A block of bytes at a time: the scanners below step over plain bytes in blocks and look at single
// bytes only where something may stop them. A mask has one bit (SSE2) or one high bit (words) per byte;
// its lowest set bit marks the first byte that qualifies.
namespace blocks {

#if defined(__SSE2__)
#define XML_SCAN_BLOCKS 1
constexpr int kSize = 16;
using Block = __m128i;
using Mask = unsigned;
inline Block Load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline Mask Equal(Block v, char c) {
    return static_cast<Mask>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))));
}
inline Mask High(Block v) { return static_cast<Mask>(_mm_movemask_epi8(v)); }
// Control bytes, space and bytes from 0x80 (negative as signed bytes).
inline Mask SpaceOrHigh(Block v) {
    return static_cast<Mask>(_mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(0x21))));
}
inline int First(Mask m) { return __builtin_ctz(m); }
#elif defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// Eight bytes in a word. Below flags bytes under n exactly up to the first one; the bits above it may be
// wrong, which the lowest-bit rule never looks at.
#define XML_SCAN_BLOCKS 1
constexpr int kSize = 8;
using Block = uint64_t;
using Mask = uint64_t;
constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;
inline Block Load(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline Mask Below(Block v, unsigned n) { return (v - kOnes * n) & ~v & kHighs; }
inline Mask Equal(Block v, char c) { return Below(v ^ (kOnes * static_cast<unsigned char>(c)), 1); }
inline Mask High(Block v) { return v & kHighs; }
inline Mask SpaceOrHigh(Block v) { return Below(v, 0x21) | High(v); }
inline int First(Mask m) { return __builtin_ctzll(m) >> 3; }
#else
#define XML_SCAN_BLOCKS 0
#endif

}  // namespace blocks

// End of a start-tag name (white space, '/' or '>').
inline int TagNameEnd(const char* s, int q, int end) {
#if XML_SCAN_BLOCKS
    // Candidates: control bytes and space, '/', '>', and bytes from 0x80 (which the loop below steps).
    while (q + blocks::kSize <= end) {
        const blocks::Block v = blocks::Load(s + q);
        const blocks::Mask m = blocks::SpaceOrHigh(v) | blocks::Equal(v, '/') | blocks::Equal(v, '>');
        if (!m) {
            q += blocks::kSize;
            continue;
        }
        q += blocks::First(m);
        if (At(kTagNameStop, s[q]) && !IsLead(s[q])) return q;
        break;
    }
#endif
    while (q < end) {
        if (!At(kTagNameStop, s[q])) {
            ++q;
            continue;
        }
        if (!IsLead(s[q])) break;
        q += CharLen(s, q, end);
    }
    return q;
}

// From q, the first byte that may matter inside a start tag: a quote, '/', '>' or a byte from 0x80.
inline int SkipTagBody(const char* s, int q, int end) {
#if XML_SCAN_BLOCKS
    while (q + blocks::kSize <= end) {
        const blocks::Block v = blocks::Load(s + q);
        const blocks::Mask m = blocks::Equal(v, '"') | blocks::Equal(v, '\'') | blocks::Equal(v, '/') |
                               blocks::Equal(v, '>') | blocks::High(v);
        if (m) return q + blocks::First(m);
        q += blocks::kSize;
    }
#endif
    while (q < end && !At(kTagBodyStop, s[q]) && static_cast<unsigned char>(s[q]) < 0x80) ++q;
    return q;
}

// Position after the first '>' outside quotes, or -1 when the text ends first. closed: the tag ends
// in "/>" with the '/' right after the name, white space or a quote.
inline int StartTagEnd(const char* s, int nameEnd, int end, bool& closed) {
    char quote = 0;
    int slashPos = -2;
    bool slashOk = false;
    int afterDouble = -1;  // position right after the last double-byte character
    for (int q = nameEnd; q < end;) {
        q = SkipTagBody(s, q, end);
        if (q >= end) break;
        const char c = s[q];
        if (!At(kTagBodyStop, c)) {
            ++q;
            continue;
        }
        if (IsLead(c)) {
            const int n = CharLen(s, q, end);
            q += n;
            if (n == 2) afterDouble = q;
            continue;
        }
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '/') {
            slashPos = q;
            const char before = s[q - 1];
            slashOk = q == nameEnd ||
                      (afterDouble != q && (IsSpace(before) || before == '"' || before == '\''));
        } else {  // '>'
            closed = slashPos == q - 1 && slashOk;
            return q + 1;
        }
        ++q;
    }
    return -1;
}

// Bytes that begin a start tag's name: upper-case letters, '_', ':' and every byte above 0x60.
constexpr ByteSet kTagStart = [] {
    ByteSet set = MakeSet("_:ABCDEFGHIJKLMNOPQRSTUVWXYZ", false);
    for (int b = 0x61; b < 256; ++b) set[b] = true;
    return set;
}();

inline bool StartsTag(char c) { return At(kTagStart, c); }

// The start tag whose '<' is at the scan position; false, with nothing changed, when the text ends inside it.
inline bool ScanStartTag(XmlScanState& st, XmlToken& t, bool copyName) {
    const char* s = st.text;
    const int p = st.pos;
    const int nameEnd = TagNameEnd(s, p + 1, st.end);
    bool closed = false;
    const int after = StartTagEnd(s, nameEnd, st.end, closed);
    if (after < 0) return false;
    t.kind = XML_TOKEN_START_TAG;
    t.start = p;
    t.length = after - p;
    t.flags = closed ? XML_TOKEN_EMPTY_ELEMENT : 0;
    t.nameFirst = p + 1;
    t.nameLength = nameEnd - p - 1;
    if (copyName) t.text = CString(s + p + 1, nameEnd - p - 1);
    st.pos = after;
    return true;
}

// ScanToken; copyName false leaves a start tag's or processing instruction's name as a range in the text.
int ScanToken(XmlScanState& st, XmlToken& t, bool copyName);

// Position of the next '<' from q, or end. A CP932 trail byte is never below 0x40, so every '<' is one.
// Runs between tags are mostly short (a line break and indentation, a number): the first bytes are
// looked at in place before a library call.
inline int SkipText(const char* s, int q, int end) {
#if XML_SCAN_BLOCKS
    if (q + 2 * blocks::kSize <= end) {
#if defined(__SSE2__)
        const uint32_t both = blocks::Equal(blocks::Load(s + q), '<') |
                              blocks::Equal(blocks::Load(s + q + blocks::kSize), '<') << blocks::kSize;
        if (both) return q + __builtin_ctz(both);
#else
        const blocks::Mask low = blocks::Equal(blocks::Load(s + q), '<');
        const blocks::Mask high = blocks::Equal(blocks::Load(s + q + blocks::kSize), '<');
        if (low | high) return q + (low ? blocks::First(low) : blocks::kSize + blocks::First(high));
#endif
        q += 2 * blocks::kSize;
    }
#endif
    if (q >= end) return end;
    const void* lt = std::memchr(s + q, '<', static_cast<size_t>(end - q));
    return lt ? static_cast<int>(static_cast<const char*>(lt) - s) : end;
}

// The name-match rule on byte ranges: the wanted name's first n bytes are the name, ending on a character
// boundary, and the wanted name ends there or goes on with one of " =/[]".
bool MatchName(const char* name, int n, const char* wanted, int wantedLength);

inline bool StopsScannedName(char c) { return At(kScanNameStop, c); }

// Bytes of a plain name: printable ASCII that neither stops a scanned name nor may follow a matched prefix.
constexpr ByteSet kPlainNameBytes = [] {
    ByteSet set{};
    for (int b = '!'; b <= '~'; ++b) set[static_cast<size_t>(b)] = !kScanNameStop[static_cast<size_t>(b)] && b != '[' && b != ']';
    return set;
}();

// The length of a wanted name, and whether it is plain: then MatchName matches it only as a whole scanned
// name of the same bytes.
inline int WantedLength(const char* name, bool& plain) {
    int n = 0;
    while (At(kPlainNameBytes, name[n])) ++n;
    plain = n > 0 && name[n] == '\0';
    return plain ? n : static_cast<int>(std::strlen(name));
}

}  // namespace xml_scan
