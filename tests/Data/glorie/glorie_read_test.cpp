// Importing GLORIE files of each dialect through the deliverable's real entry table.
#include <string>
#include <vector>

#include "glorie_fixture.h"

namespace glorie_test {
namespace {

using pinlore::host::DateTime;

// The GUIDs the Alder and Cedar modules report to the host through SetNaviGuid, compared as text.
constexpr const char kAlderGuid[] = "BEA22920-DAFF-4836-8C34-10BE26655897";
constexpr const char kCedarGuid[] = "9FF18FB8-A52B-4A54-8293-72119AF3C98E";

// ソ = 83 5C and 表 = 95 5C carry a backslash as trail byte, ー = 81 5B a '['.
static_assert(sizeof("ソ表ー") == 7, "CP932 literals");

using ReadTest = GlorieHost;

// The file holds three format and gpoi pairs; each point takes its time from the format just
// before it, as the three dates below show.
TEST_F(ReadTest, AlderFixture) {
    const std::string file =
        "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n"
        "<glorie version=\"1.0\" model=\"Sony corporation:XYZ:v4.00\">\r\n"
        "<format><datum>tokyo</datum><time>2010-05-06T07:08:09+09:00</time></format>\r\n"
        "<gpoi><poi><point><pos><lat> 35.5</lat><lon>139.25</lon></pos></point>"
        "<name><nb>ソーラー表</nb><rt>ｿｰﾗｰ</rt></name>"
        "<note>一行目\r\n\t二行目\\nです&amp;</note>"
        "<contact href=\"TEL:03-1234-5678\"/></poi>"
        "<address><address-text>東京都港区芝公園</address-text><zip>105-0011</zip></address>"
        "<category vendor=\"OTHER\">00000003</category>"
        "<category vendor=\"SONY-XYZ\"> 0000000A </category>"
        "<linkfile><image href=\"\"><comment>12</comment></image>"
        "<multimedia format=\"xyz-sound\" href=\"file://./XYZ_COMMON/21\"><activate-condition>"
        "<activate-radius><outmost>300</outmost><inmost>0</inmost></activate-radius>"
        "</activate-condition></multimedia></linkfile>"
        "<available-time><time-text>9:00-17:00</time-text></available-time></gpoi>\r\n"
        "<format><time>2011-01-02T03:04:05</time></format>\r\n"
        "<gpoi><poi><name><nb>二</nb></name></poi></gpoi>\r\n"
        "<format><time>2012-03-04T05:06:07+09:00</time></format>\r\n"
        "<gpoi><category vendor=\"SONY-XYZ\">-1</category><poi><name><rt>よみ</rt></name></poi></gpoi>\r\n"
        "</glorie>\r\n";
    auto alder = Load("Alder");
    ASSERT_TRUE(alder);
    // The log is cleared after Load, so it holds only the import's calls: SetSourceFileTime first
    // and SetNaviGuid last.
    host_.ClearCalls();
    ASSERT_EQ(Import(*alder, file), 1);
    ASSERT_EQ(Store().points.size(), 3u);

    const Point& a = Store().points[0];
    // Ids count from 1 in file order.
    EXPECT_EQ(IntOf(a, Field::Id), 1);
    EXPECT_EQ(a.GetDateTime(), (DateTime{2010, 5, 6, 7, 8, 9}));
    EXPECT_EQ(TextOf(a, Field::Latitude), " 35.5");  // handed over as it stands
    EXPECT_EQ(TextOf(a, Field::Longitude), "139.25");
    EXPECT_EQ(IntOf(a, Field::SaveFlag), 1);
    EXPECT_EQ(TextOf(a, Field::Name), "ソーラー表");
    EXPECT_EQ(TextOf(a, Field::Reading), "ｿｰﾗｰ");
    EXPECT_EQ(TextOf(a, Field::Comment), "一行目二行目\\nです&");  // real line breaks go, a backslash-n stays
    EXPECT_EQ(TextOf(a, Field::Tel), "03-1234-5678");
    EXPECT_EQ(TextOf(a, Field::Address), "東京都港区芝公園");
    EXPECT_EQ(TextOf(a, Field::Prefecture), "東京都");
    EXPECT_EQ(TextOf(a, Field::Area), "関東");
    EXPECT_EQ(TextOf(a, Field::Zip), "105-0011");
    // The category of another vendor is passed over, and " 0000000A " is read as hex despite its
    // spaces, giving 10.
    EXPECT_EQ(IntOf(a, Field::Group), 10);
    EXPECT_EQ(IntOf(a, Field::Mark), 12);
    // The href's number less 15: file 21 gives sound 6, undoing the writer's sound + 15.
    EXPECT_EQ(IntOf(a, Field::Sound), 6);
    // The distance is the outmost value, kept as text.
    EXPECT_EQ(TextOf(a, Field::Distance), "300");
    EXPECT_EQ(TextOf(a, Field::BusinessHours), "9:00-17:00");
    EXPECT_FALSE(a.Has(Field::Direction));

    // A time text without a zone gives no date: the file's time.
    const Point& b = Store().points[1];
    EXPECT_EQ(IntOf(b, Field::Id), 2);
    // "2011-01-02T03:04:05" has no zone, so this point takes the file's date.
    EXPECT_EQ(b.GetDateTime(), FileDate());
    EXPECT_EQ(TextOf(b, Field::Name), "二");
    EXPECT_FALSE(b.Has(Field::Group));  // only the first point must carry a category

    const Point& c = Store().points[2];
    EXPECT_EQ(c.GetDateTime(), (DateTime{2012, 3, 4, 5, 6, 7}));
    EXPECT_EQ(IntOf(c, Field::Group), 1);  // a negative group
    EXPECT_FALSE(c.Has(Field::Name));      // a name without "nb" sets neither name nor save flag
    EXPECT_FALSE(c.Has(Field::SaveFlag));
    EXPECT_EQ(TextOf(c, Field::Reading), "よみ");

    // SetNaviGuid is called once per successful import, with the dialect's own GUID.
    EXPECT_EQ(Store().navi_guid, kAlderGuid);
    const auto& calls = host_.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().name, "SetSourceFileTime");
    EXPECT_EQ(calls.back().name, "SetNaviGuid");
}

TEST_F(ReadTest, BirchFixture) {
    const std::string file =
        "<?xml version=\"1.0\" encoding=\"Shift_JIS\" ?>\r\n"
        "<glorie version=\"1.0\" model=\"Kenwood Corporation:HDD-NAVI\">\r\n"
        "<format><datum>tokyo</datum><unit>degree</unit><time>2010-05-06T07:08:09</time></format>\r\n"
        "<gpoi><index pos=\"+35.5 +139.25 00000000 fix tokyo\"/>"
        "<poi><point><pos><lat>35.5</lat><lon>139.25</lon></pos></point>"
        "<name><nb>表\\ー[</nb><rt>ﾋｮｳ</rt></name><contact href=\"tel:045-000-0000\"/></poi>"
        "<category>00000000</category><category vendor=\"Kenwood.HDD-NAVI\">0000310a</category>"
        "<address><address-text>東京都港区</address-text></address>"
        "<linkfile><optional-media format=\"msnavi\" id=\"7\" repeat=\"1\"><activate-condition>"
        "<activate-radius><outmost>100</outmost></activate-radius>"
        "<activate-direction><dcenter>45</dcenter><deviation>22</deviation></activate-direction>"
        "<activate-radius><outmost>500</outmost><inmost>0</inmost></activate-radius>"
        "</activate-condition></optional-media>"
        "<multimedia format=\"XYZ-SOUND\" href=\"file://./XYZ_COMMON/18\"/></linkfile></gpoi>\r\n"
        "<gpoi><poi><note>メモ\n二行</note><name><nb>次</nb></name></poi>"
        "<category vendor=\"Kenwood.HDD-NAVI\">00</category>"
        "<linkfile><multimedia format=\"XYZ-SOUND\" href=\"file://./XYZ_COMMON/18\"/></linkfile></gpoi>\r\n"
        "</glorie>\r\n";
    auto birch = Load("Birch");
    ASSERT_TRUE(birch);
    ASSERT_EQ(Import(*birch, file), 1);
    ASSERT_EQ(Store().points.size(), 2u);

    const Point& a = Store().points[0];
    EXPECT_EQ(a.GetDateTime(), FileDate());  // time without zone
    EXPECT_EQ(TextOf(a, Field::Name), "表\\ー[");
    EXPECT_EQ(TextOf(a, Field::Reading), "ﾋｮｳ");
    EXPECT_EQ(TextOf(a, Field::Tel), "045-000-0000");
    // The vendor category "0000310a" gives mark 9: its last two hex digits are 0x0a = 10, less
    // one, undoing the writer's mark + 1.
    EXPECT_EQ(IntOf(a, Field::Mark), 9);
    EXPECT_EQ(IntOf(a, Field::Sound), 7);  // the optional media is taken, the multimedia not
    EXPECT_EQ(IntOf(a, Field::Direction), 1);
    EXPECT_EQ(TextOf(a, Field::DirectionAngle), "45");
    EXPECT_EQ(TextOf(a, Field::Distance), "500");  // the radius before the direction is not read
    EXPECT_FALSE(a.Has(Field::Address));           // Kenwood files carry no address for the reader

    const Point& b = Store().points[1];
    EXPECT_EQ(TextOf(b, Field::Comment), "メモ二行");
    EXPECT_EQ(IntOf(b, Field::Mark), 0);
    // File 18 gives sound 3, that is 18 − 15.
    EXPECT_EQ(IntOf(b, Field::Sound), 3);  // no optional media: the multimedia
    EXPECT_FALSE(b.Has(Field::Direction));
}

TEST_F(ReadTest, CedarFixture) {
    const std::string file =
        "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n"
        "<glorie version=\"1.0\" model=\" ZENRIN:its-moNaviPC:v4.3 \">\r\n"
        "<format><time>2020-12-31T23:59:58+09:00</time></format>\r\n"
        "<gpoi><poi><note>メモ\r\n続き</note><name><nb>表示</nb><rt>ﾋｮｳｼﾞ</rt></name>"
        "<access><note>駅から徒歩５分</note></access>"
        "<contact href=\"tel:0120-000-000\"/><contact href=\"HTTP://Example.COM/A\"/>"
        "<contact href=\"mailto:x@example.com\"/>"
        "<point><pos><lat>35.5</lat><lon>139.25</lon></pos></point></poi>"
        "<category vendor=\"SONY-XYZ\">0000000A</category>"
        "<linkfile><multimedia format=\"XYZ-SOUND\" href=\"file://./XYZ_COMMON/19\"/></linkfile>"
        "<available-time><time-text>24時間</time-text></available-time>"
        "<address><zip>530-0001</zip><address-text>大阪府大阪市北区</address-text></address></gpoi>\r\n"
        "<gpoi><poi><name><nb>二番</nb></name></poi></gpoi>\r\n"
        "</glorie>\r\n";
    auto cedar = Load("Cedar");
    ASSERT_TRUE(cedar);
    ASSERT_EQ(Import(*cedar, file), 1);
    ASSERT_EQ(Store().points.size(), 2u);

    const Point& a = Store().points[0];
    EXPECT_EQ(a.GetDateTime(), (DateTime{2020, 12, 31, 23, 59, 58}));
    EXPECT_EQ(TextOf(a, Field::Comment), "メモ続き");
    EXPECT_EQ(TextOf(a, Field::Name), "表示");
    EXPECT_EQ(TextOf(a, Field::Reading), "ﾋｮｳｼﾞ");
    EXPECT_EQ(TextOf(a, Field::Access), "駅から徒歩５分");
    EXPECT_EQ(TextOf(a, Field::Tel), "0120-000-000");
    EXPECT_EQ(TextOf(a, Field::HomePage), "http://example.com/a");  // lower-cased as a whole
    EXPECT_FALSE(a.Has(Field::Group));                              // no category in this dialect
    // File 19 gives sound 4.
    EXPECT_EQ(IntOf(a, Field::Sound), 4);
    EXPECT_EQ(TextOf(a, Field::BusinessHours), "24時間");
    EXPECT_EQ(TextOf(a, Field::Zip), "530-0001");
    EXPECT_EQ(TextOf(a, Field::Address), "大阪府大阪市北区");
    EXPECT_EQ(TextOf(a, Field::Prefecture), "大阪府");
    EXPECT_EQ(TextOf(a, Field::Area), "近畿");
    EXPECT_EQ(TextOf(a, Field::Latitude), "35.5");

    // A later point without a time of its own takes the last time written before it.
    const Point& b = Store().points[1];
    EXPECT_EQ(b.GetDateTime(), (DateTime{2020, 12, 31, 23, 59, 58}));
    EXPECT_EQ(Store().navi_guid, kCedarGuid);
}

TEST_F(ReadTest, GinkgoFixture) {
    const std::string file =
        "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n"
        "<glorie version=\"1.0\" model=\"ALPINE\">\r\n"
        "<gpoi><category vendor=\"ALPINE\">0000000b</category>"
        "<poi><point><pos><lat>34.7</lat><lon>135.5</lon></pos></point>"
        "<name><nb>ソフト</nb><rt>ｿﾌﾄ</rt></name><note>一\r\n二</note><contact href=\"tel:06-0000-0000\"/></poi>"
        "<linkfile><multimedia format=\"XYZ-SOUND\" href=\"file://./XYZ_COMMON/18\"/></linkfile>"
        "<address><address-text>大阪府大阪市</address-text><zip>530-0001</zip></address></gpoi>\r\n"
        "</glorie>\r\n";
    auto ginkgo = Load("Ginkgo");
    ASSERT_TRUE(ginkgo);
    ASSERT_EQ(Import(*ginkgo, file), 1);
    ASSERT_EQ(Store().points.size(), 1u);
    const Point& a = Store().points[0];
    EXPECT_EQ(a.GetDateTime(), FileDate());  // no time at all
    EXPECT_EQ(TextOf(a, Field::Name), "ソフト");
    EXPECT_EQ(TextOf(a, Field::Reading), "ｿﾌﾄ");
    EXPECT_EQ(TextOf(a, Field::Comment), "一二");
    EXPECT_EQ(TextOf(a, Field::Tel), "06-0000-0000");
    EXPECT_EQ(IntOf(a, Field::Mark), 10);   // 0x0b, less one as in the Kenwood files
    EXPECT_FALSE(a.Has(Field::Sound));      // the linkfile is not read
    EXPECT_EQ(TextOf(a, Field::Zip), "530-0001");
    EXPECT_EQ(TextOf(a, Field::Prefecture), "大阪府");
}

// Wraps a body in an XML declaration and a glorie root with the given model; an empty model still
// writes model="".
std::string Glorie(const std::string& model, const std::string& body) {
    return "<?xml version=\"1.0\"?>\r\n<glorie version=\"1.0\" model=\"" + model + "\">\r\n" + body + "</glorie>\r\n";
}

// A gpoi every dialect takes: the category of the reading dialect's vendor, and a name.
std::string Gpoi(const char* vendor, const std::string& name = "x") {
    // The category value 00000001 is the same in every gpoi this builds; only the vendor and the
    // name vary.
    return std::string("<gpoi><category vendor=\"") + vendor + "\">00000001</category><poi><name><nb>" + name +
           "</nb></name></poi></gpoi>\r\n";
}

// Each case loads a fresh module and clears the log. SetNaviGuid must be called exactly once when
// the import succeeds, and CommitPoint once per point. "no gpoi" succeeds with no points, and only
// the first gpoi has to carry the dialect's vendor.
TEST_F(ReadTest, RootModelAndCategoryChecks) {
    struct Case {
        const char* what;
        const char* dialect;
        std::string file;
        BOOL result;
        size_t points;
    } cases[] = {
        {"root of another name, Alder", "Alder", "<points>" + Gpoi("SONY-XYZ") + "</points>", 1, 1},
        {"root of another name, Ginkgo", "Ginkgo", "<points>" + Gpoi("ALPINE") + "</points>", 1, 1},
        {"root of another name, Cedar (model read as empty)", "Cedar",
         "<points model=\"zenrin:its-monavipc\">" + Gpoi("") + "</points>", 0, 0},
        {"Cedar, another model", "Cedar", Glorie("Sony corporation:XYZ:v4.00", Gpoi("")), 0, 0},
        {"Cedar, the bare 19 characters", "Cedar", Glorie("zenrin:its-monavipc", Gpoi("")), 1, 1},
        {"Cedar, 18 characters", "Cedar", Glorie("zenrin:its-monavip", Gpoi("")), 0, 0},
        {"Alder does not look at the model", "Alder", Glorie("Kenwood", Gpoi("SONY-XYZ")), 1, 1},
        {"no gpoi", "Birch", Glorie("", ""), 1, 0},
        {"first gpoi of another vendor, Alder", "Alder", Glorie("", Gpoi("ALPINE") + Gpoi("SONY-XYZ")), 0, 0},
        {"first gpoi of another vendor, Birch", "Birch", Glorie("", Gpoi("SONY-XYZ") + Gpoi("Kenwood.HDD-NAVI")), 0, 0},
        {"vendor compared exactly", "Ginkgo", Glorie("", Gpoi("alpine")), 0, 0},
        {"later gpoi without the vendor", "Birch",
         Glorie("", Gpoi("Kenwood.HDD-NAVI") + "<gpoi><poi/></gpoi>"), 1, 2},
        {"Cedar needs no category", "Cedar", Glorie("zenrin:its-moNaviPC", "<gpoi/>"), 1, 1},
        {"malformed", "Alder", "<glorie><gpoi><category vendor=\"SONY-XYZ\">1</category></glorie>", 0, 0},
        {"two roots", "Alder", Glorie("", Gpoi("SONY-XYZ")) + "<glorie/>", 0, 0},
        {"empty file", "Ginkgo", "", 0, 0},
        {"text ends at the first NUL", "Alder", Glorie("", Gpoi("SONY-XYZ")) + std::string("\0<x", 3), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto plugin = Load(c.dialect);
        ASSERT_TRUE(plugin);
        host_.ClearCalls();
        EXPECT_EQ(Import(*plugin, c.file), c.result);
        EXPECT_EQ(Store().points.size(), c.points);
        EXPECT_EQ(host_.CountCalls("SetNaviGuid"), c.result ? 1 : 0);
        EXPECT_EQ(host_.CountCalls("CommitPoint"), static_cast<int>(c.points));
    }
}

TEST_F(ReadTest, MissingFileAndNameRepair) {
    auto alder = Load("Alder");
    ASSERT_TRUE(alder);
    // A missing file returns 0 without the host ever storing a source time, so the failure comes
    // before the file's time is read.
    EXPECT_EQ(host_.ImportFile(*alder, PathOf("missing.xml")), 0);
    EXPECT_FALSE(Store().source_time.has_value());

    // The name's last byte is a lone lead byte that swallowed the '<' of its end tag.
    ASSERT_EQ(Import(*alder, Glorie("", Gpoi("SONY-XYZ", "ab\x83"))), 1);
    ASSERT_EQ(Store().points.size(), 1u);
    EXPECT_EQ(TextOf(Store().points[0], Field::Name), "ab");
}

// However far into the file it breaks, a file that is not well formed gives the host no point and no call
// beyond the file's time: its points are read while it is parsed but handed over only at its end.
TEST_F(ReadTest, AFileThatBreaksLateGivesNoPoint) {
    auto alder = Load("Alder");
    ASSERT_TRUE(alder);
    std::string points;
    // Each Gpoi("SONY-XYZ") is 96 bytes, so 25000 of them make 2,400,000 bytes, past the 2 MiB
    // checked next.
    for (int i = 0; i < 25000; ++i) points += Gpoi("SONY-XYZ");
    ASSERT_GT(points.size(), size_t{2} << 20);  // the break lies beyond the first windows of the parse
    // The breaks are: an unclosed gpoi, a stray end tag, a missing root end, a second root, and an
    // end tag that does not match its start.
    const std::string cases[] = {
        "<glorie>" + points + "<gpoi></glorie>",
        "<glorie>" + points + "</gpoi></glorie>",
        "<glorie>" + points,
        Glorie("", points) + "<glorie/>",
        "<glorie>" + points + "<format><time>x</tim></format></glorie>",
    };
    for (const std::string& file : cases) {
        SCOPED_TRACE(file.substr(file.size() - 40));
        host_.ClearCalls();
        EXPECT_EQ(Import(*alder, file), 0);
        EXPECT_TRUE(Store().points.empty());
        ASSERT_EQ(host_.Calls().size(), 1u);
        EXPECT_EQ(host_.Calls()[0].name, "SetSourceFileTime");
    }
    host_.ClearCalls();
    // The same points in a well-formed file all arrive, so the failures above come only from the
    // breaks.
    ASSERT_EQ(Import(*alder, Glorie("", points)), 1);
    EXPECT_EQ(Store().points.size(), 25000u);
}

// A file of several pieces: a name end tag to repair where it crosses from one megabyte to the next, and a
// NUL in a later piece that ends the text.
TEST_F(ReadTest, NameRepairAcrossTheReadingPieces) {
    auto alder = Load("Alder");
    ASSERT_TRUE(alder);
    constexpr size_t kPiece = size_t{1} << 20;
    const std::string body = Gpoi("SONY-XYZ", "ab\x83") + Gpoi("SONY-XYZ", "cd");
    for (size_t before = 0; before <= 4; ++before) {
        SCOPED_TRACE(before);
        // A comment pads the file so that "/nb>" of the first name begins `before` bytes ahead of the piece's end.
        const std::string head = "<?xml version=\"1.0\"?>\r\n<!--";
        const std::string rest = "-->\r\n<glorie>" + body + "</glorie>\r\n";
        const size_t tag = rest.find("/nb>");
        // The padding is kPiece − before − head.size() − tag bytes of 'x', which places "/nb>"
        // before bytes short of the first megabyte. Runs with before 0 to 4 move that end tag
        // across the boundary. A megabyte of spaces then pushes the NUL and the broken tag behind
        // it into a later piece.
        const std::string file = head + std::string(kPiece - before - head.size() - tag, 'x') + rest +
                                 std::string(kPiece, ' ') + std::string("\0<broken", 8);
        // Confirms the padding arithmetic before the import relies on it.
        ASSERT_EQ(file.find("/nb>"), kPiece - before);
        ASSERT_EQ(Import(*alder, file), 1);
        ASSERT_EQ(Store().points.size(), 2u);
        EXPECT_EQ(TextOf(Store().points[0], Field::Name), "ab");
        EXPECT_EQ(TextOf(Store().points[1], Field::Name), "cd");
    }
}

// Times written only after the points: the first time text serves every point, not the file's time.
TEST_F(ReadTest, TimesAfterEveryPoint) {
    auto alder = Load("Alder");
    ASSERT_TRUE(alder);
    ASSERT_EQ(Import(*alder, Glorie("", Gpoi("SONY-XYZ") + Gpoi("SONY-XYZ") +
                                            "<format><time>2001-02-03T04:05:06+09:00</time></format>"
                                            "<format><time>2002-02-03T04:05:06+09:00</time></format>")),
              1);
    ASSERT_EQ(Store().points.size(), 2u);
    for (const Point& p : Store().points) EXPECT_EQ(p.GetDateTime(), (DateTime{2001, 2, 3, 4, 5, 6}));
}

// The fields of one gpoi read by one dialect from a small body.
struct FieldCase {
    const char* what;
    const char* dialect;
    std::string gpoiBody;
    Field field;
    std::string expected;  // "<unset>" when the field must stay unset
};

// Int fields print as their number or as "<unset>", the same marker TextOf uses, so one expected
// column serves both field types.
std::string IntText(const Point& p, Field f) {
    auto v = p.Int(f);
    return v ? std::to_string(*v) : "<unset>";
}

TEST_F(ReadTest, FieldsOfSmallBodies) {
    // Alder's cases carry a category of its vendor and Birch's a category of its own, so each file
    // passes the first-gpoi check.
    const std::string sony = "<category vendor=\"SONY-XYZ\">0</category>";
    const std::string kenwood = "<category vendor=\"Kenwood.HDD-NAVI\">01</category>";
    auto media = [](const std::string& format, const std::string& href) {
        return "<linkfile><multimedia format=\"" + format + "\" href=\"" + href + "\"/></linkfile>";
    };
    // From the sound cases: file 21 gives 6, while 22, "abc" and an href without '/' all give 1. A
    // '/' that is the trail byte of a double-byte character is passed over, so the number 17
    // before it gives 2. Birch's mark in "00003101" is 0x01 − 1 = 0.
    const FieldCase cases[] = {
        {"lon before lat: latitude", "Alder", sony + "<poi><point><pos><lon>2</lon><lat>1</lat></pos></point></poi>",
         Field::Latitude, "1"},
        {"lon before lat: no longitude", "Alder",
         sony + "<poi><point><pos><lon>2</lon><lat>1</lat></pos></point></poi>", Field::Longitude, "<unset>"},
        {"pos without lat: first lon", "Alder", sony + "<poi><point><pos><lon>2</lon><lon>3</lon></pos></point></poi>",
         Field::Longitude, "2"},
        {"href of just tel:", "Alder", sony + "<poi><contact href=\"tel:\"/></poi>", Field::Tel, ""},
        {"home page not read by Alder", "Alder", sony + "<poi><contact href=\"http://a\"/></poi>", Field::HomePage,
         "<unset>"},
        {"access not read by Alder", "Alder", sony + "<poi><access><note>a</note></access></poi>", Field::Access,
         "<unset>"},
        {"first note only", "Alder", sony + "<poi><note>a</note><note>b</note></poi>", Field::Comment, "a"},
        {"href /21", "Alder", sony + media("XYZ-SOUND", "file://./XYZ_COMMON/21"), Field::Sound, "6"},
        {"href /16", "Alder", sony + media("XYZ-SOUND", "file://./XYZ_COMMON/16"), Field::Sound, "1"},
        {"href /22", "Alder", sony + media("XYZ-SOUND", "file://./XYZ_COMMON/22"), Field::Sound, "1"},
        {"href /abc", "Alder", sony + media("XYZ-SOUND", "file://./XYZ_COMMON/abc"), Field::Sound, "1"},
        {"href without /", "Alder", sony + media("XYZ-SOUND", "18"), Field::Sound, "1"},
        {"other media format", "Alder", sony + media("WAVE", "file://./XYZ_COMMON/18"), Field::Sound, "<unset>"},
        {"other media format: next linkfile still read", "Cedar",
         media("WAVE", "/18") + media("XYZ-SOUND", "/19"), Field::Sound, "4"},
        {"other media format: address still read", "Alder",
         sony + media("WAVE", "/18") + "<address><zip>1</zip></address>", Field::Zip, "1"},
        {"image comment below zero", "Alder", sony + "<linkfile><image><comment>-4</comment></image></linkfile>",
         Field::Mark, "0"},
        {"Birch optional media of another format hides the multimedia", "Birch",
         kenwood + "<linkfile><optional-media format=\"X\" id=\"3\"/><multimedia format=\"XYZ-SOUND\" href=\"/18\"/>"
                   "</linkfile>",
         Field::Sound, "<unset>"},
        {"Birch optional media id", "Birch", kenwood + "<linkfile><optional-media format=\"MSNAVI\" id=\"61\"/></linkfile>",
         Field::Sound, "61"},
        {"Birch mark of 00003101", "Birch", "<category vendor=\"Kenwood.HDD-NAVI\">00003101</category>", Field::Mark,
         "0"},
        {"radius in a condition without direction", "Cedar",
         "<linkfile><multimedia format=\"XYZ-SOUND\" href=\"/17\"><activate-condition><activate-radius>"
         "<outmost>700</outmost></activate-radius></activate-condition></multimedia></linkfile>",
         Field::Distance, "700"},
        {"radius before the direction", "Cedar",
         "<linkfile><multimedia format=\"XYZ-SOUND\" href=\"/17\"><activate-condition><activate-radius>"
         "<outmost>700</outmost></activate-radius><activate-direction><dcenter>90</dcenter></activate-direction>"
         "</activate-condition></multimedia></linkfile>",
         Field::Distance, "<unset>"},
        {"direction angle", "Cedar",
         "<linkfile><multimedia format=\"XYZ-SOUND\" href=\"/17\"><activate-condition><activate-direction>"
         "<dcenter>90</dcenter></activate-direction></activate-condition></multimedia></linkfile>",
         Field::DirectionAngle, "90"},
        {"address with no known prefecture: no area, no prefecture", "Cedar",
         "<address><address-text>どこか</address-text></address>", Field::Prefecture, "<unset>"},
        {"business hours, cleaned", "Birch",
         kenwood + "<available-time><time-text>10\t時</time-text></available-time>", Field::BusinessHours, "10時"},
        // ア = 83 41: its trail byte is an 'A' that stays.
        {"tel lower-cased after its prefix, a double-byte character kept", "Alder",
         sony + "<poi><contact href=\"TEL:ABCDEFGHIJアKLMN\"/></poi>", Field::Tel, "abcdefghijアklmn"},
        {"home page lower-cased, a double-byte character kept", "Cedar",
         "<poi><contact href=\"HTTP://EXAMPLE.COM/アBC\"/></poi>", Field::HomePage, "http://example.com/アbc"},
        {"href whose last '/' is a trail byte", "Alder", sony + media("XYZ-SOUND", "file://./17\x83/"), Field::Sound,
         "2"},
        {"reference at the end of a long text", "Alder", sony + "<poi><note>0123456789abcdef&amp;</note></poi>",
         Field::Comment, "0123456789abcdef&"},
        {"reference that decodes to a tab", "Alder", sony + "<poi><note>A&#9;B&amp;</note></poi>", Field::Comment,
         "AB&"},
        {"'&' taken by a lead byte", "Alder", sony + "<poi><note>\x83&amp;</note></poi>", Field::Comment,
         "\x83&amp;"},
        {"tab at the end of a long text", "Alder",
         sony + "<poi><name><nb>0123456789abcdef\t</nb></name></poi>", Field::Name, "0123456789abcdef"},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto plugin = Load(c.dialect);
        ASSERT_TRUE(plugin);
        // Cedar accepts a file only with its model; the other dialects get an empty one.
        const std::string model = std::string(c.dialect) == "Cedar" ? "zenrin:its-moNaviPC" : "";
        // The trailing empty gpoi adds a second point, so a count of two shows that both gpois
        // were read and the checked fields belong to the first.
        ASSERT_EQ(Import(*plugin, Glorie(model, "<gpoi>" + c.gpoiBody + "</gpoi><gpoi/>")), 1);
        ASSERT_EQ(Store().points.size(), 2u);
        const Point& p = Store().points[0];
        // The host's field table says whether the field is an int or a text, which decides how its
        // value is read.
        const auto type = pinlore::host::Info(c.field).type;
        const std::string got = type == pinlore::host::FieldType::Int ? IntText(p, c.field) : TextOf(p, c.field);
        EXPECT_EQ(got, c.expected);
    }
}

}  // namespace
}  // namespace glorie_test
