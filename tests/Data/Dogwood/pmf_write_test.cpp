// Writing PMF files through Dogwood.so: exact bytes, each field's rule, and the round trip back through the reader.
#include <filesystem>
#include <functional>

#include "dogwood_fixture.h"

namespace dogwood_test {
namespace {

using DogwoodWrite = DogwoodHost;

// Sets every field the writer reads, and the expected strings below follow from these values.
// Longitude 139.758444 is 139° 45.50664′, which is 139° 45′ 30.4″ and is written #13945304.
// Latitude 35.504250 is 35° 30′ 15.3″, written #03530153.
Point FullPoint() {
    Point p;
    p.SetInt(Field::SaveFlag, 1);
    p.SetInt(Field::Mark, 5);
    p.SetText(Field::Name, "ソース");
    p.SetText(Field::Longitude, "139.758444");
    p.SetText(Field::Latitude, "35.504250");
    p.SetInt(Field::Sound, 1);
    p.SetInt(Field::Direction, 1);
    p.SetText(Field::DirectionAngle, "45");
    p.SetText(Field::Distance, "300");
    p.SetText(Field::Address, "東京都港区芝公園");
    // A backslash and an n, not a newline: the writer breaks here between memo 1 (field 19) and
    // memo 2 (field 20).
    p.SetText(Field::Comment, "memo1\\nmemo2");
    // A reading in hiragana is written in katakana, as #チテン.
    p.SetText(Field::Reading, "ちてん");
    p.SetDateTime({2024, 1, 2, 3, 4, 5});
    p.SetInt(Field::NameDecoration, 1);
    p.SetText(Field::Tel, "03-1234-5678");
    return p;
}

// Only the save flag is set, so every other field takes the writer's fallback: name 無題 with length
// #02, zero coordinates, #FFFF/#00/empty for the sound fields, and a date of eleven zeros (the
// year is not padded).
Point BarePoint() {
    Point p;
    p.SetInt(Field::SaveFlag, 1);
    return p;
}

// Writes into the plugin's Save subkey under the host's root. The plugin sees the value only once
// the test calls T().LoadSettings().
void WriteDword(pinlore::host::Host& host, const char* name, DWORD value) {
    const std::string key = host.RegistryRoot() + "\\Option\\DataPlugin\\" + kGuid + "\\Save";
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &h, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value), ERROR_SUCCESS);
    RegCloseKey(h);
}

TEST_F(DogwoodWrite, ExactBytesUnderTheDefaults) {
    // Mark 40 writes #31 in field 1 and 40 − 32 = 8 as #0008 in field 26, while mark 5 writes #05
    // and #FFFF there.
    Point marked = FullPoint();
    marked.SetInt(Field::Mark, 40);
    Points() = {FullPoint(), BarePoint(), marked};
    // The header line comes first, then one CRLF-ended record per saved point in list order, each
    // with 27 tab-separated fields that all start with '#'.
    EXPECT_EQ(Export(),
              "登録ポイント\r\n"
              "#05\t#00\t#00\t#13945304\t#03530153\t#0800\t#0800\t#0800\t#0800\t#005A\t#01\t#03\t#ソース\t#01\t#05\t"
              "#0300\t#ご注意ください\t#東京都港区芝公園\t#memo1\t#memo2\t#チテン\t#20240102030405\t#01\t"
              "#03-1234-5678\t#2D\t#FFFF\t#00\r\n"
              "#00\t#00\t#00\t#00000000\t#00000000\t#0800\t#0800\t#0800\t#0800\t#FFFF\t#00\t#02\t#無題\t#00\t#04\t"
              "#0000\t#\t#\t#\t#\t#\t#00000000000\t#00\t#\t#00\t#FFFF\t#00\r\n"
              "#31\t#00\t#00\t#13945304\t#03530153\t#0800\t#0800\t#0800\t#0800\t#005A\t#01\t#03\t#ソース\t#01\t#05\t"
              "#0300\t#ご注意ください\t#東京都港区芝公園\t#memo1\t#memo2\t#チテン\t#20240102030405\t#01\t"
              "#03-1234-5678\t#2D\t#0008\t#00\r\n");
}

