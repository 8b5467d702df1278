// POIX files imported through Ebony's real entry table: what reaches the host's point.
#include <map>
#include <string>
#include <vector>

#include "ebony_fixture.h"

namespace ebony_test {
namespace {

using pinlore::host::DateTime;
using pinlore::host::FieldType;

// ソ = 83 5C and 表 = 95 5C carry a backslash as trail byte, ー = 81 5B a '['.
static_assert(sizeof("ソ表ー") == 7, "CP932 literals");

// A CRLF-ended XML declaration naming Shift_JIS, matching the CP932 literals this file holds.
const char kHead[] = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n";

// Wraps a body in the poix root element that the importer requires.
std::string Poix(const std::string& body) { return std::string(kHead) + "<poix>" + body + "</poix>\r\n"; }

// Renders any field as a string so that cases can list expectations as text. An absent field gives
// "<unset>", numbers are decimal, and dates are y-m-d h:m:s without padding. Text falls through
// the switch to the final return.
std::string ValueOf(const Point& p, Field f) {
    if (!p.Has(f)) return "<unset>";
    switch (pinlore::host::Info(f).type) {
    case FieldType::Id:
    case FieldType::Int:
        return std::to_string(*p.Int(f));
    case FieldType::DateTime: {
        const DateTime d = *p.GetDateTime();
        char buf[96];
        std::snprintf(buf, sizeof buf, "%d-%d-%d %d:%d:%d", d.year, d.month, d.day, d.hour, d.minute, d.second);
        return buf;
    }
    case FieldType::Text:
        break;
    }
    return *p.Text(f);
}

using ImportTest = EbonyHost;

// The longitude 139,45,30 becomes 139 + 45/60 + 30/3600 = 139.758333. Surrounding tabs and CRLF
// are trimmed from lat and rt, but nb keeps its inner tab. The note loses its CRLF but keeps \n,
// and the icon comment is added after \n with its tab removed. For −35,30,0 the minutes are added,
// giving −34.5, and with one comma only the degrees count. Ids parse as hex after blanks and
// leading zeros, so 1a → 26 and 0X1A → 0.
TEST_F(ImportTest, FilesBecomeTheirPoint) {
    struct Case {
        const char* what;
        std::string body;
        std::map<Field, std::string> expected;  // fields not named are unset, DateTime aside
        bool fileDate;                          // the point's date is the file's last write
    } cases[] = {
        {"a full file",
         "<format><datum>tokyo</datum><time>2005-06-01T12:34:56+09:00</time></format>"
         "<poi><point><pos><lat>\t35.681236\r\n</lat><lon>139,45,30</lon></pos></point>"
         "<name><nb>ソーラー\t表</nb><rt>ｿｰﾗｰ\r\n</rt></name><note>一行目\r\n二行目\\nです</note>"
         "<contact href=\"TEL:03-1234-5678\"/></poi>"
         "<address><address-text>東京都港区芝公園ソ</address-text><zip>105-0011</zip></address>"
         "<linkfile><optional-media　format=\"HONDA_SOUND\" id=\"0x1A\"><activate-condition>"
         "<activate-radius><outmost>300</outmost><inmost>0</inmost></activate-radius>"
         "<activate-direction><dcenter>5</dcenter></activate-direction></activate-condition></optional-media>"
         "<icon format=\"HONDA_ICON\" id=\"0x0b\"><comment>アイコン\t表</comment></icon></linkfile>",
         {{Field::Id, "1"}, {Field::SaveFlag, "1"}, {Field::Latitude, "35.681236"}, {Field::Longitude, "139.758333"},
          {Field::Name, "ソーラー\t表"}, {Field::Reading, "ｿｰﾗｰ"}, {Field::Comment, "一行目二行目\\nです\\nアイコン表"},
          {Field::Tel, "03-1234-5678"}, {Field::Address, "東京都港区芝公園ソ"}, {Field::Prefecture, "東京都"},
          {Field::Area, "関東"}, {Field::Zip, "105-0011"}, {Field::Sound, "26"}, {Field::Distance, "300"},
          {Field::Direction, "1"}, {Field::DirectionAngle, "11"}, {Field::Mark, "11"},
          {Field::DateTime, "2005-6-1 12:34:56"}},
         false},
        {"an empty root: ID 1 and the file's date only", "", {{Field::Id, "1"}}, true},
        {"a time without zone keeps the file's date",
         "<format><time>2005-06-01T12:34:56</time></format>", {{Field::Id, "1"}}, true},
        {"a zone written Z too", "<format><time>2005-06-01T12:34:56Z</time></format>", {{Field::Id, "1"}}, true},
        {"a time without T", "<format><time>2005-06-01 12:34:56+09:00</time></format>", {{Field::Id, "1"}}, true},
        {"five numbers are no date", "<format><time>2005-06-01T12:34+09:00</time></format>", {{Field::Id, "1"}},
         true},
        {"numbers beyond 32 bits are bounded, not wrapped",
         "<format><time>99999999999-06-01T12:34:56+09:00</time></format>",
         {{Field::Id, "1"}, {Field::DateTime, "2147483647-6-1 12:34:56"}}, false},
        {"values are not range-checked", "<format><time>\r\n2005-13-40T25:61:99+00:00</time></format>",
         {{Field::Id, "1"}, {Field::DateTime, "2005-13-40 25:61:99"}}, false},
        {"degree-minute-second, negative and with one comma",
         "<poi><point><pos><lat>-35,30,0</lat><lon>139,45</lon></pos></point></poi>",
         {{Field::Id, "1"}, {Field::Latitude, "-34.500000"}, {Field::Longitude, "139.000000"}}, true},
        {"a name without nb sets no save flag", "<poi><name><rt>よみ</rt></name></poi>",
         {{Field::Id, "1"}, {Field::Reading, "よみ"}}, true},
        {"a home page in lower case", "<poi><contact href=\"HTTP://Example.COM/A\"/></poi>",
         {{Field::Id, "1"}, {Field::HomePage, "http://example.com/a"}}, true},
        {"tel: alone gives an empty number", "<poi><contact href=\"tel:\"/></poi>",
         {{Field::Id, "1"}, {Field::Tel, ""}}, true},
        {"other schemes are ignored", "<poi><contact href=\"mailto:a@b\"/><contact href=\"tel:1\"/></poi>",
         {{Field::Id, "1"}}, true},
        {"an address the host knows no prefecture of", "<address><address-text>どこか</address-text></address>",
         {{Field::Id, "1"}, {Field::Address, "どこか"}}, true},
        {"ids: capital X reads nothing, negatives are 0",
         "<linkfile><optional-media id=\"-5\"/><icon id=\"0X1A\"/></linkfile>",
         {{Field::Id, "1"}, {Field::Sound, "0"}, {Field::Mark, "0"}}, true},
        {"ids: blanks, zeros and x", "<linkfile><optional-media id=\" 00x01f \"/><icon id=\"1a\"/></linkfile>",
         {{Field::Id, "1"}, {Field::Sound, "31"}, {Field::Mark, "26"}}, true},
        {"an element without id still sets 0", "<linkfile><optional-media/><icon/></linkfile>",
         {{Field::Id, "1"}, {Field::Sound, "0"}, {Field::Mark, "0"}}, true},
        {"a comment without note", "<linkfile><icon id=\"2\"><comment>c</comment></icon></linkfile>",
         {{Field::Id, "1"}, {Field::Mark, "2"}, {Field::Comment, "\\nc"}}, true},
        {"the active- names when no activate- ones",
         "<linkfile><optional-media id=\"3\"><active-condition><active-radius><outmost>500</outmost>"
         "</active-radius><active-direction><dcenter>90</dcenter></active-direction></active-condition>"
         "</optional-media></linkfile>",
         {{Field::Id, "1"}, {Field::Sound, "3"}, {Field::Distance, "500"}, {Field::Direction, "1"},
          {Field::DirectionAngle, "90"}},
         true},
    };
    // Loaded once, then every case goes through the same plugin.
    Load();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the call log lets the order checks below see only this import.
        host_.ClearCalls();
        ASSERT_EQ(Import(Poix(c.body)), TRUE);
        ASSERT_EQ(Store().points.size(), 1u);
        const Point& p = Store().points[0];
        // Every field is checked, so any field the case does not name must be unset.
        for (int i = 0; i < pinlore::host::kFieldCount; ++i) {
            const Field f = static_cast<Field>(i);
            // When the point takes the file's date, that date is compared against the stored
            // source time instead.
            if (f == Field::DateTime && c.fileDate) continue;
            auto it = c.expected.find(f);
            EXPECT_EQ(ValueOf(p, f), it == c.expected.end() ? "<unset>" : it->second) << pinlore::host::Info(f).name;
        }
        if (c.fileDate) {
            const SYSTEMTIME& t = *Store().source_time;
            EXPECT_EQ(p.GetDateTime(), (DateTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond}));
        }
        EXPECT_EQ(Store().navi_guid, kGuid);
        // The host hears of the file first and of the document's owner last, after the one point.
        const auto& calls = host_.Calls();
        ASSERT_GE(calls.size(), 3u);
        EXPECT_EQ(calls.front().name, "SetSourceFileTime");
        EXPECT_EQ(calls[calls.size() - 2].name, "CommitPoint");
        EXPECT_EQ(calls.back().name, "SetNaviGuid");
        EXPECT_EQ(host_.CountCalls("CommitPoint"), 1);
    }
}

