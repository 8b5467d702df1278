// The binary host document through the real module and the stand-in host: documents built here byte by byte
// from the layout, round trips, and short or corrupted files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/point_io.h"
#include "platform/files.h"

namespace {

using pinlore::host::DateTime;
using pinlore::host::Field;
using pinlore::host::Host;
using pinlore::host::Plugin;
using pinlore::host::Point;

const char kAlderGuid[] = "BEA22920-DAFF-4836-8C34-10BE26655897";

// ---- Documents written from the layout, without the plug-in's own writer ----

std::string Le16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
std::string Le32(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    return std::string{char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
}

// A logical body, recording where each record ends so tests can cut it anywhere.
struct Body {
    std::string bytes;
    std::vector<size_t> ends;

    Body& Raw(const std::string& b) { bytes += b; return *this; }
    Body& Tag(uint16_t tag) { return Add(Le16(tag)); }
    Body& Int(uint16_t tag, int32_t v) { return Add(Le16(tag) + Le32(v)); }
    Body& Text(uint16_t tag, const std::string& t) { return Add(Le16(tag) + Le32(int32_t(t.size())) + t); }
    Body& Add(const std::string& record) {
        bytes += record;
        ends.push_back(bytes.size());
        return *this;
    }
};

std::string Header(uint16_t version = 1, const char* name = "PinloreMapmaker") {
    std::string h(64, '\0');
    h.replace(0, 15, name, 15);
    h[16] = char(version & 0xFF);
    h[17] = char(version >> 8);
    h[32] = h[33] = 1;
    return h;
}

// Reversed, then its even bytes followed by its odd bytes.
std::string Store(const std::string& logical) {
    std::string reversed(logical.rbegin(), logical.rend()), even, odd;
    for (size_t i = 0; i < reversed.size(); ++i) (i % 2 ? odd : even) += reversed[i];
    return even + odd;
}

class PlrBinaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        host_.SetCallLogging(true);
        std::string error;
        plugin_ = Plugin::Load(PLR_MODULE_PATH, &error);
        ASSERT_TRUE(plugin_) << error;
        ASSERT_TRUE(plugin_->Initialize(host_.Table()));
        char dir[] = "/tmp/plr_binary_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
    }
    void TearDown() override {
        plugin_.reset();
        for (const std::string& f : files_) std::remove(f.c_str());
        rmdir(dir_.c_str());
    }

