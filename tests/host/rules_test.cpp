/*
 * Checks the host's text and field rules. These cover finding a prefecture at the start of an
 * address and its area, cutting text by characters or bytes without splitting a double-byte
 * character, counting characters, turning readings into full-width katakana, validating telephone
 * numbers, and the encode and decode pairs for the direction, sound and 3D mark fields. Most tests
 * run a table of cases through the rule, with SCOPED_TRACE naming the input that failed. The codec
 * tests fill buffers with sentinel bytes first, so a write past a field's width shows up.
 */
#include "host/rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace rules = pinlore::host::rules;

// The area is looked up from the prefecture that was found, not from the address, so every case
// without a prefecture must also give an empty area. Leading spaces, the postal mark and a postal
// code, half-width or full-width, do not stop the name from being found.
TEST(HostRules, PrefectureAndAreaFromAddress) {
    struct Case {
        const char* address;
        const char* prefecture;
        const char* area;
    } cases[] = {
        {"東京都千代田区千代田1-1", "東京都", "関東"},
        {"  北海道札幌市中央区", "北海道", "北海道"},
        {"〒100-0001 東京都千代田区", "東京都", "関東"},
        {"　〒１００－０００１　大阪府大阪市北区", "大阪府", "近畿"},
        {"京都府京都市左京区", "京都府", "近畿"},
        {"神奈川県横浜市", "神奈川県", "関東"},
        {"和歌山県和歌山市", "和歌山県", "近畿"},
        {"鹿児島県鹿児島市", "鹿児島県", "九州"},
        {"沖縄県那覇市", "沖縄県", "九州"},
        {"高知県高知市", "高知県", "四国"},
        {"広島県広島市", "広島県", "中国"},
        {"新潟県新潟市", "新潟県", "中部"},
        {"青森県青森市", "青森県", "東北"},
        {"東京千代田区", "", ""},       // no suffix: not a prefecture name
        {"千代田区 東京都", "", ""},    // not at the start
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        std::string pref = rules::PrefectureFromAddress(c.address);
        EXPECT_EQ(pref, c.prefecture);
        EXPECT_EQ(rules::AreaFromPrefecture(pref), c.area);
    }
    // AreaFromPrefecture answers only an exact prefecture name: the name without its suffix, or
    // the name followed by more of the address, gives no area.
    EXPECT_EQ(rules::AreaFromPrefecture("東京"), "");
    EXPECT_EQ(rules::AreaFromPrefecture("東京都千代田区"), "");
}

// Every prefecture is found by its own name and no other; names that share a first character are told apart.
TEST(HostRules, EveryPrefectureIsFoundByItsName) {
    const struct {
        const char* area;
        std::vector<std::string> names;
    } regions[] = {
        {"北海道", {"北海道"}},
        {"東北", {"青森県", "岩手県", "宮城県", "秋田県", "山形県", "福島県"}},
        {"関東", {"茨城県", "栃木県", "群馬県", "埼玉県", "千葉県", "東京都", "神奈川県"}},
        {"中部", {"新潟県", "富山県", "石川県", "福井県", "山梨県", "長野県", "岐阜県", "静岡県", "愛知県"}},
        {"近畿", {"三重県", "滋賀県", "京都府", "大阪府", "兵庫県", "奈良県", "和歌山県"}},
        {"中国", {"鳥取県", "島根県", "岡山県", "広島県", "山口県"}},
        {"四国", {"徳島県", "香川県", "愛媛県", "高知県"}},
        {"九州", {"福岡県", "佐賀県", "長崎県", "熊本県", "大分県", "宮崎県", "鹿児島県", "沖縄県"}},
    };
    for (const auto& region : regions) {
        for (const std::string& name : region.names) {
            SCOPED_TRACE(name);
            // The slices below count two bytes per character, as this double-byte text takes (the
            // byte-limit cases cut アイウ at two bytes to ア). So substr(0, 2) is the first character
            // and size() - 2 drops the last.
            EXPECT_EQ(rules::PrefectureFromAddress(name + "中央1-1"), name);
            EXPECT_EQ(rules::PrefectureFromAddress("〒100-0001 " + name), name);
            EXPECT_EQ(rules::AreaFromPrefecture(name), region.area);
            // The first character alone, or the name less its last, is no prefecture.
            EXPECT_EQ(rules::PrefectureFromAddress(name.substr(0, 2) + "田市"), "");
            EXPECT_EQ(rules::PrefectureFromAddress(name.substr(0, name.size() - 2)), "");
            EXPECT_EQ(rules::AreaFromPrefecture(name.substr(0, name.size() - 2)), "");
            EXPECT_EQ(rules::AreaFromPrefecture(name + "市"), "");
        }
    }
    // Inputs too short to hold any name, plain ASCII or a lone lead byte among them, give empty
    // results from both functions.
    for (const char* odd : {"\x83", "A", "AB", "\x83\x41\x83"}) {
        EXPECT_EQ(rules::PrefectureFromAddress(odd), "");
        EXPECT_EQ(rules::AreaFromPrefecture(odd), "");
    }
}