// The 19 options as the registry gives them, read again by the writer at each export.
TEST_F(DogwoodWrite, ExactBytesUnderChangedSettings) {
    // Unit 1 counts bytes and unit 0 characters. A 3-byte name keeps only ソ, and a 3-character
    // address keeps 東京都. Memo 1 keeps 3 characters, "mem". Its rest, "o1", goes ahead of "memo2",
    // and 4 bytes of that give "o1me". CheckSumAuto 0 writes CheckSumValue as #07. Enable26After 0
    // drops fields 26 and 27 below mark 32, and Fixed27Value comes out in hex as #123.
    const std::pair<const char*, DWORD> values[] = {
        {"Fixed6Value", 0x1},         {"Fixed7Value", 0xABCD},      {"Fixed8Value", 0},
        {"Fixed9Value", 0xFFFF},      {"Fixed26Value", 0x12},       {"Fixed27Value", 0x123},
        {"CharPointNameUnit", 1},     {"CharPointNameValue", 3},    {"CharAddressUnit", 0},
        {"CharAddressValue", 3},      {"CharComment1Unit", 0},      {"CharComment1Value", 3},
        {"CharComment2Unit", 1},      {"CharComment2Value", 4},     {"CharVoiceWordValue", 4},
        {"CharTelValue", 5},          {"CheckSumAuto", 0},          {"CheckSumValue", 7},
        {"Enable26After", 0},
    };
    for (const auto& [name, value] : values) WriteDword(host_, name, value);
    // Registry writes alone do not reach this export; the settings are reloaded here.
    T().LoadSettings();
    Point marked = FullPoint();
    marked.SetInt(Field::Mark, 40);
    Points() = {FullPoint(), marked};
    // Fields 6–9 are the Fixed6–9 values as four hex digits, so 0x1 is written #0001.
    EXPECT_EQ(Export(),
              "登録ポイント\r\n"
              "#05\t#00\t#00\t#13945304\t#03530153\t#0001\t#ABCD\t#0000\t#FFFF\t#005A\t#01\t#01\t#ソ\t#01\t#05\t"
              "#0300\t#ご注意ください\t#東京都\t#mem\t#o1me\t#チテ\t#20240102030405\t#01\t#03-12\t#07\r\n"
              "#31\t#00\t#00\t#13945304\t#03530153\t#0001\t#ABCD\t#0000\t#FFFF\t#005A\t#01\t#01\t#ソ\t#01\t#05\t"
              "#0300\t#ご注意ください\t#東京都\t#mem\t#o1me\t#チテ\t#20240102030405\t#01\t#03-12\t#07\t#0008\t#123\r\n");
}