// A text the XML parser rejects, another root, or nothing at all: 0, no point, only the file's time told.
TEST_F(ImportTest, OtherFilesGiveNoPoint) {
    // The NUL case is read only up to its first byte, so it counts as an empty text.
    const std::string cases[] = {
        "",
        std::string(kHead) + "<POIX></POIX>",
        std::string(kHead) + "<poi><name><nb>x</nb></name></poi>",
        std::string(kHead) + "<poix><poi><name><nb>x</nb></name></poi>",  // not ended
        std::string(kHead) + "<poix></poix><poix></poix>",
        std::string(kHead) + "<poix><poi></note></poi></poix>",
        std::string("\0<poix></poix>", 14),  // the text ends at its first NUL
        std::string(kHead) + "<poix><1poi/></poix>",
    };
    Load();
    for (const std::string& file : cases) {
        SCOPED_TRACE(file);
        host_.ClearCalls();
        EXPECT_EQ(Import(file), FALSE);
        EXPECT_TRUE(Store().points.empty());
        // Even a rejected file reports its time, exactly once and with nothing after it.
        ASSERT_EQ(host_.Calls().size(), 1u);
        EXPECT_EQ(host_.Calls()[0].name, "SetSourceFileTime");
    }
    host_.ClearCalls();
    // A file that cannot be opened gives FALSE before any host call, not even the file time.
    EXPECT_EQ(host_.ImportFile(*plugin_, dir_ + "/missing.poix"), FALSE);
    EXPECT_TRUE(host_.Calls().empty());
    // Ebony's own export entry answers FALSE even for a file that exists.
    EXPECT_EQ(Entries().ExportFile(WriteFile("out.poix", "").c_str(), 0, 0, nullptr, 0), FALSE);
}

}  // namespace
}  // namespace ebony_test
