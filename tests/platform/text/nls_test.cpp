#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

std::string Map(const std::string& in, DWORD flags) {
    int n = LCMapStringA(LOCALE_USER_DEFAULT, flags, in.data(), static_cast<int>(in.size()), nullptr, 0);
    std::string out(static_cast<size_t>(n), '\0');
    if (n > 0) {
        EXPECT_EQ(LCMapStringA(LOCALE_USER_DEFAULT, flags, in.data(), static_cast<int>(in.size()), out.data(), n), n);
    }
    return out;
}

constexpr DWORD kFullHira = LCMAP_FULLWIDTH | LCMAP_HIRAGANA;

struct MapCase {
    std::string in;
    DWORD flags;
    std::string expected;
};

TEST(LCMapString, HalfWidthKanaBecomesFullWidthHiragana) {
    const MapCase cases[] = {
        {"ｶﾞ", kFullHira, "\x82\xAA"},       // が
        {"ﾊﾟ", kFullHira, "\x82\xCF"},       // ぱ
        {"ﾎﾞﾎﾟ", kFullHira, "ぼぽ"},
        {"ｶﾞﾄﾞﾀﾞ", kFullHira, "がどだ"},    // ｶ and ﾄ: both ends of the run ｶ-ﾄ that takes a voiced mark
        {"ｱｲｳ", kFullHira, "あいう"},
        {"ﾐﾑ", kFullHira, "\x82\xDD\x82\xDE"},  // み and む sit either side of the gap at 837F
        {"ﾝ", kFullHira, "\x82\xF1"},        // ん
        {"ｿｰﾀﾞ", kFullHira, "そーだ"},        // ー has no hiragana form
        {"ｻﾟ", kFullHira, "さ゜"},            // no semi-voiced sa: the mark stays a character
        {"ﾞｶ", kFullHira, "゛か"},
        {"ｶ", kFullHira, "か"},
        {"ｳﾞ", kFullHira, "\x83\x94"},       // ヴ: no hiragana in the code page
        {"｡｢｣､･ｦｧｯ", kFullHira, "。「」、・をぁっ"},
        {"ソーダ", kFullHira, "そーだ"},
        {"ヽヾヵヶ", kFullHira, "ゝゞヵヶ"},
        {"表ソ\\", kFullHira, "表そ＼"},
        {"A1 z", kFullHira, "Ａ１　ｚ"},
        {"\\~\"'-", kFullHira, "\x81\x5F\x81\x60\xFA\x57\xFA\x56\x81\x7C"},
        {"a\x83", kFullHira, "ａ\x83"},      // a lone lead byte at the end stays one byte
        {std::string("a\0b", 3), kFullHira, std::string("ａ\0ｂ", 5)},
        {"ｶﾞｱア", LCMAP_FULLWIDTH, "ガアア"},
        {"ﾊﾟ\t", LCMAP_FULLWIDTH, "パ\t"},
        {"ｱアa", LCMAP_HIRAGANA, "ｱあa"},
    };
    for (const auto& c : cases) EXPECT_EQ(Map(c.in, c.flags), c.expected) << c.in;
}

TEST(LCMapString, BufferRules) {
    // Terminated source: the NUL is mapped and counted.
    char buf[5];
    std::memset(buf, 'X', sizeof buf);
    EXPECT_EQ(LCMapStringA(LOCALE_USER_DEFAULT, kFullHira, "AB", -1, nullptr, 0), 5);
    EXPECT_EQ(LCMapStringA(LOCALE_USER_DEFAULT, kFullHira, "AB", -1, buf, 5), 5);
    EXPECT_EQ(std::string(buf, 5), std::string("ＡＢ", 5));
    // Too small: fails and writes nothing.
    char small[4];
    std::memset(small, 'X', sizeof small);
    EXPECT_EQ(LCMapStringA(LOCALE_USER_DEFAULT, kFullHira, "AB", -1, small, 4), 0);
    EXPECT_EQ(std::string(small, 4), "XXXX");
    // Twice the length plus one always suffices.
    const std::string worst = "ｱ ｶﾞ~x";
    std::vector<char> room(worst.size() * 2 + 1, '\0');
    EXPECT_GT(LCMapStringA(LOCALE_USER_DEFAULT, kFullHira, worst.c_str(), -1, room.data(), static_cast<int>(room.size())), 0);
    EXPECT_EQ(std::string(room.data()), "あ　が～ｘ");

    // A counted source ends where the count says: a voiced mark just beyond it is not the caller's text.
    char two[4] = {};
    EXPECT_EQ(LCMapStringA(LOCALE_USER_DEFAULT, kFullHira, "ｶﾞ", 1, two, 4), 2);
    EXPECT_EQ(std::string(two, 2), "か");

    EXPECT_EQ(LCMapStringA(LOCALE_USER_DEFAULT, kFullHira, nullptr, -1, buf, 5), 0);
    EXPECT_EQ(LCMapStringA(LOCALE_USER_DEFAULT, kFullHira, "A", 0, buf, 5), 0);
    EXPECT_EQ(LCMapStringA(LOCALE_USER_DEFAULT, 0, "A", -1, buf, 5), 0);
    EXPECT_EQ(LCMapStringA(LOCALE_USER_DEFAULT, 0x00000200, "A", -1, buf, 5), 0);  // a mapping not provided
    EXPECT_EQ(LCMapStringA(LOCALE_USER_DEFAULT, kFullHira, "A", -1, nullptr, 5), 0);
}