// LimitChars keeps at most count characters and LimitBytes at most count bytes, cutting the buffer
// in place; a count of zero or less empties it. Worked example: aアb with 2 keeps aア by characters,
// but only a by bytes, since ア would need bytes two and three.
TEST(HostRules, LimitCharsAndBytesStepWholeCharacters) {
    struct Case {
        const char* text;
        int count;
        const char* by_chars;
        const char* by_bytes;
    } cases[] = {
        {"アイウ", 2, "アイ", "ア"},
        {"aアb", 2, "aア", "a"},      // a double-byte character is never split
        {"ソ\\ソ", 2, "ソ\\", "ソ"},  // trail byte 0x5C is not a backslash
        {"abc", 3, "abc", "abc"},
        {"abc", 10, "abc", "abc"},
        {"a\x83", 2, "a\x83", "a\x83"},  // lone lead byte at the end counts as one byte
        {"a\x83", 1, "a", "a"},
        {"アイ", 0, "", ""},
        {"アイ", -1, "", ""},
        {"", 3, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.count));
        std::string a = c.text, b = c.text;
        rules::LimitChars(a.data(), c.count);
        rules::LimitBytes(b.data(), c.count);
        EXPECT_STREQ(a.c_str(), c.by_chars);
        EXPECT_STREQ(b.c_str(), c.by_bytes);
    }
}

// TextLength counts characters, not bytes: aアb is four bytes but three characters. A lone trailing
// lead byte counts as one character, and a null pointer gives 0.
TEST(HostRules, TextLengthCountsCharacters) {
    EXPECT_EQ(rules::TextLength("aアb"), 3);
    EXPECT_EQ(rules::TextLength(""), 0);
    EXPECT_EQ(rules::TextLength("a\x83"), 2);
    EXPECT_EQ(rules::TextLength(nullptr), 0);
}

// ConvertReading turns hiragana and half-width katakana into full-width katakana. It joins a
// half-width voicing mark to the character before it where a voiced form exists, and leaves kanji,
// spaces and ASCII as they are.
TEST(HostRules, ConvertReadingToFullWidthKatakana) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"とうきょう", "トウキョウ"},
        {"みむめ", "ミムメ"},  // katakana has no character at trail byte 0x7F
        {"ぁん", "ァン"},
        {"ﾄｳｷｮｳ", "トウキョウ"},
        {"ｶﾞｷﾞﾊﾟｳﾞ", "ガギパヴ"},
        {"ﾏﾞﾎﾟ", "マ゛ポ"},  // ma has no voiced form: the mark stays a character of its own
        {"ｰ｡ﾞ", "ー。゛"},
        {"東京 とうきょう ABC", "東京 トウキョウ ABC"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(rules::ConvertReading(c.in), c.out);
    }
}

