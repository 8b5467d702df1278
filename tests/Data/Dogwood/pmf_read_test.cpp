// Reading PMF files: hand-built record lines imported through Dogwood.so, and damaged lines and files.
#include <climits>
#include <functional>
#include <map>

#include "dogwood_fixture.h"

namespace dogwood_test {
namespace {

// A complete record of 27 fields; the overrides replace fields by their number (1-based), "<cut>" ends the line
// before that field.
std::string Record(const std::map<int, std::string>& overrides = {}) {
    // f[0] is a placeholder so that field numbers index f directly; field 25, 2D, is the checksum
    // of the two coordinate codes.
    std::vector<std::string> f = {"",         "05",       "00",    "00",   "13945304", "03530153",
                                  "0800",     "0800",     "0800",  "0800", "005A",     "01",
                                  "04",       "地点",     "01",    "05",   "0300",     "ご注意ください",
                                  "東京都港区芝公園",     "memo1", "",     "ちてん",   "20240102030405",
                                  "01",       "03-1234-5678",      "2D",   "FFFF",     "00"};
    std::string line;
    for (int i = 1; i <= 27; ++i) {
        auto it = overrides.find(i);
        // A cut at field i leaves i - 1 fields, so {26, "<cut>"} gives a record of 25 fields.
        if (it != overrides.end() && it->second == "<cut>") break;
        if (i > 1) line += '\t';
        line += '#';
        // Every field gets a single leading '#', and an override replaces only the text after it.
        line += it != overrides.end() ? it->second : f[static_cast<size_t>(i)];
    }
    return line + "\r\n";
}

using DogwoodRead = DogwoodHost;

// Field 14 "01" sets the direction and field 15 "05" gives the angle 45; the leading 東京都 of the
// address yields both prefecture and area, and the 14-digit date becomes the point's time.
TEST_F(DogwoodRead, ACompleteRecordReachesEveryField) {
    ASSERT_TRUE(Import(std::string(kHeader) + Record()));
    ASSERT_EQ(Points().size(), 1u);
    const Point& p = Points()[0];
    // Points are numbered from 1 in file order.
    EXPECT_EQ(IntOf(p, Field::Id), 1);
    EXPECT_EQ(IntOf(p, Field::SaveFlag), 1);
    EXPECT_EQ(IntOf(p, Field::Mark), 5);
    EXPECT_EQ(TextOf(p, Field::Longitude), "139.758444");  // 139° 45' 30.4"
    EXPECT_EQ(TextOf(p, Field::Latitude), "35.504250");    // 35° 30' 15.3"
    EXPECT_EQ(IntOf(p, Field::Sound), 1);
    EXPECT_EQ(TextOf(p, Field::Name), "地点");
    EXPECT_EQ(IntOf(p, Field::Direction), 1);
    EXPECT_EQ(TextOf(p, Field::DirectionAngle), "45");
    EXPECT_EQ(TextOf(p, Field::Distance), "300");
    EXPECT_EQ(TextOf(p, Field::Address), "東京都港区芝公園");
    EXPECT_EQ(TextOf(p, Field::Prefecture), "東京都");
    EXPECT_EQ(TextOf(p, Field::Area), "関東");
    EXPECT_EQ(TextOf(p, Field::Comment), "memo1");
    EXPECT_EQ(TextOf(p, Field::Reading), "ちてん");
    EXPECT_EQ(p.GetDateTime(), (DateTime{2024, 1, 2, 3, 4, 5}));
    EXPECT_EQ(IntOf(p, Field::NameDecoration), 1);
    EXPECT_EQ(TextOf(p, Field::Tel), "03-1234-5678");
    // A successful import records the plug-in's GUID in the host's store.
    EXPECT_EQ(host_.Store().navi_guid, kGuid);
    EXPECT_EQ(host_.CountCalls("SetPointDateTime"), 1);
}

// One record per case, each rule of the reader on its own.
TEST_F(DogwoodRead, FieldRules) {
    // Each case's import leaves only its own point, as the size check after every import shows.
    struct Case {
        const char* what;
        std::map<int, std::string> fields;
        std::function<void(const Point&)> check;
    };
    // Mark 31 takes field 26 as an extension: 31 with 0008 is 32 + 8 = 40, while an upper-case
    // FFFF or a missing field 26 keeps 31 and a lower-case ffff counts as 0xFFFF. Sound codes are
    // upper-cased before lookup; FFFF means none, unknown codes fall to 1, and field 11 "00"
    // switches any sound off. Decoration codes outside 0 to 3 read as 3.
    const Case cases[] = {
        // Names pass unchanged, trail bytes 5C and 5B included (ソ = 83 5C, ー = 81 5B, 表 = 95 5C).
        {"name", {{13, "ソース表ー"}}, [](const Point& p) { EXPECT_EQ(TextOf(p, Field::Name), "ソース表ー"); }},
        {"mark 31 with extension", {{1, "31"}, {26, "0008"}}, [](const Point& p) { EXPECT_EQ(IntOf(p, Field::Mark), 40); }},
        {"mark 31, extension FFFF", {{1, "31"}, {26, "FFFF"}}, [](const Point& p) { EXPECT_EQ(IntOf(p, Field::Mark), 31); }},
        {"mark 31, lower-case ffff is a number", {{1, "31"}, {26, "ffff"}},
         [](const Point& p) { EXPECT_EQ(IntOf(p, Field::Mark), 0xFFFF + 32); }},
        {"mark 31, 25 fields", {{1, "31"}, {26, "<cut>"}}, [](const Point& p) { EXPECT_EQ(IntOf(p, Field::Mark), 31); }},
        {"mark 30 ignores the extension", {{1, "30"}, {26, "0008"}},
         [](const Point& p) { EXPECT_EQ(IntOf(p, Field::Mark), 30); }},
        {"extension beyond an int saturates", {{1, "31"}, {26, "FFFFFFFFFFFF"}},
         [](const Point& p) { EXPECT_EQ(IntOf(p, Field::Mark), INT_MAX); }},
        {"sound code upper-cased", {{10, "00c1"}}, [](const Point& p) { EXPECT_EQ(IntOf(p, Field::Sound), 2); }},
        {"sound FFFF", {{10, "FFFF"}}, [](const Point& p) { EXPECT_EQ(IntOf(p, Field::Sound), 0); }},
        {"sound last row", {{10, "00C4"}}, [](const Point& p) { EXPECT_EQ(IntOf(p, Field::Sound), 64); }},
        {"sound unknown code", {{10, "1234"}}, [](const Point& p) { EXPECT_EQ(IntOf(p, Field::Sound), 1); }},
        {"sound switched off", {{10, "01CC"}, {11, "00"}}, [](const Point& p) { EXPECT_EQ(IntOf(p, Field::Sound), 0); }},
        {"no direction", {{14, "00"}, {15, "03"}},
         [](const Point& p) {
             // Field 14 "00" removes the direction, but field 15 still sets the angle, 315 for
             // code 03.
             EXPECT_FALSE(p.Has(Field::Direction));
             EXPECT_EQ(TextOf(p, Field::DirectionAngle), "315");
         }},
        {"direction code 08", {{15, "08"}}, [](const Point& p) { EXPECT_FALSE(p.Has(Field::DirectionAngle)); }},
        {"direction code -1", {{15, "-1"}}, [](const Point& p) { EXPECT_FALSE(p.Has(Field::DirectionAngle)); }},
        {"distance", {{16, "0050"}}, [](const Point& p) { EXPECT_EQ(TextOf(p, Field::Distance), "50"); }},
        {"address without prefecture", {{18, "港区芝公園"}},
         [](const Point& p) {
             // Without a leading prefecture, neither prefecture nor area is set.
             EXPECT_EQ(TextOf(p, Field::Address), "港区芝公園");
             EXPECT_FALSE(p.Has(Field::Prefecture));
             EXPECT_FALSE(p.Has(Field::Area));
         }},
        {"memo 2 joins with a line break", {{19, "first"}, {20, "second"}},
         [](const Point& p) { EXPECT_EQ(TextOf(p, Field::Comment), "first\\nsecond"); }},
        // A backslash-n in the file is text; a trail byte 5C before an n is no backslash.
        {"memo backslash-n", {{19, "a\\nb"}, {20, "表n\\n"}},
         [](const Point& p) { EXPECT_EQ(TextOf(p, Field::Comment), "a\\\\nb\\n表n\\\\n"); }},
        {"decoration 3", {{23, "03"}}, [](const Point& p) { EXPECT_EQ(IntOf(p, Field::NameDecoration), 3); }},
        {"decoration 4", {{23, "04"}}, [](const Point& p) { EXPECT_EQ(IntOf(p, Field::NameDecoration), 3); }},
        {"decoration -1", {{23, "-1"}}, [](const Point& p) { EXPECT_EQ(IntOf(p, Field::NameDecoration), 3); }},
        {"decoration 0", {{23, "00"}}, [](const Point& p) { EXPECT_EQ(IntOf(p, Field::NameDecoration), 0); }},
        {"date without range check", {{22, "20241399256199"}},
         [](const Point& p) { EXPECT_EQ(p.GetDateTime(), (DateTime{2024, 13, 99, 25, 61, 99})); }},
        {"seconds digits 600", {{5, "03530600"}}, [](const Point& p) { EXPECT_EQ(TextOf(p, Field::Latitude), "35.516667"); }},
        {"one '#' removed", {{13, "#name"}}, [](const Point& p) { EXPECT_EQ(TextOf(p, Field::Name), "#name"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Import(Record(c.fields)));
        ASSERT_EQ(Points().size(), 1u);
        c.check(Points()[0]);
    }
}

TEST_F(DogwoodRead, EveryDirectionCode) {
    // Code n gives 180 + 45n degrees modulo 360, so code 4 is 0 and code 7 is 135.
    const char* angles[8] = {"180", "225", "270", "315", "0", "45", "90", "135"};
    std::string file;
    // One record per code, "00" to "07", all imported in file order.
    for (int code = 0; code < 8; ++code) file += Record({{15, "0" + std::to_string(code)}});
    ASSERT_TRUE(Import(file));
    ASSERT_EQ(Points().size(), 8u);
    for (int code = 0; code < 8; ++code) EXPECT_EQ(TextOf(Points()[static_cast<size_t>(code)], Field::DirectionAngle), angles[code]);
}

// Damaged lines and files: what the import answers and which points it leaves.
TEST_F(DogwoodRead, DamagedFiles) {
    // The literal holds a NUL mid-line; sizeof - 1 drops only the terminator, so the std::string
    // keeps the NUL.
    static const char kNulLine[] = "#05\t#00\t#00\t#1\0" "2\r\n";
    struct Case {
        const char* what;
        std::string bytes;
        BOOL result;
        size_t points;
    };
    // Only lines starting with '#' count as records; LF-only ends and an unterminated last line
    // are read, a wrong checksum is accepted, and of these cases only the empty file fails.
    const Case cases[] = {
        {"empty file", "", FALSE, 0},
        {"header only", kHeader, TRUE, 0},
        {"header without line end", "登録ポイント", TRUE, 0},
        {"one empty line", "\r\n", TRUE, 0},
        {"record as first line", Record(), TRUE, 1},
        {"LF line ends, last line unterminated", "x\n#01\t#00\n#02", TRUE, 2},
        {"lines not starting with '#' skipped", "x\r\n\r\n #01\r\n;#02\r\n#03\r\n", TRUE, 1},
        {"wrong checksum is not checked", Record({{25, "00"}}), TRUE, 1},
        {"NUL inside a line", std::string(kNulLine, sizeof kNulLine - 1), TRUE, 1},
        {"a line of 100 000 bytes", "#" + std::string(100000, 'A') + "\r\n", TRUE, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Import(c.bytes), c.result);
        EXPECT_EQ(Points().size(), c.points);
        // The GUID is stored exactly when the import succeeds.
        EXPECT_EQ(host_.Store().navi_guid, c.result ? kGuid : "");
    }
}

// A record of a few fields: the rest read as empty texts.
TEST_F(DogwoodRead, MissingFieldsReadAsEmpty) {
    // Only two fields are given: mark 7 and field 2.
    ASSERT_TRUE(Import("#07\t#00\r\n"));
    ASSERT_EQ(Points().size(), 1u);
    const Point& p = Points()[0];
    EXPECT_EQ(IntOf(p, Field::Mark), 7);
    EXPECT_EQ(TextOf(p, Field::Longitude), "0.000000");
    EXPECT_EQ(TextOf(p, Field::Latitude), "0.000000");
    EXPECT_EQ(IntOf(p, Field::Sound), 1);  // no code, and field 11 is not "00"
    EXPECT_EQ(TextOf(p, Field::Name), "");
    EXPECT_FALSE(p.Has(Field::Direction));
    EXPECT_EQ(TextOf(p, Field::DirectionAngle), "180");  // an empty code reads as 0
    EXPECT_EQ(TextOf(p, Field::Distance), "0");
    EXPECT_EQ(TextOf(p, Field::Comment), "");
    EXPECT_EQ(IntOf(p, Field::NameDecoration), 0);
    // With no date field, the point takes the file's date.
    EXPECT_EQ(p.GetDateTime(), FileDate());
}

// A non-numeric mark, coordinate or distance reads as 0; a date of 13 or 15 characters is refused
// as if it were absent.
TEST_F(DogwoodRead, BadNumbersReadAsZeroAndBadDatesAsTheFileTime) {
    ASSERT_TRUE(Import(Record({{1, "x"}, {4, "east"}, {5, "-"}, {16, "far"}, {22, "2024010203040"}}) +
                       Record({{22, "202401020304050"}})));
    ASSERT_EQ(Points().size(), 2u);
    const Point& p = Points()[0];
    EXPECT_EQ(IntOf(p, Field::Mark), 0);
    EXPECT_EQ(TextOf(p, Field::Longitude), "0.000000");
    EXPECT_EQ(TextOf(p, Field::Latitude), "0.000000");
    EXPECT_EQ(TextOf(p, Field::Distance), "0");
    EXPECT_EQ(p.GetDateTime(), FileDate());  // 13 characters
    EXPECT_EQ(Points()[1].GetDateTime(), FileDate());  // 15 characters
    // The second point's id counts on from the first.
    EXPECT_EQ(IntOf(Points()[1], Field::Id), 2);
}

TEST_F(DogwoodRead, StopRequestEndsTheImportWithSuccess) {
    // The host asks to stop after two points; the import still answers TRUE, keeps those two and
    // stores the GUID.
    host_.StopAfter(2);
    ASSERT_TRUE(Import(Record() + Record() + Record()));
    EXPECT_EQ(Points().size(), 2u);
    EXPECT_EQ(host_.Store().navi_guid, kGuid);
}

TEST_F(DogwoodRead, MissingFileFails) {
    // An absent file fails and leaves the GUID unset.
    EXPECT_FALSE(host_.ImportFile(*plugin_, PathOf("absent.pmf")));
    EXPECT_TRUE(host_.Store().navi_guid.empty());
}

}  // namespace
}  // namespace dogwood_test