TEST(CodePageConversion, Cp932ToUtf16) {
    const std::string text = "aソ表ｱ\\～";
    char16_t out[16] = {};
    int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, reinterpret_cast<LPWSTR>(out), 16);
    const char16_t expected[] = {0x61, 0x30BD, 0x8868, 0xFF71, 0x5C, 0xFF5E, 0};
    ASSERT_EQ(n, 7);
    EXPECT_EQ(std::u16string(out, 7), std::u16string(expected, 7));
    EXPECT_EQ(MultiByteToWideChar(932, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0), 6);
    EXPECT_EQ(MultiByteToWideChar(932, 0, text.c_str(), -1, reinterpret_cast<LPWSTR>(out), 3), 0);
    EXPECT_EQ(MultiByteToWideChar(932, 0, text.c_str(), -1, reinterpret_cast<LPWSTR>(out), 7), 7);  // exactly enough

    // A lone lead byte and an undefined double-byte code.
    const char bad[] = "a\x85\x40\x83";
    n = MultiByteToWideChar(932, 0, bad, 4, reinterpret_cast<LPWSTR>(out), 16);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(out[1], 0x30FB);
    EXPECT_EQ(out[2], 0x30FB);
    EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bad, 4, reinterpret_cast<LPWSTR>(out), 16), 0);
    EXPECT_EQ(MultiByteToWideChar(65001, 0, "a", -1, reinterpret_cast<LPWSTR>(out), 16), 0);
}

TEST(CodePageConversion, Utf16ToCp932ReportsCharactersWithoutAForm) {
    struct Case {
        std::u16string in;
        LPCSTR defaultChar;
        std::string expected;
        BOOL usedDefault;
    } cases[] = {
        {u"Aソｱ", nullptr, "Aソｱ", FALSE},
        {u"\u2252\uFFE2", nullptr, "\x81\xE0\x81\xCA", FALSE},  // ≒ ￢: the JIS X 0208 codes, not the vendor duplicates
        {u"\u3042", nullptr, "\x82\xA0", FALSE},                 // あ, as an XML reference &#12354; needs
        {u"\u00E9x", nullptr, "?x", TRUE},
        {u"\u00E9", "＃", "＃", TRUE},
        {u"\U0001F600!", nullptr, "?!", TRUE},                    // beyond U+FFFF: one character, one default
        {std::u16string(1, static_cast<char16_t>(0xDC00)), nullptr, "?", TRUE},
    };
    for (const auto& c : cases) {
        char out[16];
        BOOL used = 2;
        int n = WideCharToMultiByte(932, 0, reinterpret_cast<LPCWSTR>(c.in.data()), static_cast<int>(c.in.size()), out,
                                    sizeof out, c.defaultChar, &used);
        EXPECT_EQ(std::string(out, n > 0 ? static_cast<size_t>(n) : 0), c.expected);
        EXPECT_EQ(used, c.usedDefault);
    }
    const char16_t z[] = u"ab";
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(z), -1, nullptr, 0, nullptr, nullptr), 3);
    char one[1];
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(z), -1, one, 1, nullptr, nullptr), 0);
    char three[3];
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(z), -1, three, 3, nullptr, nullptr), 3);
    EXPECT_STREQ(three, "ab");
}

}  // namespace
