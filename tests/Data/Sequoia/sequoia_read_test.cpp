// Importing MioMap CSV files through Sequoia's real entry table.
#include <cstdio>
#include <string>
#include <vector>

#include "sequoia_fixture.h"

namespace sequoia_test {
namespace {

using ReadTest = SequoiaHost;

TEST_F(ReadTest, OneLineGivesOnePointWithEveryColumn) {
    // Cleared so that the first and last calls checked below belong to this import.
    host_.ClearCalls();
    ASSERT_EQ(Import("0,503250000,128000000,\"東京\"\"タワー\"\"\",\"\",1,300,\"\"\r\n"), TRUE);
    ASSERT_EQ(Store().points.size(), 1u);
    const Point& p = Store().points[0];
    EXPECT_EQ(p.Int(Field::Id), 1);
    EXPECT_EQ(p.Int(Field::SaveFlag), 1);
    EXPECT_EQ(TextOf(p, Field::Longitude), "139.791667");
    EXPECT_EQ(TextOf(p, Field::Latitude), "35.555556");
    EXPECT_EQ(TextOf(p, Field::Name), "東京\"タワー\"");
    EXPECT_EQ(TextOf(p, Field::Comment), "");
    EXPECT_EQ(p.Int(Field::Sound), 1);
    EXPECT_EQ(TextOf(p, Field::Distance), "300");
    // The point's time is the imported file's date.
    EXPECT_EQ(p.GetDateTime(), FileDate());
    EXPECT_FALSE(p.Has(Field::Reading));
    EXPECT_FALSE(p.Has(Field::Mark));
    EXPECT_EQ(Store().navi_guid, kGuid);
    // The file time reaches the host before the first point; the identity after the last.
    const auto& calls = host_.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().name, "SetSourceFileTime");
    EXPECT_EQ(calls.back().name, "SetNaviGuid");
}

// Which lines become points: the name and note columns make a point, whatever else the line holds.
TEST_F(ReadTest, LinesAndTheirPoints) {
    struct Case {
        const char* name;
        std::string file;
        BOOL result;
        std::vector<std::string> names;  // of the points made, in order
    };
    // The result is FALSE exactly when no point is made. There is no header skip, and a line makes
    // a point once it reaches a fourth column. An unterminated quote swallows the rest of the file
    // as one name.
    const Case cases[] = {
        {"empty file", "", FALSE, {}},
        {"only empty lines", "\r\n\r\n\n", FALSE, {}},
        {"a short header line", "MioMap,CSV\r\n", FALSE, {}},
        {"fewer than four columns", "0,1,2\r\n0,1,2,\"a\"\r\n", TRUE, {"a"}},
        {"the file has no header: an eight-column one is a point",
         "ID,LON,LAT,NAME,NOTE,ALARM,RADIUS,X\r\n", TRUE, {"NAME"}},
        {"empty name and note still make a point", "0,1,2,,\r\n", TRUE, {""}},
        {"last line without line break", "0,1,2,\"a\",\"\",0,100,\"\"\r\n0,1,2,\"b\",\"\",0,100,\"\"", TRUE,
         {"a", "b"}},
        {"last line ended by a comma", "0,1,2,\"a\",", TRUE, {"a"}},
        {"last line of only the name", "0,1,2,ソ表", TRUE, {"ソ表"}},
        {"LF line ends", "0,1,2,a\n0,1,2,b\n", TRUE, {"a", "b"}},
        {"CR line ends", "0,1,2,a\r0,1,2,b\r", TRUE, {"a", "b"}},
        {"line break inside quotes", "0,1,2,\"a\r\nb\",\"c\"\r\n", TRUE, {"a\r\nb"}},
        {"more than eight columns", "0,1,2,a,b,1,10,\"\",x,y,z\r\n", TRUE, {"a"}},
        {"unterminated quote runs to the end", "0,1,2,\"a,b\r\n0,1,2,c\r\n", TRUE, {"a,b\r\n0,1,2,c\r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host_.ClearCalls();
        EXPECT_EQ(Import(c.file), c.result);
        std::vector<std::string> names;
        for (const Point& p : Store().points) names.push_back(TextOf(p, Field::Name));
        EXPECT_EQ(names, c.names);
        // SetNaviGuid is called once after a successful import and not at all after a failed one.
        EXPECT_EQ(host_.CountCalls("SetNaviGuid"), c.result ? 1 : 0);
        // Ids start at 1 and follow file order.
        for (size_t i = 0; i < Store().points.size(); ++i) EXPECT_EQ(Store().points[i].Int(Field::Id), int(i) + 1);
    }
}

// Numbers that do not read are 0; the alarm is clamped to 0 and 1; a radius of 0 without alarm is 100.
TEST_F(ReadTest, MalformedAndEdgeValues) {
    struct Case {
        const char* line;
        const char* lon;
        const char* lat;
        int sound;
        const char* distance;
    };
    // The radius text is kept as written ("00", "", "7 5"). The one exception is exactly "0" with
    // alarm 0, which becomes 100. An alarm of 5 gives 1, and -3 gives 0.
    const Case cases[] = {
        {"0,x,,n,m,5,0,\"\"", "0.000000", "0.000000", 1, "0"},
        {"0,-503250000,1800,n,m,-3,0,\"\"", "-139.791666", "0.000500", 0, "100"},
        {"0,2,-5,n,m,0,00,\"\"", "0.000001", "-0.000001", 0, "00"},
        {"0,1,2,n,m,abc,,\"\"", "0.000000", "0.000001", 0, ""},
        {"0,1,2,n,m,1,0,\"\"", "0.000000", "0.000001", 1, "0"},
        {"0,1,2,n,m,0,7 5,\"\"", "0.000000", "0.000001", 0, "7 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The store holds only the latest import's points, so each case sees exactly one.
        ASSERT_EQ(Import(std::string(c.line) + "\r\n"), TRUE);
        ASSERT_EQ(Store().points.size(), 1u);
        const Point& p = Store().points[0];
        EXPECT_EQ(TextOf(p, Field::Longitude), c.lon);
        EXPECT_EQ(TextOf(p, Field::Latitude), c.lat);
        EXPECT_EQ(p.Int(Field::Sound), c.sound);
        EXPECT_EQ(TextOf(p, Field::Distance), c.distance);
    }
}

// Many lines of varied lengths across the 1000-byte blocks read as they were written; long fields are cut.
TEST_F(ReadTest, LargeFileAcrossBlocks) {
    std::string file;
    std::vector<std::string> names;
    for (int i = 0; i < 400; ++i) {
        // The i % 37 padding varies the line lengths so the lines meet the 1000-byte edges at
        // different places. Each name holds one doubled quote.
        std::string name = "地点" + std::string(static_cast<size_t>(i % 37), 'x') + "\"\"ソ" + std::to_string(i);
        file += "0," + std::to_string(500000000 + i) + "," + std::to_string(128000000 + i * 3600) + ",\"" + name +
                "\",\"注" + std::to_string(i) + "\"," + std::to_string(i % 2) + "," + std::to_string(i * 10) +
                ",\"\"\r\n";
        std::string stored = name;
        stored.replace(stored.find("\"\""), 2, "\"");
        names.push_back(stored);
    }
    // A 1500-byte name, cut to 1023 when read.
    file += "0,1,2,\"" + std::string(1500, 'L') + "\",\"\"\r\n";
    ASSERT_GT(file.size(), 20000u);
    ASSERT_EQ(Import(file), TRUE);
    ASSERT_EQ(Store().points.size(), 401u);
    for (int i = 0; i < 400; ++i) {
        const Point& p = Store().points[static_cast<size_t>(i)];
        EXPECT_EQ(TextOf(p, Field::Name), names[static_cast<size_t>(i)]);
        EXPECT_EQ(TextOf(p, Field::Comment), "注" + std::to_string(i));
        // Each line adds 3600 arc-milliseconds, which is 0.001 degree. The base 128000000 reads as
        // 35.555556.
        const int m = 35555556 + 1000 * i;  // millionths of a degree
        char lat[32];
        std::snprintf(lat, sizeof lat, "%d.%06d", m / 1000000, m % 1000000);
        EXPECT_EQ(TextOf(p, Field::Latitude), lat);
        EXPECT_EQ(TextOf(p, Field::Distance), i == 0 ? "100" : std::to_string(i * 10));
        EXPECT_EQ(p.Int(Field::Sound), i % 2);
    }
    EXPECT_EQ(TextOf(Store().points[400], Field::Name), std::string(1023, 'L'));
}

// A stop request after a committed point ends the import with success.
TEST_F(ReadTest, StopRequestEndsReading) {
    // The host is asked once after each committed point, and the second answer stops the read. The
    // import still succeeds and the identity is still set.
    host_.StopAfter(2);
    ASSERT_EQ(Import("0,1,2,a\r\n0,1,2,b\r\n0,1,2,c\r\n"), TRUE);
    EXPECT_EQ(Store().points.size(), 2u);
    EXPECT_EQ(host_.CountCalls("IsStopRequested"), 2);
    EXPECT_EQ(Store().navi_guid, kGuid);
}

TEST_F(ReadTest, MissingFileFails) {
    EXPECT_EQ(host_.ImportFile(*plugin_, PathOf("none.csv")), FALSE);
    // Opening fails before the file time is passed to the host.
    EXPECT_EQ(host_.CountCalls("SetSourceFileTime"), 0);
}

}  // namespace
}  // namespace sequoia_test
