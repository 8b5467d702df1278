// The one-byte kana code of the PNT and V01 readings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <pioneer/kana_code.h>

namespace {

using pioneer::DecodeKanaBytes;
using pioneer::EncodeKanaBytes;

std::vector<int> Encode(const char* reading, const device_codecs::HostTextServices& host = {}) {
    BYTE field[21] = {};
    const size_t n = EncodeKanaBytes(reading, field, host);
    EXPECT_EQ(field[20], 0) << "the field's last byte ends the reading";
    std::vector<int> codes(field, field + n);
    for (size_t i = n; i < sizeof field; ++i) EXPECT_EQ(field[i], 0) << "nothing written past the codes";
    return codes;
}

TEST(KanaCode, EncodesEachDoubleByteCharacterAsItsTrailBytePlus101) {
    struct Case {
        const char* reading;
        std::vector<int> codes;
    } const cases[] = {
        {"とうきょう", {0x2B, 0x09, 0x10, 0x4A, 0x09}},       // hiragana 82 C6 82 A4 82 AB 82 E5 82 A4
        {"トウキョウ", {0x2B, 0x09, 0x10, 0x4A, 0x09}},       // katakana is stored as hiragana
        {"ﾄｳｷｮｳ", {0x2B, 0x09, 0x10, 0x4A, 0x09}},            // half-width input too
        {"ﾀﾞﾝｺﾞ", {35, 86, 23}},                              // voiced marks join: だ 82 BE, ん 82 F1, ご 82 B2
        {"ソーダ", {0x20, 192, 0x23}},                         // ー (81 5B) has no kana: code 192
        {"\tそ\x01", {0x20}},                                  // single-byte characters have no code
        {"央そ", {0x20}},                                      // 央 (89 9B) would give code 0, ending the reading
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reading);
        EXPECT_EQ(Encode(c.reading), c.codes);
    }
}

TEST(KanaCode, StopsAtTwentyCodesAndAtTheHostsFortyBytes) {
    std::string kana;
    for (int i = 0; i < 25; ++i) kana += "あ";
    EXPECT_EQ(Encode(kana.c_str()).size(), 20u);
    // The byte limit comes first: a full-width "Ａ" counts, then 19 kana fit into 40 bytes.
    int limited = 0;
    device_codecs::HostTextServices host;
    host.limitBytes = [&](CString& text, int n) {
        EXPECT_EQ(n, 40);
        ++limited;
        text = text.Left(n);
    };
    EXPECT_EQ(Encode(("A" + kana).c_str(), host).size(), 20u);
    EXPECT_EQ(limited, 1);
    // Control characters stay single-byte after the mapping yet take their bytes from the 40.
    const std::vector<int> codes = Encode(("\x01\x01" + kana).c_str(), host);
    EXPECT_EQ(codes.size(), 19u);
}

TEST(KanaCode, DecodesBelow101AsHiraganaAndFrom101AsKatakana) {
    struct Case {
        std::vector<BYTE> codes;
        size_t max;
        const char* text;
    } cases[] = {
        {{0x2B, 0x09, 0x10, 0x4A, 0x09, 0}, 21, "とうきょう"},
        {{0x20, 192, 0x23, 0}, 21, "そゼだ"},  // the long-vowel mark comes back as ゼ
        {{0xCC, 0xA5, 0}, 21, "トァ"},          // 83 67, 83 40
        {{0x2B, 0x09, 0x10}, 2, "とう"},        // at most max codes, also without a 0 byte
        {{0x2B, 101, 0x09, 0}, 21, "と"},       // 101 stands for a trail byte 0: the text ends there
        {{0}, 21, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_STREQ(DecodeKanaBytes(c.codes.data(), c.max).GetString(), c.text);
    }
}

TEST(KanaCode, EveryKanaCodeRoundTrips) {
    // Hiragana 82 9F-F1 and katakana 83 40-96 (both without 83 7F) give codes 4-86 and 165-251.
    for (int code = 1; code < 256; ++code) {
        if (code == 101) continue;
        const BYTE field[2] = {static_cast<BYTE>(code), 0};
        const CString text = DecodeKanaBytes(field, 2);
        ASSERT_EQ(text.GetLength(), 2) << code;
        const bool hiragana = code >= 4 && code <= 86;
        if (!hiragana) continue;
        EXPECT_EQ(Encode(text), std::vector<int>{code}) << code;
    }
}

}  // namespace