// A full-width digit, a second plus, a leading hyphen or a trailing separator makes a number
// invalid, even when its digit count is in range.
TEST(HostRules, TelephoneNumbers) {
    struct Case {
        const char* tel;
        bool valid;
    } cases[] = {
        {"03-1234-5678", true}, {"+81 3 1234 5678", true}, {"(03)1234-5678", true}, {"110", true},
        {"12", false},          {"abc", false},            {"03-1234-", false},     {"", false},
        {"-0312345", false},    {"0312345678901234", false}, {"03１２３４", false}, {"+81+3", false},
        // 3 to 15 digits, the separators not counted: both ends and one past each.
        {"1-1-0", true},        {"1-0", false},            {"123456789012345", true}, {"+81 90-1234-5678901", true},
        {"+81 90-1234-56789012", false}, {"(1)2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tel);
        EXPECT_EQ(rules::IsValidTelNumber(c.tel), c.valid);
    }
    EXPECT_FALSE(rules::IsValidTelNumber(nullptr));
}

// The on flag sits in the top bit of the second byte. Degrees are rounded and taken modulo 360, so
// -90 reads back as 270, 11.6 as 12, and 360 or 720.4 as 0.
TEST(HostRules, DirectionCodecIsReversible) {
    struct Case {
        int on;
        double degrees;
        int decoded;
    } cases[] = {{0, 0, 0}, {1, 45, 45}, {1, 359, 359}, {0, 360, 0}, {1, -90, 270}, {1, 11.6, 12}, {0, 720.4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        BYTE field[3] = {0xAA, 0xAA, 0xAA};
        rules::EncodeDirection(field, c.on, c.degrees);
        EXPECT_EQ(field[2], 0xAA);  // two bytes only
        EXPECT_EQ((field[1] & 0x80) != 0, c.on != 0);
        EXPECT_EQ(rules::DecodeDirection(field), c.decoded);
    }
    // A stored angle above 359 decodes as 0 rather than being returned.
    const BYTE out_of_range[2] = {0xFF, 0x01};  // 511 degrees
    EXPECT_EQ(rules::DecodeDirection(out_of_range), 0);
}

// Each number tried from 1 to 99 is written as a name with the rest of the 32-byte field
// zero-filled, and 0 clears the whole field. DecodeSound reads no further than the size it is
// given: the nine unterminated bytes decode to 1 with size 9, but to 0 with size 8, where the
// extension is cut short.
TEST(HostRules, SoundCodecIsReversibleAndBounded) {
    for (int sound : {1, 2, 10, 42, 99}) {
        char field[32];
        std::memset(field, 'x', sizeof field);
        rules::EncodeSound(field, sound);
        for (size_t i = std::strlen(field); i < sizeof field; ++i) EXPECT_EQ(field[i], '\0') << i;
        EXPECT_EQ(rules::DecodeSound(field, 30), sound);
    }
    char none[32];
    std::memset(none, 'x', sizeof none);
    rules::EncodeSound(none, 0);
    EXPECT_EQ(rules::DecodeSound(none, 32), 0);
    for (char c : none) EXPECT_EQ(c, '\0');
    // Unterminated or foreign names read as no sound without reading past the given size.
    const char hostile[9] = {'S', 'N', 'D', '0', '1', '.', 'W', 'A', 'V'};
    EXPECT_EQ(rules::DecodeSound(hostile, 9), 1);
    EXPECT_EQ(rules::DecodeSound(hostile, 8), 0);
    // The case of the letters does not matter, but an extension longer than WAV is rejected.
    char lower[32] = "snd05.wav";
    EXPECT_EQ(rules::DecodeSound(lower, 30), 5);
    char longer[32] = "SND05.WAVE";
    EXPECT_EQ(rules::DecodeSound(longer, 30), 0);
}

// Marks from 1 to 65534 round-trip through two bytes, while 0, -1 and 65535 are stored as FF FF
// and decode as 0. Angles use a single byte: 0 to 223 round-trip, and anything outside that range
// is stored as 0xE0.
TEST(HostRules, Mark3DCodecsAreReversible) {
    for (int mark : {1, 53, 65534}) {
        BYTE field[2];
        rules::EncodeMark3D(field, mark);
        EXPECT_EQ(rules::DecodeMark3D(field), mark);
    }
    for (int none : {0, -1, 65535}) {
        BYTE field[2] = {0, 0};
        rules::EncodeMark3D(field, none);
        EXPECT_EQ(field[0], 0xFF);
        EXPECT_EQ(field[1], 0xFF);
        EXPECT_EQ(rules::DecodeMark3D(field), 0);
    }
    for (int angle : {0, 7, 63, 223}) {
        BYTE field[2] = {0, 0x5A};
        rules::EncodeMark3DAngle(field, angle);
        EXPECT_EQ(field[1], 0x5A);  // one byte only: the next byte belongs to another field
        EXPECT_EQ(rules::DecodeMark3DAngle(field), angle);
    }
    for (int outside : {224, 255, -1}) {
        BYTE field[1];
        rules::EncodeMark3DAngle(field, outside);
        EXPECT_EQ(field[0], 0xE0);
        EXPECT_EQ(rules::DecodeMark3DAngle(field), 0);
    }
    // The writers' "no 3D mark" bytes.
    for (BYTE none : {0xE0, 0xFF}) EXPECT_EQ(rules::DecodeMark3DAngle(&none), 0);
}
