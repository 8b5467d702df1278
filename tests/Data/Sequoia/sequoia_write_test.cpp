// Exporting MioMap CSV files through Sequoia's real entry table, and reading them back.
#include <filesystem>
#include <string>
#include <vector>

#include "sequoia_fixture.h"

namespace sequoia_test {
namespace {

using WriteTest = SequoiaHost;

Point MakePoint(const std::string& name, const std::string& note, const std::string& lat, const std::string& lon,
                int sound, const std::string& distance) {
    Point p;
    p.SetText(Field::Name, name);
    p.SetText(Field::Comment, note);
    p.SetText(Field::Latitude, lat);
    p.SetText(Field::Longitude, lon);
    p.SetInt(Field::Sound, sound);
    p.SetText(Field::Distance, distance);
    return p;
}

TEST_F(WriteTest, ExactBytes) {
    Store().points = {
        MakePoint("ソ表\"ー\"", "一行目\\n二行目, \"注\"", "35.555556", "139.791667", 3, "155"),
        MakePoint("", "", "-0.5", "0.0000001", 0, "-15"),
    };
    Point bare;  // nothing set: preset sound 0, empty texts
    Store().points.push_back(bare);
    EXPECT_EQ(Export(),
              "0,503250001,128000002,\"ソ表\"\"ー\"\"\",\"一行目\\n二行目, \"\"注\"\"\",1,150,\"\"\r\n"
              "0,00000000,-1800000,\"無題\",\"\",0,100,\"\"\r\n"
              "0,00000000,00000000,\"無題\",\"\",0,0,\"\"\r\n");
}

// Each column's rule, one host value at a time.
TEST_F(WriteTest, ColumnRules) {
    struct Case {
        const char* what;
        Point point;
        std::string line;
    };
    const Case cases[] = {
        {"name trimmed, LF and TAB removed", MakePoint("  a\tb\nc \r\n", "x", "1", "2", 0, "10"),
         "0,07200000,03600000,\"abc\",\"x\",0,10,\"\"\r\n"},
        {"white space only becomes the untitled name", MakePoint(" \t ", "", "0", "0", 1, "9"),
         "0,00000000,00000000,\"無題\",\"\",1,0,\"\"\r\n"},
        {"note keeps spaces and CR, loses TAB and LF", MakePoint("n", " a\tb\r\nc ", "0", "0", 0, "0"),
         "0,00000000,00000000,\"n\",\" ab\rc \",0,0,\"\"\r\n"},
        {"number texts are cleaned before reading", MakePoint("n", "", " 35.5\\n", "1 39\t.25\n", 0, " 2 05\\n"),
         "0,501300000,127800000,\"n\",\"\",0,200,\"\"\r\n"},
        {"a negative radius becomes 100, one above -10 is 0", MakePoint("n", "", "0", "0", 0, "-5"),
         "0,00000000,00000000,\"n\",\"\",0,0,\"\"\r\n"},
        {"large radius", MakePoint("n", "", "0", "0", -1, "123456"),
         "0,00000000,00000000,\"n\",\"\",1,123450,\"\"\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Store().points = {c.point};
        EXPECT_EQ(Export(), c.line);
    }
}

// The host cuts the raw texts to 50 and 200 characters; quotes are doubled after the cut, so a quote at the cut
// stays whole and the columns stay in place.
TEST_F(WriteTest, LimitsComeBeforeDoubling) {
    const std::string name49(49, 'a');
    const std::string note(199, 'b');
    Store().points = {MakePoint(name49 + "\"cc", note + "\"ソ", "0", "0", 1, "20"),
                      MakePoint(std::string(60, 'x'), "表" + std::string(250, 'y'), "0", "0", 0, "0")};
    const std::string bytes = Export();
    EXPECT_EQ(bytes, "0,00000000,00000000,\"" + name49 + "\"\"\",\"" + note + "\"\"\",1,20,\"\"\r\n" +
                         "0,00000000,00000000,\"" + std::string(50, 'x') + "\",\"表" + std::string(199, 'y') +
                         "\",0,0,\"\"\r\n");
    // What was written reads back with every column in place.
    ASSERT_EQ(Import(bytes), TRUE);
    ASSERT_EQ(Store().points.size(), 2u);
    EXPECT_EQ(TextOf(Store().points[0], Field::Name), name49 + "\"");
    EXPECT_EQ(TextOf(Store().points[0], Field::Comment), note + "\"");
    EXPECT_EQ(Store().points[0].Int(Field::Sound), 1);
    EXPECT_EQ(TextOf(Store().points[0], Field::Distance), "20");
}

TEST_F(WriteTest, SavedPointsOnlyInTheHostsOrder) {
    for (int i = 0; i < 4; ++i) {
        Point p = MakePoint("p" + std::to_string(i), "", "0", "0", 0, "10");
        p.SetInt(Field::SaveFlag, i == 2 ? 0 : 1);
        Store().points.push_back(p);
    }
    const std::string path = PathOf("sel.csv");
    const std::vector<int> order = {3, 2, 0};
    ASSERT_EQ(host_.ExportFile(*plugin_, path, 0, 100, &order), TRUE);
    EXPECT_EQ(ReadFile(path), "0,00000000,00000000,\"p3\",\"\",0,10,\"\"\r\n0,00000000,00000000,\"p0\",\"\",0,10,\"\"\r\n");
    ASSERT_EQ(host_.ExportFile(*plugin_, path, 1, 3, nullptr), TRUE);
    EXPECT_EQ(ReadFile(path), "0,00000000,00000000,\"p1\",\"\",0,10,\"\"\r\n");
    // No point to write: an empty file, and success.
    ASSERT_EQ(host_.ExportFile(*plugin_, path, 2, 3, nullptr), TRUE);
    EXPECT_EQ(ReadFile(path), "");
}

// A file that cannot be created, or whose writes fail (a full device), is a failed export.
TEST_F(WriteTest, FailuresAnswerZero) {
    Store().points = {MakePoint("n", "", "0", "0", 0, "0")};
    EXPECT_EQ(host_.ExportFile(*plugin_, PathOf("no/such/dir.csv")), FALSE);
    if (FullDevice().empty()) GTEST_SKIP() << "no device node can be made here";
    EXPECT_EQ(host_.ExportFile(*plugin_, FullDevice()), FALSE);  // the one flush at the end fails
    for (int i = 0; i < 200; ++i) Store().points.push_back(MakePoint(std::string(40, 'x'), std::string(150, 'y'), "0", "0", 0, "0"));
    EXPECT_EQ(host_.ExportFile(*plugin_, FullDevice()), FALSE);  // the first full buffer fails
}

// Every field the format carries survives a write and a read.
TEST_F(WriteTest, RoundTrip) {
    std::vector<Point> points = {
        MakePoint("東京タワー", "展望台\\n 150m", "35.658581", "139.745433", 1, "200"),
        MakePoint("ソ表\"ー\",\\", "a,b\r\"c\"", "33.856784", "151.215297", 0, "10"),
        MakePoint("x", "", "0.000001", "179.999999", 1, "0"),
        MakePoint("ｶﾅ", std::string(200, 'z'), "90.000000", "180.000000", 0, "1230"),
    };
    Store().points = points;
    const std::string bytes = Export();
    ASSERT_EQ(Import(bytes), TRUE);
    ASSERT_EQ(Store().points.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(i);
        const Point& a = points[i];
        const Point& b = Store().points[i];
        for (Field f : {Field::Name, Field::Comment, Field::Latitude, Field::Longitude, Field::Distance})
            EXPECT_EQ(TextOf(b, f), TextOf(a, f)) << static_cast<int>(f);
        EXPECT_EQ(b.Int(Field::Sound), a.Int(Field::Sound));
    }
    // And writing what was read gives the same bytes.
    EXPECT_EQ(Export(), bytes);
}

}  // namespace
}  // namespace sequoia_test