// One field of one written point per case, under the defaults.
TEST_F(DogwoodWrite, FieldRules) {
    struct Case {
        const char* what;
        std::function<void(Point&)> set;
        size_t field;  // 1-based
        std::string expected;
    };
    // Factories that capture the field and value by copy, so each case's setter owns its data
    // after the loop that built it is gone.
    auto text = [](Field f, std::string v) { return [f, v](Point& p) { p.SetText(f, v); }; };
    auto number = [](Field f, int v) { return [f, v](Point& p) { p.SetInt(f, v); }; };
    // Angles fall in 45° sectors centred on the multiples of 45: 23–67 → #05, 68–112 → #06,
    // 158–202 → #00, and 338 wraps round to 22 → #04. Distance drops to a step: below 50 → #0000,
    // 50–99 → #0050, then whole hundreds up to #0500. Marks 32–95 write mark − 32 in hex (95 →
    // #003F). Sounds 65 and −1 take sound 1's code or name.
    const Case cases[] = {
        {"mark 31", number(Field::Mark, 31), 26, "#FFFF"},
        {"mark 95", number(Field::Mark, 95), 26, "#003F"},
        {"mark 96 is 31 without extension", number(Field::Mark, 96), 1, "#31"},
        {"mark 96 takes Fixed26Value", number(Field::Mark, 96), 26, "#FFFF"},
        {"mark -1", number(Field::Mark, -1), 1, "#-1"},
        {"sound 0 code", number(Field::Sound, 0), 10, "#FFFF"},
        {"sound 0 switch", number(Field::Sound, 0), 11, "#00"},
        {"sound 0 name", number(Field::Sound, 0), 17, "#"},
        {"sound 37", number(Field::Sound, 37), 10, "#01CC"},
        {"sound 64", number(Field::Sound, 64), 17, "#マンボ"},
        {"sound 65", number(Field::Sound, 65), 10, "#005A"},
        {"sound -1", number(Field::Sound, -1), 17, "#ご注意ください"},
        {"sound -1 switch", number(Field::Sound, -1), 11, "#01"},
        {"angle 22", text(Field::DirectionAngle, "22"), 15, "#04"},
        {"angle 23", text(Field::DirectionAngle, "23"), 15, "#05"},
        {"angle 67", text(Field::DirectionAngle, "67"), 15, "#05"},
        {"angle 68", text(Field::DirectionAngle, "68"), 15, "#06"},
        {"angle 157", text(Field::DirectionAngle, "157"), 15, "#07"},
        {"angle 158", text(Field::DirectionAngle, "158"), 15, "#00"},
        {"angle 202", text(Field::DirectionAngle, "202"), 15, "#00"},
        {"angle 203", text(Field::DirectionAngle, "203"), 15, "#01"},
        {"angle 248", text(Field::DirectionAngle, "248"), 15, "#02"},
        {"angle 293", text(Field::DirectionAngle, "293"), 15, "#03"},
        {"angle 337", text(Field::DirectionAngle, "337"), 15, "#03"},
        {"angle 338", text(Field::DirectionAngle, "338"), 15, "#04"},
        {"angle with blanks", text(Field::DirectionAngle, " 9\\n0\t"), 15, "#06"},
        {"direction on", number(Field::Direction, 7), 14, "#01"},
        {"distance 49", text(Field::Distance, "49"), 16, "#0000"},
        {"distance 50", text(Field::Distance, "50"), 16, "#0050"},
        {"distance 99", text(Field::Distance, "99"), 16, "#0050"},
        {"distance 100", text(Field::Distance, "100"), 16, "#0100"},
        {"distance 299", text(Field::Distance, "299"), 16, "#0200"},
        {"distance 499", text(Field::Distance, "499"), 16, "#0400"},
        {"distance 500", text(Field::Distance, "500"), 16, "#0500"},
        {"distance 9999", text(Field::Distance, "9999"), 16, "#0500"},
        {"coordinate with blanks", text(Field::Latitude, " 35.50\\n4250\n"), 5, "#03530153"},
        {"tenths do not carry", text(Field::Latitude, "35.516656"), 5, "#03530600"},
        {"checksum of all eight bits", text(Field::Latitude, "10.000000"), 25, "#E4"},  // 218 + 10
        {"name trimmed, LF and TAB removed", text(Field::Name, "  a\tb\nc  "), 13, "#abc"},
        {"name of blanks", text(Field::Name, "   "), 13, "#無題"},
        {"name limited to 20 characters", text(Field::Name, std::string(10, 'x') + "ソソソソソソソソソソソ"), 13,
         "#" + std::string(10, 'x') + "ソソソソソソソソソソ"},
        {"name length", text(Field::Name, "ソース表"), 12, "#04"},
        {"address trimmed", text(Field::Address, " 東京\t都 "), 18, "#東京都"},
        {"voice word", text(Field::Reading, "ｿｰｽ"), 21, "#ソース"},
        // Telephone: full-width digits and signs become ASCII, a full-width space an ASCII one.
        {"tel full width", text(Field::Tel, "０３－１２３４ー５６７８"), 24, "#03-1234-5678"},
        {"tel full-width space", text(Field::Tel, "03　1234"), 24, "#03 1234"},
        {"tel loses LF and backslash-n", text(Field::Tel, "\\n03-1234\n"), 24, "#03-1234"},
        {"tel limited to 13 bytes", text(Field::Tel, "0120-1234-56789"), 24, "#0120-1234-567"},
        {"tel rejected", text(Field::Tel, "call me"), 24, "#"},
        {"date", [](Point& p) { p.SetDateTime({987, 12, 31, 23, 59, 58}); }, 22, "#9871231235958"},
        {"decoration", number(Field::NameDecoration, 12), 23, "#12"},
    };
    // Each case starts from FullPoint and changes one thing. Checking all 27 fields' count stops a
    // rule from silently shifting the others.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Point p = FullPoint();
        c.set(p);
        Points() = {p};
        const auto records = Records(Export());
        ASSERT_EQ(records.size(), 1u);
        const auto fields = Fields(records[0]);
        ASSERT_EQ(fields.size(), 27u);
        // The field numbers are 1-based, hence the − 1.
        EXPECT_EQ(fields[c.field - 1], c.expected);
    }
}

