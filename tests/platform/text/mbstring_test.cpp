/*
 * Tests the platform's code page 932 multibyte functions: lead and trail byte classification,
 * character length, character search, copying, comparison, and conversion between double-byte
 * codes and JIS X 0208 row/cell codes. Each test drives one function family with a table of byte
 * strings and the expected offsets, bytes or signs. The conversion tests go both ways on known
 * codes, reject codes outside the valid ranges, round-trip the whole 94x94 JIS grid, and compare
 * against the C library's iconv CP932-to-EUC-JP converter.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <string>

#include "platform/platform.h"

namespace {

// The _mbs functions take unsigned byte pointers, so the literals are cast.
const unsigned char* U(const char* s) { return reinterpret_cast<const unsigned char*>(s); }

TEST(MbLength, CharacterLengths) {
    struct Case {
        const char* text;
        size_t len;
    } cases[] = {{"ソ", 2}, {"a", 1}, {"ｱ", 1}, {"\x83", 1}, {"", 1}, {"\xFC\x40", 2}, {"\xA0", 1}};
    // A lone lead byte before the NUL counts as one byte, and the empty string's NUL itself has
    // length 1.
    for (const auto& c : cases) EXPECT_EQ(_mbclen(U(c.text)), c.len) << c.text;
    EXPECT_TRUE(_ismbblead(0x83));
    EXPECT_FALSE(_ismbblead(0xB1));
    // A value wider than a byte is never a lead byte.
    EXPECT_FALSE(_ismbblead(0x8341));
    EXPECT_TRUE(_ismbbtrail(0x5C));
    EXPECT_FALSE(_ismbbtrail(0x7F));
}

TEST(MbSearch, MbschrFindsWholeCharacters) {
    struct Case {
        const char* text;
        unsigned int ch;
        int offset;  // -1: not found
    } cases[] = {
        {"ソ\\", '\\', 2}, {"表ソ", '\\', -1}, {"aソ", 0x835C, 1}, {"ーー[", '[', 4},
        {"ab", 0, 2},      {"a\x83", 0x83, 1}, {"ア", 'A', -1},
    };
    // Searching for 0 finds the terminator, so "ab" gives offset 2; a double-byte value such as
    // 0x835C matches a whole character.
    for (const auto& c : cases) {
        const unsigned char* found = _mbschr(U(c.text), c.ch);
        int offset = found ? static_cast<int>(found - U(c.text)) : -1;
        EXPECT_EQ(offset, c.offset) << c.text << " " << c.ch;
    }
}

TEST(MbCopy, MbccpyCopiesOneCharacter) {
    unsigned char d[3] = {'x', 'x', 'x'};
    // Only the two bytes of the first character are copied; no terminator is written, so the third
    // byte stays 'x'.
    _mbccpy(d, U("ソa"));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(d), 3), "ソx");
    unsigned char e[3] = {'x', 'x', 'x'};
    _mbccpy(e, U("\x83"));  // lone lead byte before the NUL
    EXPECT_EQ(std::string(reinterpret_cast<char*>(e), 3), "\x83xx");
}

TEST(MbCopy, MbsnbcpyNeverSplitsACharacterAndPads) {
    struct Case {
        const char* src;
        size_t count;
        std::string expected;  // the first 6 bytes of a destination filled with 'X'
    } cases[] = {
        {"aソ", 2, std::string("a\0XXXX", 6)},
        {"aソ", 3, std::string("aソXXX", 6)},
        {"ab", 5, std::string("ab\0\0\0X", 6)},
        {"\x83", 3, std::string("\x83\0\0XXX", 6)},
        {"abc", 0, "XXXXXX"},
    };
    // At most count bytes are written, and a double-byte character that would be cut by the limit
    // is replaced by a NUL ("aソ" with 2 gives "a\0"). A shorter source is padded with NULs up to
    // count, and a count of 0 writes nothing.
    for (const auto& c : cases) {
        unsigned char d[6];
        std::memset(d, 'X', sizeof d);
        EXPECT_EQ(_mbsnbcpy(d, U(c.src), c.count), d);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(d), 6), c.expected) << c.src << " " << c.count;
    }
}

TEST(MbSearch, MbsnincStopsAtTheTerminator) {
    struct Case {
        const char* text;
        size_t count;
        int offset;
    } cases[] = {{"aソb", 2, 3}, {"aソb", 10, 4}, {"a\x83", 5, 2}, {"ソソ", 1, 2}, {"", 3, 0}};
    // Advances count characters but stops at the terminator: "aソb" moved 2 lands at 3, and moved
    // 10 stops at 4.
    for (const auto& c : cases) EXPECT_EQ(_mbsninc(U(c.text), c.count) - U(c.text), c.offset) << c.text;
    EXPECT_EQ(_mbsninc(nullptr, 1), nullptr);
}

TEST(MbCompare, OrdersByCharacterCode) {
    struct Case {
        const char* a;
        const char* b;
        size_t n;  // 0: _mbscmp
        int sign;
    } cases[] = {
        {"ｱ", "ア", 0, -1},    {"ア", "ヂ", 0, -1},   {"abc", "abd", 2, 0}, {"abc", "abd", 3, -1},
        {"ソa", "ソb", 1, 0},   {"ソa", "ソb", 2, -1}, {"a", "ab", 0, -1},   {"ab", "ab", 9, 0},
        {"表", "ソ", 0, 1},
    };
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const auto& c : cases) {
        // An n of 0 selects _mbscmp; _mbsncmp counts characters, so "ソa" and "ソb" are equal for
        // n=1 and differ for n=2.
        int r = c.n ? _mbsncmp(U(c.a), U(c.b), c.n) : _mbscmp(U(c.a), U(c.b));
        // Swapping the arguments must flip the sign.
        int rr = c.n ? _mbsncmp(U(c.b), U(c.a), c.n) : _mbscmp(U(c.b), U(c.a));
        EXPECT_EQ(sign(r), c.sign) << c.a << " " << c.b;
        EXPECT_EQ(sign(rr), -c.sign) << c.a << " " << c.b;
    }
    EXPECT_EQ(_mbscmp(nullptr, U("a")), _NLSCMPERROR);
    EXPECT_EQ(_mbsncmp(U("a"), nullptr, 1), _NLSCMPERROR);
    EXPECT_EQ(_mbsnbcpy(nullptr, U("a"), 1), nullptr);
}

TEST(MbJis, KnownCodes) {
    struct Case {
        unsigned int sjis;
        unsigned int jis;
    } cases[] = {
        {0x8140, 0x2121},  // ideographic space
        {0x815B, 0x213C},  // ー
        {0x8341, 0x2522},  // ア
        {0x835C, 0x253D},  // ソ
        {0x955C, 0x493D},  // 表
        {0x8ABF, 0x3441},  // 漢
        {0x9FFC, 0x5E7E},  // last cell of lead 9F
        {0xE040, 0x5F21},  // first cell after the gap in lead bytes
        {0xEAA4, 0x7426},  // last kanji of JIS X 0208
        {0xEFFC, 0x7E7E},
    };
    for (const auto& c : cases) {
        // Each pair is checked in both directions.
        EXPECT_EQ(_mbcjmstojis(c.sjis), c.jis) << std::hex << c.sjis;
        EXPECT_EQ(_mbcjistojms(c.jis), c.sjis) << std::hex << c.jis;
    }
}

TEST(MbJis, CodesWithoutAFormGiveZero) {
    // Zero is expected for one-byte codes, a 7F trail, trails or leads outside the double-byte
    // ranges, and zero itself.
    for (unsigned int c : {0x41u, 0xB1u, 0x837Fu, 0x833Fu, 0x83FDu, 0xF040u, 0xA040u, 0x0u})
        EXPECT_EQ(_mbcjmstojis(c), 0u) << std::hex << c;
    // Both JIS bytes must lie in 21-7E; each of these has a byte outside that range.
    for (unsigned int c : {0x2120u, 0x7F21u, 0x217Fu, 0x41u, 0xA1A1u, 0x0u})
        EXPECT_EQ(_mbcjistojms(c), 0u) << std::hex << c;
}

TEST(MbJis, EveryJisCodeRoundTrips) {
    // All 94x94 codes must give a valid lead/trail pair that converts back; ASSERT stops at the
    // first failure.
    for (unsigned int hi = 0x21; hi <= 0x7E; ++hi) {
        for (unsigned int lo = 0x21; lo <= 0x7E; ++lo) {
            unsigned int jis = hi << 8 | lo;
            unsigned int sjis = _mbcjistojms(jis);
            ASSERT_TRUE(_ismbblead(sjis >> 8) && _ismbbtrail(sjis & 0xFF)) << std::hex << jis;
            ASSERT_EQ(_mbcjmstojis(sjis), jis) << std::hex << jis;
        }
    }
}

// EUC-JP is JIS X 0208 with both bytes | 0x80: the C library's converter is an independent check.
TEST(MbJis, AgreesWithTheCLibraryConverterOnJisX0208) {
    // Converts from CP932 to EUC-JP; a failed open returns (iconv_t)-1.
    iconv_t cd = iconv_open("EUC-JP", "CP932");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    int checked = 0;
    for (unsigned int lead = 0x81; lead <= 0xEA; ++lead) {
        // Rows 9-15 (lead 0x85-0x87) hold the vendor's own additions, not JIS X 0208.
        if ((lead >= 0x85 && lead <= 0x87) || (lead > 0x9F && lead < 0xE0)) continue;
        for (unsigned int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            char out[8];
            char* ip = in;
            char* op = out;
            size_t il = 2, ol = sizeof out;
            // Resets the converter state so an earlier failed character cannot affect this one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // Codes the converter rejects, or that give anything but two bytes, are not compared.
            if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || op - out != 2) continue;
            unsigned int euc = static_cast<unsigned char>(out[0]) << 8 | static_cast<unsigned char>(out[1]);
            if ((euc >> 8) < 0xA1) continue;  // mapped to ASCII or half-width kana
            unsigned int sjis = lead << 8 | trail;
            // Characters that the converter maps elsewhere through Unicode (vendor duplicates) are skipped.
            if (_mbcjistojms(euc & 0x7F7F) != sjis) continue;
            // Masking with 0x7F7F clears the high bit of both bytes, for example EUC A4A2 becomes
            // 2422.
            EXPECT_EQ(_mbcjmstojis(sjis), euc & 0x7F7F) << std::hex << sjis;
            ++checked;
        }
    }
    iconv_close(cd);
    EXPECT_GT(checked, 6000);  // the converter must actually have been exercised
}

}  // namespace
