// Exporting through the real entry tables: the exact bytes of each dialect's file.
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "glorie_fixture.h"
#include "platform/files.h"

namespace glorie_test {
namespace {

using pinlore::host::DateTime;

// Lines of an expected file: the number of leading tabs and the text; each ends with CR LF.
using Block = std::vector<std::pair<int, std::string>>;

// Takes a by value and appends b to it, so chained + expressions build an expected file piece by
// piece and never change their operands.
Block operator+(Block a, const Block& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Renders a block into the exact bytes compared with the exported file: the tab count as tab
// characters, then the text, then CR LF. For example {2, "<poi>"} becomes "\t\t<poi>\r\n".
std::string Lines(const Block& lines) {
    std::string out;
    for (const auto& [tabs, text] : lines) out += std::string(static_cast<size_t>(tabs), '\t') + text + "\r\n";
    return out;
}

// Builds the format header that may precede a point. A null time leaves the time element out
// entirely, as the Birch and Cedar files expect. A non-null time is placed after the unit line.
Block Format(const char* time) {
    Block b = {{1, "<format>"}, {2, "<datum>tokyo</datum>"}, {2, "<unit>degree</unit>"}};
    if (time) b.push_back({2, std::string("<time>") + time + "</time>"});
    return b + Block{{1, "</format>"}};
}

// Builds the coordinates nested at levels 3 to 5. An empty latitude or longitude renders as a
// self-closing element instead of an empty pair of tags, which is what a point without coordinates
// is expected to produce.
Block Position(const std::string& lat, const std::string& lon) {
    return {{3, "<point>"}, {4, "<pos>"}, {5, lat.empty() ? "<lat/>" : "<lat>" + lat + "</lat>"},
            {5, lon.empty() ? "<lon/>" : "<lon>" + lon + "</lon>"}, {4, "</pos>"}, {3, "</point>"}};
}

// Builds the name block. The reading line appears only when rt is non-empty, so Name("無題") yields
// just the nb line between the name tags.
Block Name(const std::string& nb, const std::string& rt = "") {
    Block b = {{3, "<name>"}, {4, "<nb>" + nb + "</nb>"}};
    if (!rt.empty()) b.push_back({4, "<rt>" + rt + "</rt>"});
    return b + Block{{3, "</name>"}};
}

// Below a media element: the condition with its radius, and a direction when an angle is given.
Block Condition(const char* outmost, const char* dcenter = nullptr) {
    // The inner radius is always 0 and the deviation always 22 in these expectations. Only the
    // outer radius and the direction centre vary between points.
    Block b = {{4, "<activate-condition>"}, {5, "<activate-radius>"}, {6, std::string("<outmost>") + outmost + "</outmost>"},
               {6, "<inmost>0</inmost>"}, {5, "</activate-radius>"}};
    // The direction block is appended after the radius block and before the closing tag.
    if (dcenter)
        b = b + Block{{5, "<activate-direction>"}, {6, std::string("<dcenter>") + dcenter + "</dcenter>"},
                      {6, "<deviation>22</deviation>"}, {5, "</activate-direction>"}};
    return b + Block{{4, "</activate-condition>"}};
}

// Builds the media link expected under an Alder point. The caller passes the file number and outer
// radius as the test expects them. In AlderBytes, sound 3 with distance 301 gives file 18 and
// radius 300, and sound 7 with no distance gives file 16 and radius 100.
Block SonyMedia(int file, const char* outmost) {
    return Block{{3, "<multimedia format=\"XYZ-SOUND\" href=\"file://./XYZ_COMMON/" + std::to_string(file) +
                         "\" repeat=\"1\">"},
                 {4, "<comment>enable:true</comment>"}} +
           Condition(outmost) + Block{{3, "</multimedia>"}};
}

// Builds an image element with an empty href. Its comment carries the mark number, and 0 is
// expected for points whose mark is unset or negative.
Block SonyImage(int mark) {
    return {{3, "<image href=\"\">"}, {4, "<comment>" + std::to_string(mark) + "</comment>"}, {3, "</image>"}};
}

// Every Birch point carries two category lines: a fixed all-zero one, then the vendor line holding
// the given mark string verbatim.
Block KenwoodCategories(const char* mark) {
    return {{2, "<category>00000000</category>"},
            {2, std::string("<category vendor=\"Kenwood.HDD-NAVI\">") + mark + "</category>"}};
}

// Without a direction centre only the open and close lines are expected. With one, the condition
// uses a fixed outer radius of 500 and the given centre.
Block KenwoodMedia(int sound, const char* dcenter) {
    const std::string head = "<optional-media format=\"MSNAVI\" id=\"" + std::to_string(sound) + "\" repeat=\"1\">";
    if (!dcenter) return {{3, head}, {3, "</optional-media>"}};
    return Block{{3, head}} + Condition("500", dcenter) + Block{{3, "</optional-media>"}};
}

// The same DOCTYPE line follows the XML declaration in all three dialects.
const std::string kDoctype = "<!DOCTYPE glorie PUBLIC \"-//GLORIE//GLORIE V1.0//EN\" \"glorie.dtd\">";

// Builds a point whose save flag is 0. Every export test expects such a point to be skipped
// entirely, so its name never appears in any file.
Point Unsaved() {
    Point p;
    p.SetInt(Field::SaveFlag, 0);
    p.SetText(Field::Name, "skipped");
    return p;
}

using WriteTest = GlorieHost;

// Alder writes one format and one gpoi per saved point, with a time on every format. This test
// checks escaping, trimming, full-width replacement and the defaults for absent fields, across
// four points where the second is unsaved.
TEST_F(WriteTest, AlderBytes) {
    Point a;
    a.SetInt(Field::SaveFlag, 1);
    a.SetText(Field::Latitude, "35.658581");
    a.SetText(Field::Longitude, "139.745433");
    // The note drops each backslash-n pair and turns a doubled backslash into one, so c\nd\\ne is
    // written as cd\ne, while < > & become entities.
    a.SetText(Field::Comment, "a<b>&c\\nd\\\\ne");
    // The leading space and trailing tab are trimmed, and the angle brackets are written as their
    // full-width forms instead of entities.
    a.SetText(Field::Name, " 東京<タワー>\t");
    a.SetText(Field::Reading, "ﾄｳｷｮｳ&");
    a.SetText(Field::Tel, "03-3433-5111");
    a.SetText(Field::Address, "東京都港区芝公園4-2-8");
    a.SetText(Field::Zip, "105-0011");
    // Group 26 is written as eight hex digits in the category: 0000001A.
    a.SetInt(Field::Group, 26);
    a.SetInt(Field::Mark, 5);
    a.SetInt(Field::Sound, 3);
    // Distance 301 is expected to appear as outer radius 300 in the media condition.
    a.SetText(Field::Distance, "301");
    a.SetDateTime({2012, 3, 4, 5, 6, 7});
    Point b;
    // The surrounding whitespace is trimmed, so the written latitude is 35.1.
    b.SetText(Field::Latitude, " 35.1\t");
    b.SetText(Field::Longitude, "139.2");
    // A negative group and mark are expected as category 00000000 and image comment 0, the same as
    // for unset values.
    b.SetInt(Field::Group, -5);
    b.SetInt(Field::Mark, -1);
    Point c;
    c.SetInt(Field::Sound, 7);
    c.SetText(Field::Zip, "1");
    // The Unsaved() point in second place produces no bytes at all; the third gpoi in the
    // expectation belongs to b.
    Store().points = {a, Unsaved(), b, c};

    auto alder = Load("Alder");
    ASSERT_TRUE(alder);
    const std::string out = PathOf("out.xml");
    // ExportFile returns 1 for a written file and 0 for a failed export, as the failure tests
    // below check.
    ASSERT_EQ(host_.ExportFile(*alder, out), 1);
    const std::string expected = Lines(
        Block{{0, "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>"},
              {0, kDoctype},
              {0, "<glorie version=\"1.0\" model=\"Sony corporation:XYZ:v4.00\">"}} +
        Format("2012-03-04T05:06:07+09:00") + Block{{1, "<gpoi>"}, {2, "<poi>"}} +
        Position("35.658581", "139.745433") + Block{{3, "<note>a&lt;b&gt;&amp;cd\\ne</note>"}} +
        Name("東京＜タワー＞", "ﾄｳｷｮｳ＆") +
        Block{{3, "<contact href=\"tel:03-3433-5111\"/>"},
              {2, "</poi>"},
              {2, "<address>"},
              {3, "<address-text>東京都港区芝公園4-2-8</address-text>"},
              {3, "<zip>105-0011</zip>"},
              {2, "</address>"},
              {2, "<category vendor=\"SONY-XYZ\">0000001A</category>"},
              {2, "<linkfile>"}} +
        SonyImage(5) + SonyMedia(18, "300") + Block{{2, "</linkfile>"}, {1, "</gpoi>"}} +
        // Nothing but the coordinates: every optional element is left out.
        Format("0-00-00T00:00:00+09:00") + Block{{1, "<gpoi>"}, {2, "<poi>"}} + Position("35.1", "139.2") +
        Name("無題") +
        Block{{2, "</poi>"}, {2, "<category vendor=\"SONY-XYZ\">00000000</category>"}, {2, "<linkfile>"}} +
        SonyImage(0) + Block{{2, "</linkfile>"}, {1, "</gpoi>"}} +
        Format("0-00-00T00:00:00+09:00") + Block{{1, "<gpoi>"}, {2, "<poi>"}} + Position("", "") + Name("無題") +
        Block{{2, "</poi>"},
              {2, "<address>"},
              {3, "<zip>1</zip>"},
              {2, "</address>"},
              {2, "<category vendor=\"SONY-XYZ\">00000000</category>"},
              {2, "<linkfile>"}} +
        SonyImage(0) + SonyMedia(16, "100") + Block{{2, "</linkfile>"}, {1, "</gpoi>"}, {0, "</glorie>"}});
    EXPECT_EQ(ReadFile(out), expected);
}

// In Birch the format header has no time and appears once, before the first point. Each point gets
// an index line and two category lines, and the comment and address are never written.
TEST_F(WriteTest, BirchBytes) {
    Point a;
    a.SetText(Field::Latitude, "35.5");
    a.SetText(Field::Longitude, "139.25");
    a.SetText(Field::Name, "ソ<>");
    a.SetText(Field::Reading, "ｿ");
    a.SetText(Field::Tel, "03");
    a.SetText(Field::Comment, "not written");
    a.SetText(Field::Address, "not written");
    a.SetInt(Field::Mark, 9);
    a.SetInt(Field::Sound, 3);
    a.SetInt(Field::Direction, 1);
    a.SetText(Field::DirectionAngle, "45");
    Point b;
    b.SetText(Field::Latitude, "-33.9");
    b.SetText(Field::Longitude, "151.2");
    b.SetInt(Field::Mark, 255);
    b.SetInt(Field::Sound, 2);
    Point c;
    c.SetInt(Field::Direction, 1);  // sound 0: the fragment
    Point d;
    d.SetInt(Field::Sound, 4);
    d.SetInt(Field::Direction, 1);  // no angle: 0
    Store().points = {a, b, c, d};

    auto birch = Load("Birch");
    ASSERT_TRUE(birch);
    const std::string out = PathOf("out.xml");
    ASSERT_EQ(host_.ExportFile(*birch, out), 1);
    // The coordinates are inserted after a literal plus sign, so -33.9 is expected as +-33.9 in
    // the index line.
    auto gpoiHead = [](const char* lat, const char* lon) {
        return Block{{1, "<gpoi>"},
                     {2, std::string("<index pos=\"+") + lat + " +" + lon + " 00000000 fix tokyo\"/>"},
                     {2, "<poi>"}} +
               Position(lat, lon);
    };
    const std::string expected = Lines(
        Block{{0, "<?xml version=\"1.0\" encoding=\"Shift_JIS\" ?>"},
              {0, kDoctype},
              {0, "<glorie version=\"1.0\" model=\"Kenwood Corporation:HDD-NAVI\">"}} +
        Format(nullptr) + gpoiHead("35.5", "139.25") + Name("ソ＜＞", "ｿ") +
        Block{{3, "<contact href=\"tel:03\"/>"}, {2, "</poi>"}} + KenwoodCategories("0000310a") +
        Block{{2, "<linkfile>"}} + KenwoodMedia(3, "45") + Block{{2, "</linkfile>"}, {1, "</gpoi>"}} +
        gpoiHead("-33.9", "151.2") + Name("無題") + Block{{2, "</poi>"}} + KenwoodCategories("000031100") +
        Block{{2, "<linkfile>"}} + KenwoodMedia(2, nullptr) + Block{{2, "</linkfile>"}, {1, "</gpoi>"}} +
        // Direction on, sound 0: the fragment.
        gpoiHead("", "") + Name("無題") + Block{{2, "</poi>"}} + KenwoodCategories("00003101") +
        Block{{2, "<linkfile>"}} + KenwoodMedia(0, nullptr) + Block{{2, "</linkfile>"}, {1, "</gpoi>"}} +
        // Direction on without an angle: 0.
        gpoiHead("", "") + Name("無題") + Block{{2, "</poi>"}} + KenwoodCategories("00003101") +
        Block{{2, "<linkfile>"}} + KenwoodMedia(4, "0") + Block{{2, "</linkfile>"}, {1, "</gpoi>"}, {0, "</glorie>"}});
    EXPECT_EQ(ReadFile(out), expected);
}

// The format is written only before the point at index first, and only when that point is itself
// exported. Starting a range at 1 still writes it, but a list that leaves out index first does
// not.
TEST_F(WriteTest, BirchFormatOnlyBeforeThePointAtTheFirstIndex) {
    Point p;
    p.SetText(Field::Name, "n");
    Store().points = {p, p, p};
    auto birch = Load("Birch");
    ASSERT_TRUE(birch);
    struct Case {
        const char* what;
        int first, end;
        std::vector<int> list;
        bool useList;
        int formats;
    } cases[] = {
        {"range from 0", 0, 3, {}, false, 1},
        {"range from 1", 1, 3, {}, false, 1},
        {"list without the first index", 0, 3, {1, 2}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = PathOf("out.xml");
        // A null list exports the range [first, end). Otherwise the list chooses the indices and
        // first still marks where the format belongs.
        ASSERT_EQ(host_.ExportFile(*birch, out, c.first, c.end, c.useList ? &c.list : nullptr), 1);
        const std::string text = ReadFile(out);
        size_t count = 0;
        // Counts occurrences by restarting each search one character past the previous hit.
        for (size_t at = text.find("<format>"); at != std::string::npos; at = text.find("<format>", at + 1)) ++count;
        EXPECT_EQ(count, static_cast<size_t>(c.formats));
        if (c.formats) {
            // When the format is present it must come before the first gpoi, not after.
            EXPECT_LT(text.find("<format>"), text.find("<gpoi>"));
        }
    }
    // The first point not exported: no format at all.
    Store().points.Set(0, Unsaved());
    ASSERT_EQ(host_.ExportFile(*birch, PathOf("out.xml")), 1);
    EXPECT_EQ(ReadFile(PathOf("out.xml")).find("<format>"), std::string::npos);
}

// Cedar writes no time, no categories and no linkfile. The note, name, access and contacts come
// before the position, and opening hours and address follow the closing poi tag.
TEST_F(WriteTest, CedarBytes) {
    Point a;
    a.SetText(Field::Latitude, "35");
    a.SetText(Field::Longitude, "139");
    a.SetText(Field::Comment, "m<");
    a.SetText(Field::Name, "名<");
    a.SetText(Field::Reading, "not written");
    a.SetText(Field::Access, "徒歩&");
    a.SetText(Field::Tel, "03");
    // The ampersand and double quotes inside the href attribute are expected as &amp; and &quot;.
    a.SetText(Field::HomePage, "http://x.jp/?a=1&b=\"2\"");
    a.SetText(Field::BusinessHours, "9-5");
    a.SetText(Field::Address, "東京都");
    a.SetText(Field::Zip, "1");
    a.SetInt(Field::Sound, 3);
    a.SetInt(Field::Mark, 3);
    a.SetDateTime({2012, 3, 4, 5, 6, 7});
    Point b;
    b.SetText(Field::Name, "b");
    b.SetText(Field::HomePage, "http://y.jp/");
    Store().points = {a, b};

    auto cedar = Load("Cedar");
    ASSERT_TRUE(cedar);
    const std::string out = PathOf("out.xml");
    ASSERT_EQ(host_.ExportFile(*cedar, out), 1);
    const std::string expected = Lines(
        Block{{0, "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>"},
              {0, kDoctype},
              {0, "<glorie version=\"1.0\" model=\"zenrin:its-moNaviPC:v4.3\">"}} +
        Format(nullptr) + Block{{1, "<gpoi>"}, {2, "<poi>"}, {3, "<note>m&lt;</note>"}} + Name("名＜") +
        Block{{3, "<access>"},
              {4, "<note>徒歩&amp;</note>"},
              {3, "</access>"},
              {3, "<contact href=\"tel:03\"/>"},
              {3, "<contact href=\"http://x.jp/?a=1&amp;b=&quot;2&quot;\"/>"}} +
        Position("35", "139") +
        Block{{2, "</poi>"},
              {2, "<available-time>"},
              {3, "<time-text>9-5</time-text>"},
              {2, "</available-time>"},
              {2, "<address>"},
              {3, "<address-text>東京都</address-text>"},
              {3, "<zip>1</zip>"},
              {2, "</address>"},
              {1, "</gpoi>"}} +
        Format(nullptr) + Block{{1, "<gpoi>"}, {2, "<poi>"}} + Name("b") +
        Block{{3, "<contact href=\"http://y.jp/\"/>"}} + Position("", "") +
        Block{{2, "</poi>"}, {1, "</gpoi>"}, {0, "</glorie>"}});
    EXPECT_EQ(ReadFile(out), expected);
}

// Files of several megabytes: points of every size, one larger than the writer's buffer, come out as each
// point written alone would; the date fields as printf writes them, negative ones included.
TEST_F(WriteTest, LargeFilesAndAFailedWriteInTheMiddle) {
    // The comment lengths k*7919 % 20000 spread over 0 to 19999 characters, so points of very
    // different sizes are written.
    std::vector<Point> points;
    for (int k = 0; k < 400; ++k) {
        Point p;
        p.SetInt(Field::SaveFlag, 1);
        p.SetText(Field::Name, "点" + std::to_string(k));
        p.SetText(Field::Comment, std::string(static_cast<size_t>(k * 7919 % 20000), 'm') + "<&>");
        p.SetInt(Field::Sound, k % 8);
        // The date fields are deliberately out of range. For k = 0 the year is -5, the month -1,
        // the day 0 and the minute 100, and printf's %02d writes these as -1, 00 and 100.
        p.SetDateTime({k - 5, k % 13 - 1, -k, k % 25, 100 + k, k % 61});
        points.push_back(p);
    }
    // 3 << 19 is 1,572,864 bytes, a single point larger than the writer's buffer.
    points[200].SetText(Field::Comment, std::string(size_t{3} << 19, 'b'));  // 1.5 MiB
    Store().points = points;
    auto alder = Load("Alder");
    ASSERT_TRUE(alder);

    const std::string one = PathOf("one.xml");
    // The range 0 to 0 exports nothing, giving the bare header and closing line. The header length
    // is the file size minus the closing line.
    ASSERT_EQ(host_.ExportFile(*alder, one, 0, 0, nullptr), 1);
    const std::string empty = ReadFile(one);
    const size_t header = empty.size() - std::string("</glorie>\r\n").size();
    std::string expected = empty.substr(0, header);
    for (int k = 0; k < static_cast<int>(points.size()); ++k) {
        ASSERT_EQ(host_.ExportFile(*alder, one, k, k + 1, nullptr), 1);
        const std::string file = ReadFile(one);
        // A single point's body is whatever lies between the empty file's header and its closing
        // line. Its size is the file size minus the empty file's size.
        const std::string body = file.substr(header, file.size() - empty.size());
        const DateTime t = *points[static_cast<size_t>(k)].GetDateTime();
        char time[96];
        std::snprintf(time, sizeof time, "<time>%d-%02d-%02dT%02d:%02d:%02d+09:00</time>", t.year, t.month, t.day,
                      t.hour, t.minute, t.second);
        ASSERT_NE(body.find(time), std::string::npos) << k;
        expected += body;
    }
    expected += empty.substr(header);
    // 4 << 20 is 4 MiB, so the whole export really spans several buffers.
    ASSERT_GT(expected.size(), size_t{4} << 20);

    const std::string out = PathOf("out.xml");
    ASSERT_EQ(host_.ExportFile(*alder, out), 1);
    EXPECT_EQ(ReadFile(out), expected);

    // A file may grow to 2.5 MiB: the first buffer goes out, a later write fails. SIGXFSZ is ignored so
    // the failure reaches the writer as an error.
    {
        // 5 << 19 is 2,621,440 bytes, 2.5 MiB, which is smaller than the expected file.
        deliverable_test::FileSizeLimit limit(rlim_t{5} << 19);
        EXPECT_EQ(host_.ExportFile(*alder, out), 0);
    }
    EXPECT_EQ(ReadFile(out), expected);  // the failed export leaves the old file whole
}

// An export that selects nothing still writes the dialect's declaration, DOCTYPE, opening tag and
// closing tag. Every failure path returns 0 for each dialect.
TEST_F(WriteTest, EmptySelectionsFailuresAndImportOnly) {
    struct Header {
        const char* dialect;
        std::string expected;
    } headers[] = {
        {"Alder", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n" + kDoctype +
                      "\r\n<glorie version=\"1.0\" model=\"Sony corporation:XYZ:v4.00\">\r\n</glorie>\r\n"},
        {"Birch", "<?xml version=\"1.0\" encoding=\"Shift_JIS\" ?>\r\n" + kDoctype +
                      "\r\n<glorie version=\"1.0\" model=\"Kenwood Corporation:HDD-NAVI\">\r\n</glorie>\r\n"},
        {"Cedar", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n" + kDoctype +
                      "\r\n<glorie version=\"1.0\" model=\"zenrin:its-moNaviPC:v4.3\">\r\n</glorie>\r\n"},
    };
    Store().points = {Unsaved(), Unsaved()};
    for (const Header& h : headers) {
        SCOPED_TRACE(h.dialect);
        auto plugin = Load(h.dialect);
        ASSERT_TRUE(plugin);
        const std::string out = PathOf(std::string(h.dialect) + ".xml");
        // An end before first is an empty range, so only the header and closing line are written.
        ASSERT_EQ(host_.ExportFile(*plugin, out, 2, 1, nullptr), 1);  // empty range
        EXPECT_EQ(ReadFile(out), h.expected);
        // Both points are unsaved, so a full export also yields only the header.
        ASSERT_EQ(host_.ExportFile(*plugin, out), 1);  // every point unsaved
        EXPECT_EQ(ReadFile(out), h.expected);

        // An unwritable path, and a device that takes no byte: 0, and no exception reaches the host.
        EXPECT_EQ(host_.ExportFile(*plugin, PathOf("missing/out.xml")), 0);
        // FullDevice() returns empty where no such device is available, and that check is then
        // skipped.
        if (!FullDevice().empty()) {
            EXPECT_EQ(host_.ExportFile(*plugin, FullDevice()), 0);
        }
        // The last data may fail only as the file is closed: that too is a failed export.
        platform::FileFailNextClose(ERROR_DISK_FULL);
        EXPECT_EQ(host_.ExportFile(*plugin, out), 0);
        // The forced close failure affects only the next export: the one after it succeeds again.
        EXPECT_EQ(host_.ExportFile(*plugin, out), 1);
    }
    auto ginkgo = Load("Ginkgo");
    ASSERT_TRUE(ginkgo);
    // Ginkgo refuses to export and must not create the file.
    EXPECT_EQ(host_.ExportFile(*ginkgo, PathOf("ginkgo.xml")), 0);
    EXPECT_FALSE(std::filesystem::exists(PathOf("ginkgo.xml")));
}

}  // namespace
}  // namespace glorie_test