// The comment split into memo 1 and memo 2 (fields 19 and 20), under the limits given.
TEST_F(DogwoodWrite, MemoSplit) {
    struct Case {
        const char* what;
        const char* comment;
        // A memo1Unit of 1 cuts memo 1 by bytes, and 0 by characters.
        DWORD memo1Limit, memo1Unit, memo2Limit;
        const char* memo1;
        const char* memo2;
    };
    // The first \n or \N breaks, and later breaks are dropped. A doubled backslash before n or N
    // is kept and written before n. A 5C trail byte, as in 表, followed by n is no break. At 5
    // bytes, ソース表示 keeps ソー (4 bytes, since ス would make 6) and moves ス表示 to memo 2. The part cut
    // off memo 1 is trimmed and goes ahead of memo 2's own text.
    const Case cases[] = {
        {"no break", "one line", 20, 0, 20, "#one line", "#"},
        {"three lines", "first\\nsecond\\nthird", 20, 0, 20, "#first", "#secondthird"},
        {"upper-case break", "first\\Nsecond", 20, 0, 20, "#first", "#second"},
        {"\\n before \\N: the first one breaks", "one\\ntwo\\Nthree", 20, 0, 20, "#one", "#twothree"},
        {"\\N before \\n: the first one breaks", "one\\Ntwo\\nthree", 20, 0, 20, "#one", "#twothree"},
        {"escaped backslash-n stays", "a\\\\nb\\nc\\\\Nd", 20, 0, 20, "#a\\\\nb", "#c\\\\nd"},
        {"trail byte 5C before n is no break", "表n表N\\n次", 20, 0, 20, "#表n表N", "#次"},
        {"memo 1 limit 0: all to memo 2", "first\\nsecond", 0, 0, 20, "#", "#firstsecond"},
        {"cut-off end goes to memo 2", "abcdef  ghi\\nxyz", 6, 0, 20, "#abcdef", "#ghixyz"},
        {"cut by bytes at whole characters", "ソース表示", 5, 1, 20, "#ソー", "#ス表示"},
        {"memo 2 limited", "a\\n0123456789012345678901234", 20, 0, 20, "#a", "#01234567890123456789"},
        {"memo 2 limit 0", "a\\nb", 20, 0, 0, "#a", "#"},
        {"blanks trimmed", "  a  \\n  b  ", 20, 0, 20, "#a", "#b"},
        {"TAB and LF removed", "a\tb\nc", 20, 0, 20, "#abc", "#"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Registry values outlive an iteration, so all three limits are written again each time
        // before reloading.
        WriteDword(host_, "CharComment1Value", c.memo1Limit);
        WriteDword(host_, "CharComment1Unit", c.memo1Unit);
        WriteDword(host_, "CharComment2Value", c.memo2Limit);
        T().LoadSettings();
        Point p = FullPoint();
        p.SetText(Field::Comment, c.comment);
        Points() = {p};
        const auto records = Records(Export());
        ASSERT_EQ(records.size(), 1u);
        const auto fields = Fields(records[0]);
        ASSERT_EQ(fields.size(), 27u);
        // Indices 18 and 19 are fields 19 and 20.
        EXPECT_EQ(fields[18], c.memo1);
        EXPECT_EQ(fields[19], c.memo2);
    }
}

// A zero name limit still writes #N with length #01. Zero limits for address (field 18) and
// reading (field 21) leave them empty.
TEST_F(DogwoodWrite, NameLimitZeroWritesN) {
    WriteDword(host_, "CharPointNameValue", 0);
    WriteDword(host_, "CharAddressValue", 0);
    WriteDword(host_, "CharVoiceWordValue", 0);
    T().LoadSettings();
    Points() = {FullPoint()};
    const auto fields = Fields(Records(Export()).at(0));
    EXPECT_EQ(fields[11], "#01");
    EXPECT_EQ(fields[12], "#N");
    EXPECT_EQ(fields[17], "#");
    EXPECT_EQ(fields[20], "#");
}

TEST_F(DogwoodWrite, NothingWrittenLeavesAnEmptyFile) {
    Point unsaved = FullPoint();
    unsaved.SetInt(Field::SaveFlag, 0);
    Points() = {unsaved, unsaved};
    // With no saved point, not even the header line is written.
    EXPECT_EQ(Export(), "");
    Points() = {FullPoint()};
    // With a single point, the arguments 1, 1 pick no saved point, so again the file is empty.
    ASSERT_TRUE(host_.ExportFile(*plugin_, PathOf("range.pmf"), 1, 1, nullptr));
    EXPECT_EQ(ReadFile(PathOf("range.pmf")), "");
    // Index lists pick the points, skipping the unsaved.
    Point second = FullPoint();
    second.SetInt(Field::Mark, 9);
    Points() = {FullPoint(), unsaved, second};
    // Indices are 0-based. Index 2 is the mark-9 point, and index 1 is the unsaved one, which is
    // skipped, so only #09 is written.
    const std::vector<int> list = {2, 1};
    ASSERT_TRUE(host_.ExportFile(*plugin_, PathOf("list.pmf"), 0, 3, &list));
    const auto records = Records(ReadFile(PathOf("list.pmf")));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Fields(records[0])[0], "#09");
}