    std::string PathOf(const std::string& name) {
        files_.push_back(dir_ + "/" + name);
        return files_.back();
    }
    std::string WriteFile(const std::string& name, const std::string& bytes) {
        std::string path = PathOf(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    BOOL Import(const std::string& bytes) { return host_.ImportFile(*plugin_, WriteFile("in.plr", bytes)); }
    pinlore::host::PointList& Points() { return host_.Store().points; }
    // Position of the first logged call of an entry, or -1.
    int FirstCall(const std::string& name) {
        for (size_t i = 0; i < host_.Calls().size(); ++i)
            if (host_.Calls()[i].name == name) return int(i);
        return -1;
    }

    Host host_;
    std::unique_ptr<Plugin> plugin_;
    std::string dir_;
    std::vector<std::string> files_;
};

TEST_F(PlrBinaryTest, HandBuiltDocumentImports) {
    const std::string soft = "ソフト";  // 83 5C: a trail byte that is a backslash
    ASSERT_EQ(soft[1], '\x5C');
    const std::string memo = "一行目\\n二行目";  // the host's own line-break convention
    Body body;
    body.Raw(std::string(3, '\0'))
        .Text(257, "S0")
        .Tag(258)
        .Int(259, 7)
        .Int(260, 2)
        .Text(290, "key")
        .Int(261, 4)
        .Int(262, 5)
        .Text(263, soft)
        .Text(282, memo)
        .Int(272, -3)
        .Int(289, 0)
        .Text(274, "35.681236")
        .Text(275, "139.767125")
        .Text(277, "2024/3/9")
        .Tag(999)
        .Text(278, "7:05:00")
        .Tag(258)
        .Text(263, std::string("B\0ignored", 9))
        .Text(277, "2024/01/02")  // a date without a time sets nothing
        .Text(264, "");
    ASSERT_TRUE(Import(Header() + Store(body.bytes)));

    EXPECT_EQ(host_.Store().navi_guid, kAlderGuid);
    ASSERT_TRUE(host_.Store().source_time.has_value());
    ASSERT_EQ(Points().size(), 2u);
    const Point& p = Points()[0];
    EXPECT_EQ(p.Int(Field::Id), 7);
    EXPECT_EQ(p.Int(Field::SaveFlag), 1);
    EXPECT_EQ(p.Text(Field::FileKey), "");  // the stored key is never handed on
    EXPECT_EQ(p.Int(Field::Group), 4);
    EXPECT_EQ(p.Int(Field::Mark), 5);  // this host numbers marks as files do
    EXPECT_EQ(p.Text(Field::Name), soft);
    EXPECT_EQ(p.Text(Field::Comment), memo);
    EXPECT_EQ(p.Int(Field::Direction), 1);
    EXPECT_EQ(p.Int(Field::TollRoad), 0);
    EXPECT_EQ(p.Text(Field::Latitude), "35.681236");
    EXPECT_EQ(p.Text(Field::Longitude), "139.767125");
    EXPECT_EQ(p.GetDateTime(), (DateTime{2024, 3, 9, 7, 5, 0}));
    const Point& q = Points()[1];
    EXPECT_EQ(q.Text(Field::Name), "B");
    EXPECT_EQ(q.Text(Field::Reading), "");
    EXPECT_FALSE(q.Has(Field::DateTime));
    EXPECT_FALSE(q.Has(Field::Id));

    // The S0 mark goes through the host's conversion, file to host; the time and identity precede every point.
    int convert = FirstCall("ConvertMarkNumber");
    ASSERT_GE(convert, 0);
    EXPECT_EQ(host_.Calls()[convert].args, "&out, 1");
    EXPECT_EQ(host_.CountCalls("ConvertMarkNumber"), 1);
    EXPECT_LT(FirstCall("SetSourceFileTime"), FirstCall("SetNaviGuid"));
    EXPECT_LT(FirstCall("SetNaviGuid"), FirstCall("SetPointId"));
}

// The source time is the file's modification time in local time, to the second.
TEST_F(PlrBinaryTest, SourceTimeIsTheFilesLocalModificationTime) {
    Body body;
    body.Text(257, "X").Tag(258).Text(263, "a");
    const std::string path = WriteFile("timed.plr", Header() + Store(body.bytes));
    const struct timeval times[2] = {{1710000000, 0}, {1709999999, 750000}};  // 2024-03-09 15:59:59.75 UTC
    ASSERT_EQ(utimes(path.c_str(), times), 0);
    const char* oldTz = getenv("TZ");
    const std::string savedTz = oldTz ? oldTz : "";
    setenv("TZ", "JST-9", 1);
    tzset();
    const BOOL result = host_.ImportFile(*plugin_, path);
    if (oldTz) setenv("TZ", savedTz.c_str(), 1); else unsetenv("TZ");
    tzset();
    ASSERT_TRUE(result);
    ASSERT_TRUE(host_.Store().source_time.has_value());
    const SYSTEMTIME& t = *host_.Store().source_time;
    EXPECT_EQ((std::vector<int>{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds}),
              (std::vector<int>{2024, 3, 10, 0, 59, 59, 0}));
}

TEST_F(PlrBinaryTest, LegacyNavigationCodes) {
    const struct {
        const char* stored;
        const char* guid;
        int conversions;
    } cases[] = {
        {"CL0", "EBA48A10-4119-47BF-B435-13D032A1D991", 0},
        {"CL1", "6CC268EB-2F30-4AFE-84B7-23BE8EE0C438", 0},
        {"K0", "F13C1B0D-D151-4A6E-B271-D760FF4F6ED3", 0},
        {"P0", "6990123D-F0B9-4F01-8908-A3C9FC286CBA", 0},
        {"S0", kAlderGuid, 1},
        {"Z0", "9FF18FB8-A52B-4A54-8293-72119AF3C98E", 0},
        {"s0", "s0", 0},
        {"PI0_1", "PI0_1", 0},
        {"H0", "H0", 0},
        {kAlderGuid, kAlderGuid, 0},  // the GUID itself is not the S0 rule
        {"", "", 0},
    };
    for (const auto& c : cases) {
        host_.ClearCalls();
        Body body;
        body.Text(257, c.stored).Tag(258).Int(262, 3);
        ASSERT_TRUE(Import(Header() + Store(body.bytes))) << c.stored;
        EXPECT_EQ(host_.Store().navi_guid, c.guid) << c.stored;
        EXPECT_EQ(host_.CountCalls("ConvertMarkNumber"), c.conversions) << c.stored;
        ASSERT_EQ(Points().size(), 1u);
        EXPECT_EQ(Points()[0].Int(Field::Mark), 3);
    }
}

// Every field set, texts already trimmed, flags as 0 or 1: what goes out comes back.
Point FullPoint(int n) {
    Point p;
    int i = 0;
    for (Field f : {Field::Group, Field::Mark, Field::Sound, Field::NameDecoration, Field::Mark3D, Field::Mark3DSize,
                    Field::Mark3DAngle})
        p.SetInt(f, n * 10 + ++i);
    p.SetInt(Field::Id, 1000 + n);
    p.SetInt(Field::SaveFlag, n % 2);
    p.SetInt(Field::Direction, (n + 1) % 2);
    p.SetInt(Field::TollRoad, n % 2);
    const std::string suffix = std::to_string(n);
    for (Field f : {Field::Name, Field::Reading, Field::Area, Field::Prefecture, Field::Zip, Field::Address, Field::Tel,
                    Field::Distance, Field::DirectionAngle, Field::Latitude, Field::Longitude, Field::ImageFile,
                    Field::RouteName, Field::SpeedCamera, Field::Comment, Field::HomePage, Field::BusinessHours,
                    Field::Access})
        p.SetText(f, std::string(pinlore::host::Info(f).name) + " ソ表\\n" + suffix);
    p.SetText(Field::FileKey, "key" + suffix);
    p.SetDateTime({2000 + n, n % 12 + 1, n % 28 + 1, n % 24, n % 60, (n * 7) % 60});
    return p;
}

TEST_F(PlrBinaryTest, RoundTripKeepsEveryField) {
    host_.Store().navi_guid = "E976CABE-EACC-4E73-9A78-2E325721A3EE";
    std::vector<Point> sent;
    for (int n = 0; n < 5; ++n) sent.push_back(FullPoint(n));
    host_.Store().points = sent;
    const std::string first = PathOf("first.plr"), second = PathOf("second.plr");
    ASSERT_TRUE(host_.ExportFile(*plugin_, first));
    ASSERT_TRUE(host_.ExportFile(*plugin_, second));
    EXPECT_EQ(ReadFile(first), ReadFile(second));

    ASSERT_TRUE(host_.ImportFile(*plugin_, first));
    EXPECT_EQ(host_.Store().navi_guid, "E976CABE-EACC-4E73-9A78-2E325721A3EE");
    ASSERT_EQ(Points().size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        Point expected = sent[i];
        expected.SetText(Field::FileKey, "");  // the reader never hands the stored key on
        EXPECT_TRUE(Points()[i] == expected) << "point " << i;
        for (int f = 0; f < pinlore::host::kFieldCount; ++f)
            EXPECT_EQ(Points()[i].Has(Field(f)), true) << "point " << i << " field " << f;
    }
}

// The writer shuffles a large body a chunk at a time: bodies of both parities, many chunks long, read back whole.
TEST_F(PlrBinaryTest, LargeBodiesOfEitherParityRoundTrip) {
    std::vector<Point> sent;
    for (int n = 0; n < 1500; ++n) sent.push_back(FullPoint(n));
    for (const char* guid : {"E976CABE-EACC-4E73-9A78-2E325721A3EE", "E976CABE-EACC-4E73-9A78-2E325721A3E"}) {
        host_.Store().points = sent;
        host_.Store().navi_guid = guid;
        const std::string path = PathOf("large.plr");
        ASSERT_TRUE(host_.ExportFile(*plugin_, path));
        const size_t body = ReadFile(path).size() - 64;
        ASSERT_GT(body, size_t{4} * 64 * 1024);
        ASSERT_TRUE(host_.ImportFile(*plugin_, path));
        EXPECT_EQ(host_.Store().navi_guid, guid);
        ASSERT_EQ(Points().size(), sent.size());
        for (size_t i = 0; i < sent.size(); i += 149) {
            Point expected = sent[i];
            expected.SetText(Field::FileKey, "");
            EXPECT_TRUE(Points()[i] == expected) << "point " << i << ", body of " << body << " bytes";
        }
        EXPECT_TRUE(Points()[sent.size() - 1].Text(Field::Access) == sent.back().Text(Field::Access));
    }
}

TEST_F(PlrBinaryTest, WriterNormalisesAndNumbersListedPoints) {
    Point p;
    p.SetInt(Field::Id, 42);
    p.SetText(Field::Name, " \t名前 ソ\r\n");
    p.SetInt(Field::SaveFlag, 0);
    p.SetInt(Field::Direction, 7);
    p.SetInt(Field::TollRoad, -1);
    host_.Store().points = {p, Point{}, p};
    const std::string path = PathOf("list.plr");
    const std::vector<int> list = {0, 2};
    ASSERT_TRUE(host_.ExportFile(*plugin_, path, 0, 3, &list));

    ASSERT_TRUE(host_.ImportFile(*plugin_, path));
    ASSERT_EQ(Points().size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const Point& r = Points()[i];
        EXPECT_EQ(r.Int(Field::Id), i + 1);  // running number, not the host's Id
        EXPECT_EQ(r.Text(Field::Name), "名前 ソ");
        EXPECT_EQ(r.Int(Field::SaveFlag), 0);  // kept, not used as a filter
        EXPECT_EQ(r.Int(Field::Direction), 1);
        EXPECT_EQ(r.Int(Field::TollRoad), 1);
    }

    // Untouched values go out as their presets; without a list the Id is the host's number.
    host_.Store().points = {Point{}};
    ASSERT_TRUE(host_.ExportFile(*plugin_, path));
    ASSERT_TRUE(host_.ImportFile(*plugin_, path));
    ASSERT_EQ(Points().size(), 1u);
    EXPECT_EQ(Points()[0].Int(Field::Id), 0);
    EXPECT_EQ(Points()[0].Int(Field::SaveFlag), 1);
    EXPECT_EQ(Points()[0].Int(Field::Group), 0);
    EXPECT_EQ(Points()[0].Text(Field::Name), "");
    EXPECT_EQ(Points()[0].GetDateTime(), (DateTime{0, 0, 0, 0, 0, 0}));
}

// The body the writer makes of one point with only a mark and a date-time set.
Body OnePointBody(const char* guid, int mark, const char* date, const char* time) {
    Body b;
    b.Text(257, guid).Tag(258).Int(259, 0).Int(260, 1).Text(290, "").Int(261, 0).Int(262, mark);
    for (uint16_t tag = 263; tag <= 269; ++tag) b.Text(tag, "");
    b.Int(270, 0).Text(271, "").Int(272, 0).Text(273, "").Text(274, "").Text(275, "");
    b.Int(276, 0).Int(286, 0).Int(287, 0).Int(288, 0).Int(289, 0);
    b.Text(277, date).Text(278, time);
    for (uint16_t tag = 279; tag <= 285; ++tag) b.Text(tag, "");
    return b;
}

TEST_F(PlrBinaryTest, WrittenBytesFollowTheLayout) {
    host_.Store().navi_guid = " S0 ";  // written untrimmed; only the exact "S0" converts marks
    host_.Store().points = {};
    const std::string path = PathOf("empty.plr");
    ASSERT_TRUE(host_.ExportFile(*plugin_, path));
    EXPECT_EQ(ReadFile(path), Header() + Store(Le16(257) + Le32(4) + " S0 "));

    Point p;
    p.SetInt(Field::Mark, 9);
    p.SetDateTime({2024, 3, 9, 7, 5, 0});
    host_.Store().navi_guid = "S0";
    host_.Store().points = {p};
    ASSERT_TRUE(host_.ExportFile(*plugin_, path));
    EXPECT_EQ(ReadFile(path), Header() + Store(OnePointBody("S0", 9, "2024/03/09", "07:05:00").bytes));
    EXPECT_EQ(host_.CountCalls("ConvertMarkNumber"), 1);
    EXPECT_EQ(host_.Calls()[FirstCall("ConvertMarkNumber")].args, "&out, 0");  // host to file
}

// Date and time are written as "%d/%02d/%02d" and "%02d:%02d:%02d" write them, whatever the host holds.
// The host's Id goes out as the number its text reads as, whatever its sign and number of digits.
TEST_F(PlrBinaryTest, IdsOfEverySignAndLength) {
    const std::string path = PathOf("id.plr");
    for (int id : {0, 7, -7, 123456789, -123456789, 1234567890, -1234567890, 2147483647, -2147483647 - 1}) {
        Point p;
        p.SetInt(Field::Id, id);
        host_.Store().points = {p};
        ASSERT_TRUE(host_.ExportFile(*plugin_, path));
        ASSERT_TRUE(host_.ImportFile(*plugin_, path));
        ASSERT_EQ(Points().size(), 1u);
        EXPECT_EQ(Points()[0].Int(Field::Id), id);
    }
}

TEST_F(PlrBinaryTest, DateAndTimeTextsForAnyValues) {
    const struct {
        pinlore::host::DateTime dt;
        const char* date;
        const char* time;
    } cases[] = {
        {{2024, 3, 9, 7, 5, 0}, "2024/03/09", "07:05:00"},
        {{5, 10, 31, 23, 59, 60}, "5/10/31", "23:59:60"},
        {{-1, -2, 100, -10, 123, 9}, "-1/-2/100", "-10:123:09"},
        {{2147483647, -2147483647 - 1, 0, 0, -2147483647 - 1, 2147483647}, "2147483647/-2147483648/00",
         "00:-2147483648:2147483647"},
        {{999, 99, 0, 10, 0, 99}, "999/99/00", "10:00:99"},
        {{1000, 0, 1, 100, 9, 10}, "1000/00/01", "100:09:10"},
        {{9999, 100, 10, 0, 0, 0}, "9999/100/10", "00:00:00"},
        {{10000, 1, 1, 1, 1, 1}, "10000/01/01", "01:01:01"},
    };
    const std::string path = PathOf("date.plr");
    host_.Store().navi_guid = "X";
    for (const auto& c : cases) {
        Point p;
        p.SetDateTime(c.dt);
        host_.Store().points = {p};
        ASSERT_TRUE(host_.ExportFile(*plugin_, path));
        EXPECT_EQ(ReadFile(path), Header() + Store(OnePointBody("X", 0, c.date, c.time).bytes)) << c.date << " " << c.time;
    }
}

// The date and time records are read as sscanf's "%d/%d/%d" and "%d:%d:%d" read them; the host gets the
// date-time only when both were read whole.
TEST_F(PlrBinaryTest, DateAndTimeRecordsReadAsScanfReadsThem) {
    const char* const texts[] = {
        "2024/1/2", " 2024/\t1/\n2", "+5/-6/007", "2024/1", "2024//2", "a/1/2", "2024 /1/2", "-/1/2", "+/1/2",
        "2024/1/2xyz", "99999999999/1/2", "4294967297/-4294967297/1", "9223372036854775807/9223372036854775808/1",
        "-9223372036854775808/-9223372036854775809/-99999999999999999999999", "2147483648/-2147483649/0", "",
        // The writer's own forms, as dates and (with ':') as times, and texts a digit or separator away from them.
        "2024/01/05", "0000/00/00", "9999/99/99", "2024/01/051", "2024/01/05x", "2024/01/5", "2024/1/05", "20240/01/05",
        "2024/01", "12/34/56", "09/05/00", "12/34/567", "12/34/5", "1/34/56", "12/34/56 7",
    };
    for (const char* text : texts) {
        std::string time = text;
        for (char& c : time)
            if (c == '/') c = ':';
        int d[3], t[3];
        const bool bDate = std::sscanf(text, "%d/%d/%d", &d[0], &d[1], &d[2]) == 3;
        const bool bTime = std::sscanf(time.c_str(), "%d:%d:%d", &t[0], &t[1], &t[2]) == 3;
        for (bool bWithGoodTime : {false, true}) {
            Body body;
            body.Text(257, "X").Tag(258).Text(277, text).Text(278, bWithGoodTime ? "1:2:3" : time.c_str());
            ASSERT_TRUE(Import(Header() + Store(body.bytes))) << text;
            ASSERT_EQ(Points().size(), 1u);
            const bool bTimeRead = bWithGoodTime || bTime;
            if (!bDate || !bTimeRead) {
                EXPECT_FALSE(Points()[0].Has(Field::DateTime)) << text;
                continue;
            }
            const DateTime want = bWithGoodTime ? DateTime{d[0], d[1], d[2], 1, 2, 3} : DateTime{d[0], d[1], d[2], t[0], t[1], t[2]};
            EXPECT_EQ(Points()[0].GetDateTime(), want) << text;
        }
    }
}

TEST_F(PlrBinaryTest, RecordCutShortFailsAndKeepsEarlierPoints) {
    Body body;
    body.Text(257, "X").Tag(258).Text(263, "one").Int(261, 1).Tag(258);
    const size_t secondPoint = body.bytes.size();
    body.Int(261, 2).Text(263, "two").Text(277, "2024/1/2").Tag(777).Text(278, "3:4:5").Text(282, "");
    for (size_t cut = secondPoint + 1; cut < body.bytes.size(); ++cut) {
        bool boundary = std::find(body.ends.begin(), body.ends.end(), cut) != body.ends.end();
        BOOL result = Import(Header() + Store(body.bytes.substr(0, cut)));
        EXPECT_EQ(result, boundary ? TRUE : FALSE) << "cut at " << cut;
        ASSERT_EQ(Points().size(), boundary ? 2u : 1u) << "cut at " << cut;
        EXPECT_EQ(Points()[0].Text(Field::Name), "one");
    }
}

TEST_F(PlrBinaryTest, DocumentsTheReaderRejects) {
    Body good;
    good.Text(257, "X").Tag(258).Text(263, "one");
    const std::string point = Le16(258) + Le16(263) + Le32(3) + "one";
    const struct {
        const char* what;
        std::string bytes;
        size_t points;
    } cases[] = {
        {"version 2", Header(2) + Store(good.bytes), 0},
        {"version 0xFFFF", Header(0xFFFF) + Store(good.bytes), 0},
        {"empty body", Header(), 0},
        {"body of zeros", Header() + std::string(9, '\0'), 0},
        {"no identity first", Header() + Store(point + good.bytes), 0},
        {"identity cut short", Header() + Store(Le16(257) + Le32(5) + "abc"), 0},
        {"negative identity length", Header() + Store(Le16(257) + Le32(-1)), 0},
        {"short header", Header().substr(0, 63), 0},
        {"negative text length", Header() + Store(good.bytes + point + Le16(263) + Le32(-4) + "abcd"), 1},
        {"text longer than the body", Header() + Store(good.bytes + point + Le16(263) + Le32(1 << 30) + "ab"), 1},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Import(c.bytes)) << c.what;
        EXPECT_EQ(Points().size(), c.points) << c.what;
    }
    EXPECT_FALSE(host_.ImportFile(*plugin_, dir_ + "/missing.plr"));
    EXPECT_FALSE(host_.ImportFile(*plugin_, dir_));
}

// Only the name and the version decide; the shuffle flags and the reserved bytes are never read.
// A body far larger than the part the reader holds at a time: leading zeros longer than that part, records cut by
// its end everywhere, and a text longer than it. Every point arrives whole, each record is asked about once, and
// a body cut inside the long text still fails with the points before it kept.
TEST_F(PlrBinaryTest, BodiesLargerThanTheReadersWindow) {
    Body body;
    body.Raw(std::string(300 * 1024, '\0')).Text(257, "X");
    std::vector<std::string> names;
    int records = 1;  // the identity
    for (int i = 0; i < 9000; ++i) {
        names.push_back(i == 4000 ? std::string(700 * 1024, 'L') : std::string(size_t(i % 37), char('a' + i % 26)));
        body.Tag(258).Int(259, i).Text(263, names.back()).Text(282, std::string(size_t(i % 5), 'c'));
        records += 4;
    }
    const size_t longText = body.ends[1 + 4 * 4000 + 2] - 1000;
    ASSERT_TRUE(Import(Header() + Store(body.bytes)));
    ASSERT_EQ(Points().size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        ASSERT_EQ(Points()[i].Text(Field::Name), names[i]) << "point " << i;
        ASSERT_EQ(Points()[i].Int(Field::Id), int(i));
        ASSERT_EQ(Points()[i].Text(Field::Comment)->size(), i % 5) << "point " << i;
    }
    EXPECT_EQ(host_.CountCalls("IsStopRequested"), records - 1);
    EXPECT_EQ(host_.Store().navi_guid, "X");

    EXPECT_FALSE(Import(Header() + Store(body.bytes.substr(0, longText))));
    EXPECT_EQ(Points().size(), 4000u);
}

// A device that fails part-way through the file, at whichever read: a failed import, not the points read so far.
TEST_F(PlrBinaryTest, ADeviceErrorPartWayFailsTheImport) {
    Body body;
    body.Text(257, "X");
    const size_t points = 3000;  // a body of several of the reader's windows
    for (size_t i = 0; i < points; ++i) body.Tag(258).Int(259, int(i)).Text(263, std::string(200, char('a' + i % 26)));
    const std::string path = WriteFile("big.plr", Header() + Store(body.bytes));
    bool partWay = false;
    for (unsigned nth = 1;; ++nth) {
        SCOPED_TRACE("read " + std::to_string(nth));
        ASSERT_LT(nth, 1000u);
        platform::FileFailRead(nth, ERROR_GEN_FAILURE);
        const BOOL result = host_.ImportFile(*plugin_, path);
        if (platform::FileFailRead(0, 0) != 0) {  // the import made fewer reads: nothing failed
            EXPECT_TRUE(result);
            EXPECT_EQ(Points().size(), points);
            break;
        }
        EXPECT_FALSE(result);
        partWay = partWay || (!Points().empty() && Points().size() < points);
    }
    EXPECT_TRUE(partWay) << "no read failed after some points were read";
}

TEST_F(PlrBinaryTest, HeaderBytesTheReaderIgnoresAndTrailingEmptyText) {
    Body body;
    body.Text(257, "X").Tag(258).Text(263, "a").Text(264, "");
    std::string noFlags = Header(), filled = Header();
    noFlags[32] = noFlags[33] = 0;
    for (size_t i : {15, 18, 31, 34, 63}) filled[i] = '\xA5';
    for (const std::string& header : {Header(0), noFlags, filled}) {
        ASSERT_TRUE(Import(header + Store(body.bytes)));
        ASSERT_EQ(Points().size(), 1u);
        EXPECT_EQ(Points()[0].Text(Field::Name), "a");
        EXPECT_EQ(Points()[0].Text(Field::Reading), "");
    }
}

TEST_F(PlrBinaryTest, PointsBeforeTheFirstTagAndEmptyPoints) {
    Body body;
    body.Text(257, "X").Text(263, "lead").Tag(258).Text(264, "r").Tag(258).Tag(258).Text(263, "b");
    ASSERT_TRUE(Import(Header() + Store(body.bytes)));
    ASSERT_EQ(Points().size(), 3u);
    EXPECT_EQ(Points()[0].Text(Field::Name), "lead");
    EXPECT_EQ(Points()[0].Text(Field::Reading), "r");
    EXPECT_TRUE(Points()[1].Empty());
    EXPECT_EQ(Points()[2].Text(Field::Name), "b");

    // Without any value record the last point is not committed.
    Body bare;
    bare.Text(257, "X").Tag(258).Tag(258);
    ASSERT_TRUE(Import(Header() + Store(bare.bytes)));
    EXPECT_EQ(Points().size(), 1u);
}

TEST_F(PlrBinaryTest, StopRequestEndsTheImportAsAtTheEnd) {
    Body body;
    body.Text(257, "X");
    for (const char* name : {"a", "b", "c"}) body.Tag(258).Text(263, name);
    const std::string doc = Header() + Store(body.bytes);

    host_.StopAfter(0);
    EXPECT_TRUE(Import(doc));
    EXPECT_TRUE(Points().empty());
    EXPECT_EQ(host_.Store().navi_guid, "X");

    // After the first commit the loop stops and, values having been read, commits the point begun.
    host_.StopAfter(1);
    EXPECT_TRUE(Import(doc));
    ASSERT_EQ(Points().size(), 2u);
    EXPECT_EQ(Points()[0].Text(Field::Name), "a");
    EXPECT_TRUE(Points()[1].Empty());
    host_.StopAfter(-1);
}

// The main job's sample must stay what its source says, read by this module.
TEST_F(PlrBinaryTest, BundledSampleMatchesItsSource) {
    pinlore::host::PointStore source;
    std::string error;
    ASSERT_TRUE(pinlore::host::LoadPointsFile(PLR_EXAMPLES_DIR "/sample.json", source, &error)) << error;
    ASSERT_TRUE(host_.ImportFile(*plugin_, PLR_EXAMPLES_DIR "/sample.plr"));
    EXPECT_EQ(host_.Store().navi_guid, source.navi_guid);
    ASSERT_EQ(Points().size(), source.points.size());
    for (size_t i = 0; i < Points().size(); ++i) {
        for (int f = 0; f < pinlore::host::kFieldCount; ++f) {
            const Point& sent = source.points[i];
            if (!sent.Has(Field(f))) continue;  // unset fields come back as the writer's presets
            if (pinlore::host::Info(Field(f)).type == pinlore::host::FieldType::Text)
                EXPECT_EQ(Points()[i].Text(Field(f)), sent.Text(Field(f))) << "point " << i << " field " << f;
            else
                EXPECT_EQ(Points()[i].Int(Field(f)), sent.Int(Field(f))) << "point " << i << " field " << f;
        }
        EXPECT_EQ(Points()[i].GetDateTime(), source.points[i].GetDateTime());
    }
    EXPECT_EQ(Points()[1].Text(Field::Name), "ソフトクリーム店");
}

TEST_F(PlrBinaryTest, WriterFailures) {
    host_.Store().points = {FullPoint(1)};
    EXPECT_FALSE(host_.ExportFile(*plugin_, dir_ + "/no/such/dir.plr"));
    // A write that fails on the way (a full disk) is a failure too.
    // A node of the full device of the test's own, so that a writer's fault can never replace the system's.
    const std::string full = PathOf("full-device");
    if (::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) {
        EXPECT_FALSE(host_.ExportFile(*plugin_, full));
    }
}

}  // namespace
