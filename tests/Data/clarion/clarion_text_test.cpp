// The JIS and byte text codecs of the Clarion records: every write stays inside its field, whatever the text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <clarion/plugin_clarion_pnt.h>

namespace {

std::string Field(const BYTE* f, size_t n) { return std::string(reinterpret_cast<const char*>(f), n); }

struct Codecs : ::testing::Test {
    clarion::CPluginClarionPnt plugin{clarion::kPnt550};
    BYTE field[48] = {};
    static constexpr BYTE kGuard = 0xAA;
    void SetUp() override { std::memset(field, 0, sizeof field); }
};

TEST_F(Codecs, JisTextIsTwoBytesACharacterInsideItsWidth) {
    struct Case {
        const char* text;
        int width;
        std::string want;  // the field's first width bytes
    } cases[] = {
        {"Aあ", 40, std::string("\xFF\x41\x24\x22", 4)},
        {"ソ\\ｱ", 40, std::string("\x25\x3D\xFF\x5C\xFF\xB1", 6)},  // trail 0x5C, a backslash, half-width kana
        // No JIS code: an IBM extension and a user-defined character become 〓, and the text goes on.
        {"\xFB\xFC\xF0\x40" "A", 40, std::string("\x22\x2E\x22\x2E\xFF\x41", 6)},
        // Twenty characters into a field of 38 bytes: the twentieth is left out.
        {"ああああああああああああああああああああ", 38, std::string(19 * 2, '\0')},
        // An odd width leaves its last byte alone.
        {"AB", 3, std::string("\xFF\x41", 2)},
        // A lead byte at the end of the text is a character of its own.
        {"\x83", 40, std::string("\xFF\x83", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::memset(field, 0, sizeof field);
        field[c.width] = kGuard;
        plugin.TextToJis(field, c.width, c.text);
        EXPECT_EQ(field[c.width], kGuard);
        if (c.want == std::string(38, '\0')) {
            for (int i = 0; i < 38; i += 2) EXPECT_EQ(Field(field + i, 2), "\x24\x22") << i;
        } else {
            EXPECT_EQ(Field(field, c.want.size()), c.want);
            for (int i = static_cast<int>(c.want.size()); i < c.width; ++i) EXPECT_EQ(field[i], 0) << i;
        }
    }
}

TEST_F(Codecs, JisTextReadsBackAndSkipsUnitsOutsideJis) {
    const BYTE units[] = {0x25, 0x3D, 0x7F, 0x21, 0x21, 0x7F, 0x00, 0x41, 0xFF, 0x5C, 0x22, 0x2E, 0xFF};
    // 7F 21 and 21 7F are no JIS X 0208 codes; 00 41 ends the text.
    EXPECT_STREQ(plugin.TextFromJis(units, 13), "ソ");
    EXPECT_STREQ(plugin.TextFromJis(units + 8, 5), "\\〓");  // the odd last byte is no unit
    const BYTE nulChar[] = {0xFF, 0x41, 0xFF, 0x00, 0xFF, 0x42};
    EXPECT_STREQ(plugin.TextFromJis(nulChar, 6), "A");
    EXPECT_STREQ(plugin.TextFromJis(units, 0), "");
}

TEST_F(Codecs, ByteTextKeepsWholeCharactersInsideItsWidth) {
    field[8] = kGuard;
    plugin.TextToBytes(field, 8, "ABCDEFGソ");  // the double-byte character would cross the width
    EXPECT_EQ(Field(field, 9), std::string("ABCDEFG\0\xAA", 9));
    plugin.TextToBytes(field, 8, "ソースABCDEF");
    EXPECT_EQ(Field(field, 9), std::string("\x83\x5C\x81\x5B\x83\x58" "AB\xAA", 9));
    EXPECT_STREQ(plugin.TextFromBytes(field, 8), "ソースAB");
    const BYTE withNul[] = {'a', 'b', 0, 'c'};
    EXPECT_STREQ(plugin.TextFromBytes(withNul, 4), "ab");
}

}  // namespace