// Failed opens and writes answer 0; nothing is thrown into the host.
TEST_F(DogwoodWrite, WriteFailuresAnswerZero) {
    Points() = {FullPoint()};
    // The folder does not exist, so the open fails.
    EXPECT_FALSE(host_.ExportFile(*plugin_, PathOf("no/such/folder/out.pmf")));
    // FullDevice() is empty where no full device is at hand, and those checks are then skipped.
    if (!FullDevice().empty()) {
        EXPECT_FALSE(host_.ExportFile(*plugin_, FullDevice()));  // the final flush fails: no space
        // Two hundred records outgrow the buffer, so a write before the final flush already fails.
        std::vector<Point> many(200, FullPoint());
        Points() = many;
        EXPECT_FALSE(host_.ExportFile(*plugin_, FullDevice()));  // a write while the buffer fills
    }
}

// Everything the format carries comes back: marks 0-95, all 65 sounds, the eight directions, the distance steps.
TEST_F(DogwoodWrite, RoundTrip) {
    // Taken by i % 8, these cover one angle in each of the eight sectors, and distances cover each
    // step.
    const char* angles[8] = {"180", "225", "270", "315", "0", "45", "90", "135"};
    const char* distances[7] = {"0", "50", "100", "200", "300", "400", "500"};
    std::vector<Point> points;
    // i runs through marks 0–95, and i % 65 runs through sounds 0–64.
    for (int i = 0; i < 96; ++i) {
        Point p;
        p.SetInt(Field::SaveFlag, 1);
        p.SetInt(Field::Id, i + 1);
        p.SetInt(Field::Mark, i);
        p.SetText(Field::Name, "地点ソ" + std::to_string(i));
        p.SetText(Field::Reading, "チテン");
        p.SetText(Field::Longitude, "139.758444");
        p.SetText(Field::Latitude, i % 2 ? "35.504250" : "43.066667");
        p.SetInt(Field::Sound, i % 65);
        p.SetInt(Field::Direction, i % 2);
        p.SetText(Field::DirectionAngle, angles[i % 8]);
        p.SetText(Field::Distance, distances[i % 7]);
        p.SetText(Field::Address, i % 3 ? "東京都港区" : "港区");
        // A \n comment goes out split into memo 1 and memo 2 and comes back as the same text.
        p.SetText(Field::Comment, i % 4 ? "上の行\\n下の行" : "一行");
        p.SetDateTime({2000 + i, 1 + i % 12, 1 + i % 28, i % 24, i % 60, (i * 7) % 60});
        p.SetInt(Field::NameDecoration, i % 4);
        p.SetText(Field::Tel, "011-" + std::to_string(100 + i));
        points.push_back(p);
    }
    Points() = points;
    const std::string path = PathOf("trip.pmf");
    ASSERT_TRUE(host_.ExportFile(*plugin_, path));
    // The import replaces Points(), so the vectors below compare the written and the read points
    // index by index.
    ASSERT_TRUE(host_.ImportFile(*plugin_, path));
    ASSERT_EQ(Points().size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(i);
        const Point& a = points[i];
        const Point& b = Points()[i];
        for (Field f : {Field::Id, Field::Mark, Field::Sound, Field::NameDecoration})
            EXPECT_EQ(IntOf(b, f), IntOf(a, f)) << pinlore::host::Info(f).name;
        for (Field f : {Field::Name, Field::Reading, Field::Longitude, Field::Latitude, Field::DirectionAngle,
                        Field::Distance, Field::Address, Field::Comment, Field::Tel})
            EXPECT_EQ(TextOf(b, f), TextOf(a, f)) << pinlore::host::Info(f).name;
        // Direction 0 comes back unset rather than as 0, so only its presence is compared.
        EXPECT_EQ(b.Has(Field::Direction), IntOf(a, Field::Direction) != 0);
        EXPECT_EQ(b.GetDateTime(), a.GetDateTime());
        EXPECT_EQ(b.Has(Field::Prefecture), i % 3 != 0);
    }
}

}  // namespace
}  // namespace dogwood_test
