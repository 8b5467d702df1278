// Clarion PNT 550 (Larch) and 250 (Rowan) files through the real modules: images built from the record layout.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "deliverable_host.h"
#include "platform/files.h"

namespace {

using pinlore::host::DateTime;
using pinlore::host::Field;
using pinlore::host::Plugin;
using pinlore::host::Point;
using Bytes = std::string;

// Per-variant facts: plugin name, the status byte a record carries at offset 3, the date and
// checksum offsets, whether bytes 152 and 154 hold a group, and the writer's padded file size.
struct Layout {
    const char* name;
    uint8_t status;
    size_t date;
    size_t checksum;
    bool group;
    size_t padded;
};
// Padded sizes are the 48-byte header plus the device's slots: 48 + 550 × 256 = 140848, and 48 +
// 250 × 256 = 64048 for Rowan.
const Layout kLarch = {"Larch", 2, 156, 164, true, 140848};
const Layout kRowan = {"Rowan", 1, 152, 160, false, 64048};

void Put(Bytes& b, size_t at, const Bytes& bytes) { b.replace(at, bytes.size(), bytes); }
// Writes the low width bytes of v, most significant first. For example, flags 0x8000 at width 2
// become 0x80, 0x00.
void PutBe(Bytes& b, size_t at, uint32_t v, int width) {
    for (int i = 0; i < width; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * (width - 1 - i)));
}
uint32_t GetBe32(const Bytes& b, size_t at) {
    uint32_t v = 0;
    // The uint8_t cast stops a negative char from sign-extending over the bits already shifted in.
    for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
    return v;
}

// A 25-character signature and 23 zero bytes make the 48-byte header, the offset where the first
// record starts.
Bytes Header() { return Bytes("Clarion Point Data Format") + Bytes(23, '\0'); }

struct Rec {
    uint32_t lon = 0, lat = 0;
    Bytes name, address, reading, tel, image;
    uint8_t mark = 0;
    uint16_t flags = 0x8000;
    uint8_t group = 0;  // the byte at 152 and 154 of the 550 variant
    std::array<uint8_t, 6> date{};  // hour, minute, second, year - 2000, month, day
    int status = -1;                // -1: the layout's own
};

// A record as the layout describes it, its checksum over the words from offset 4.
Bytes Record(const Layout& l, const Rec& r) {
    // Every record is 256 bytes. Fields not set stay zero, which also ends their texts.
    Bytes b(256, '\0');
    b[3] = static_cast<char>(r.status < 0 ? l.status : r.status);
    PutBe(b, 4, r.lon, 4);
    PutBe(b, 8, r.lat, 4);
    Put(b, 12, r.name);
    Put(b, 52, r.address);
    Put(b, 92, r.reading);
    Put(b, 124, r.tel);
    Put(b, 140, r.image);
    b[149] = static_cast<char>(r.mark);
    PutBe(b, 150, r.flags, 2);
    // The group is duplicated into both bytes and is only written for the 550 variant.
    if (l.group) b[152] = b[154] = static_cast<char>(r.group);
    for (size_t i = 0; i < 6; ++i) b[l.date + i] = static_cast<char>(r.date[i]);
    uint32_t sum = 0;
    // Sums big-endian words from offset 4 up to the checksum, wrapping modulo 2^32. That is 40
    // words for Larch and 39 for Rowan. The sum covers the date, so it must come after every field
    // is placed.
    for (size_t o = 4; o < l.checksum; o += 4) sum += GetBe32(b, o);
    PutBe(b, l.checksum, sum, 4);
    return b;
}

Point MakePoint(std::initializer_list<std::pair<Field, const char*>> texts,
                std::initializer_list<std::pair<Field, int>> ints, const DateTime* date = nullptr) {
    Point p;
    for (const auto& [f, v] : texts) p.SetText(f, v);
    for (const auto& [f, v] : ints) p.SetInt(f, v);
    if (date) p.SetDateTime(*date);
    return p;
}

// The parameter is the layout. LarchReadsHigherStatusBytesAsPoints uses the same fixture
// unparameterized, passing layouts explicitly.
class ClarionFile : public deliverable_test::DeliverableHost, public ::testing::WithParamInterface<Layout> {
protected:
    void TearDown() override {
        plugins_.clear();
        DeliverableHost::TearDown();
    }
    // Keeps every loaded module in plugins_ until TearDown, so the returned reference stays valid.
    // A module that fails to load throws and fails the test.
    Plugin& Load(const Layout& l) {
        auto p = DeliverableHost::Load(l.name);
        if (!p) throw std::runtime_error(std::string(l.name) + " did not load");
        plugins_.push_back(std::move(p));
        return *plugins_.back();
    }
    BOOL Import(const Layout& l, const Bytes& bytes) { return ImportBytes(Load(l), bytes, "in.pnt"); }

    std::vector<std::unique_ptr<Plugin>> plugins_;
};

// The points of the writer tests: CP932 names with 0x5C and 0x5B trail bytes and a character without a JIS code
// (0xFB 0xFC, an IBM extension), readings, an address, telephone numbers, picture names, sounds 0, 17 and 16,
// groups 3, 6 (the first beyond the device's 0-5) and 5, marks 7, 256 (the first beyond a byte) and 255.
const DateTime kDate1{2009, 3, 7, 10, 20, 30};
// Year 2255 is stored as 2255 − 2000 = 255, the largest year byte.
const DateTime kDate2{2255, 12, 31, 23, 59, 59};
// 25 characters, more than the 40-byte address field at 52 to 92 can take.
std::string TwentyFiveA() {
    std::string s;
    for (int i = 0; i < 25; ++i) s += "あ";
    return s;
}
// The second point has SaveFlag 0, so the writer emits three records, not four.
std::vector<Point> WriterPoints() {
    static const std::string longAddress = TwentyFiveA();
    return {
        MakePoint({{Field::Name, "ソース表示ー\xFB\xFC"}, {Field::Longitude, "139.5"}, {Field::Latitude, "35.0"},
                   {Field::Address, "東京都港区"}, {Field::Reading, "そーす"},
                   {Field::Tel, "０３ー１２３４ー５６７８"}, {Field::ImageFile, "2:ABCDEFGHIJ.BMP"}},
                  {{Field::Mark, 7}, {Field::Sound, 0}, {Field::Group, 3}}, &kDate1),
        MakePoint({{Field::Name, "skipped"}}, {{Field::SaveFlag, 0}}),
        MakePoint({{Field::Name, " Aあ\t"}, {Field::Longitude, "135.25"}, {Field::Latitude, "34.5"},
                   {Field::Tel, "12"}, {Field::ImageFile, "s:PHOTO.jpg"}},
                  {{Field::Mark, 256}, {Field::Sound, 17}, {Field::Group, 6}}, &kDate2),
        MakePoint({{Field::Longitude, " 140.0\\n"}, {Field::Latitude, "36.000000"}, {Field::Address, longAddress.c_str()},
                   {Field::ImageFile, "5:PHOTO.jpg"}},
                  {{Field::Mark, 255}, {Field::Sound, 16}, {Field::Group, 5}}),
    };
}

// What the layout says those points become.
Bytes ExpectedImage(const Layout& l) {
    Rec r1;
    // Coordinates are in units of 1/2048 arc-second: 139.5 × 3600 × 2048 = 1028505600 =
    // 0x3D4DC000, and 35.0 gives 0x0F618000.
    r1.lon = 0x3D4DC000;  // 139.5 degrees
    r1.lat = 0x0F618000;
    r1.name = "\x25\x3D\x21\x3C\x25\x39\x49\x3D\x3C\x28\x21\x3C\x22\x2E";  // ソース表示ー〓
    r1.address = "\x45\x6C\x35\x7E\x45\x54\x39\x41\x36\x68";            // 東京都港区
    r1.reading = "\x83\x5C\x81\x5B\x83\x58";                            // ソース
    r1.tel = "0312345678";
    r1.image = "ABCDEFGH";
    r1.mark = 7;
    r1.flags = 0x8000 | 0x4000 | 0x2000 | 0x1000 | 0x07E0 | (1 << 2) | 0x2;
    // Group 3 is written as 0x30, group 5 below as 0x50, and group 6, outside 0 to 5, as 0.
    r1.group = 0x30;
    r1.date = {10, 20, 30, 9, 3, 7};

    Rec r2;
    r2.lon = 0x3B6FA000;  // 135.25
    r2.lat = 0x0F294000;  // 34.5
    // The leading space and trailing tab of the name are not written.
    r2.name = Bytes("\xFF\x41\x24\x22", 4);
    // Only the base name is stored. The reader rebuilds "s:PHOTO.jpg" from it and the flags.
    r2.image = "PHOTO";
    r2.mark = 1;
    r2.flags = 0x8000 | 0x1000 | (5 << 2);  // sound 17 stored as sound 1
    r2.group = 0;
    r2.date = {23, 59, 59, 255, 12, 31};

    Rec r3;
    r3.lon = 0x3D860000;  // 140
    r3.lat = 0x0FD20000;  // 36
    r3.name = "\x4C\x35\x42\x6A";  // 無題
    // Only 19 of the 25 two-byte characters, 38 of the field's 40 bytes, are expected.
    for (int i = 0; i < 19; ++i) r3.address += "\x24\x22";
    r3.mark = 255;
    r3.flags = 0x8000 | (15 << 5);
    r3.group = 0x50;
    r3.date = {0, 0, 0, 48, 0, 0};  // no date: year 0

    Bytes image = Header() + Record(l, r1) + Record(l, r2) + Record(l, r3);
    // Zero bytes fill the unused slots up to the variant's full size.
    image.resize(l.padded, '\0');
    return image;
}

TEST_P(ClarionFile, WriterBytesFollowTheLayout) {
    const Layout& l = GetParam();
    Points() = WriterPoints();
    ASSERT_EQ(host_.ExportFile(Load(l), PathOf("out.pnt")), TRUE);
    const Bytes got = ReadFile(PathOf("out.pnt"));
    const Bytes want = ExpectedImage(l);
    ASSERT_EQ(got.size(), l.padded);
    for (size_t k = 0; k < 4; ++k) {
        // The header and each of the three records are compared separately, so a failure names the
        // part that differs. The whole comparison afterwards catches the padding.
        const size_t at = k == 0 ? 0 : 48 + (k - 1) * 256;
        const size_t n = k == 0 ? 48 : 256;
        EXPECT_EQ(got.substr(at, n), want.substr(at, n)) << (k == 0 ? "header" : "record " + std::to_string(k));
    }
    EXPECT_TRUE(got == want) << "the padding differs";
}

TEST_P(ClarionFile, EveryFieldRoundTrips) {
    const Layout& l = GetParam();
    Points() = WriterPoints();
    Plugin& plugin = Load(l);
    ASSERT_EQ(host_.ExportFile(plugin, PathOf("out.pnt")), TRUE);
    ASSERT_EQ(host_.ImportFile(plugin, PathOf("out.pnt")), TRUE);
    const pinlore::host::PointList& p = Points();
    ASSERT_EQ(p.size(), 3u);
    // The first 38 bytes of the long address, the same 19 characters the writer kept.
    const std::string nineteen = TwentyFiveA().substr(0, 38);
    struct Want {
        const char* name;
        const char* lon;
        const char* lat;
        std::string address;
        const char* reading;  // nullptr: not set
        const char* tel;
        const char* image;
        int mark, sound, group;
    };
    const Want want[] = {
        {"ソース表示ー〓", "139.500000", "35.000000", "東京都港区", "ソース", "0312345678", "2:ABCDEFGH.bmp", 7, 0, 3},
        {"Aあ", "135.250000", "34.500000", "", nullptr, nullptr, "s:PHOTO.jpg", 1, 1, 0},
        {"無題", "140.000000", "36.000000", nineteen, nullptr, nullptr, nullptr, 255, 16, 5},
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Want& w = want[i];
        EXPECT_EQ(p[i].Int(Field::Id), static_cast<int>(i) + 1);
        EXPECT_EQ(p[i].Int(Field::SaveFlag), 1);
        EXPECT_EQ(p[i].Text(Field::Name), w.name);
        EXPECT_EQ(p[i].Text(Field::Longitude), w.lon);
        EXPECT_EQ(p[i].Text(Field::Latitude), w.lat);
        EXPECT_EQ(p[i].Text(Field::Address), w.address);
        // Text yields an optional, and nullptr in Want stands for a field the reader leaves unset.
        EXPECT_EQ(p[i].Text(Field::Reading), w.reading ? std::optional<std::string>(w.reading) : std::nullopt);
        EXPECT_EQ(p[i].Text(Field::Tel), w.tel ? std::optional<std::string>(w.tel) : std::nullopt);
        EXPECT_EQ(p[i].Text(Field::ImageFile), w.image ? std::optional<std::string>(w.image) : std::nullopt);
        EXPECT_EQ(p[i].Int(Field::Mark), w.mark);
        EXPECT_EQ(p[i].Int(Field::Sound), w.sound);
        // Only the 550 variant carries a group, and the 250 leaves the field unset.
        EXPECT_EQ(p[i].Int(Field::Group), l.group ? std::optional<int>(w.group) : std::nullopt);
    }
    EXPECT_EQ(p[0].Text(Field::Prefecture), "東京都");
    EXPECT_TRUE(p[0].Has(Field::Area));
    EXPECT_FALSE(p[1].Has(Field::Prefecture));
    EXPECT_EQ(p[0].GetDateTime(), kDate1);
    EXPECT_EQ(p[1].GetDateTime(), kDate2);
    EXPECT_EQ(p[2].GetDateTime(), FileDate());  // written without a month
    // Each variant records its own identifier.
    EXPECT_EQ(host_.Store().navi_guid, l.group ? "6CC268EB-2F30-4AFE-84B7-23BE8EE0C438"
                                               : "EBA48A10-4119-47BF-B435-13D032A1D991");
}

TEST_P(ClarionFile, MoreRecordsThanTheDeviceHoldsAreKept) {
    const Layout& l = GetParam();
    for (int i = 0; i < 300; ++i) Points().push_back(MakePoint({{Field::Name, "x"}}, {}));
    ASSERT_EQ(host_.ExportFile(Load(l), PathOf("out.pnt")), TRUE);
    // 48 + 300 × 256 = 76848 bytes. This exceeds Rowan's 64048, so all 300 records are kept
    // unpadded, while Larch still pads to 140848.
    EXPECT_EQ(ReadFile(PathOf("out.pnt")).size(), std::max<size_t>(48 + 300 * 256, l.padded));
}

TEST_P(ClarionFile, FailedWritesAnswerZero) {
    const Layout& l = GetParam();
    Points() = WriterPoints();
    Plugin& plugin = Load(l);
    EXPECT_EQ(host_.ExportFile(plugin, PathOf("no/such/folder/out.pnt")), FALSE);
    // The last data may fail only as the file is closed.
    platform::FileFailNextClose(ERROR_DISK_FULL);
    EXPECT_EQ(host_.ExportFile(plugin, PathOf("out.pnt")), FALSE);
    // The injected close failure affects one export only, so the next one succeeds.
    EXPECT_EQ(host_.ExportFile(plugin, PathOf("out.pnt")), TRUE);
    // The full device can't be made everywhere, so this case is skipped when it is absent.
    if (!FullDevice().empty()) {
        EXPECT_EQ(host_.ExportFile(plugin, FullDevice()), FALSE);
    }
}

// The code has no sign and 32 bits: what it cannot hold is pinned to its ends instead of overflowing.
TEST_P(ClarionFile, CoordinatesOutsideTheCodeArePinned) {
    const Layout& l = GetParam();
    // -139.5 pins to 0 and 1e20 to 0xFFFFFFFF. nan is written as 0.
    Points() = {MakePoint({{Field::Longitude, "-139.5"}, {Field::Latitude, "1e20"}}, {}),
                MakePoint({{Field::Longitude, "nan"}, {Field::Latitude, "0.0000001"}}, {})};
    ASSERT_EQ(host_.ExportFile(Load(l), PathOf("out.pnt")), TRUE);
    const Bytes got = ReadFile(PathOf("out.pnt"));
    EXPECT_EQ(got.substr(48 + 4, 8), Bytes("\0\0\0\0\xFF\xFF\xFF\xFF", 8));
    // 0.0000001 × 3600 × 2048 = 0.73728 units.
    EXPECT_EQ(got.substr(48 + 256 + 4, 8), Bytes("\0\0\0\0\0\0\0\x01", 8));  // 0.7372800 units rounds up
}

// The reader on hand-built images: empty slots, the fields as the flags tell, odd codes taken as they come.
TEST_P(ClarionFile, ReaderTakesTheRecordsAsTheFlagsSay) {
    const Layout& l = GetParam();
    Rec a;
    a.lon = 0x3D4DC000;
    // The non-JIS pairs are dropped and FF 5C reads as a backslash.
    a.name = Bytes("\x25\x3D\x7F\x7F\x24\x22\x01\x01\xFF\x5C", 10);  // ソ, not JIS, あ, not JIS, '\'
    a.address = Bytes("\xFF\x41\xFF\x00\x24\x22", 6);                 // A, then FF 00 ends the text
    a.reading = "unflagged";
    a.tel = "0123456789012345";  // the whole field, no terminator
    a.image = "ABCDEFGHI";       // nine bytes, no terminator
    a.flags = 0x8000 | 0x2000 | 0x1000 | (6 << 2) | (0x3F << 5);
    a.group = 0xF3;
    a.date = {1, 2, 3, 4, 5, 0};  // no day
    Rec b;
    b.flags = 0x8000 | 0x4000 | 0x1000 | (4 << 2) | (15 << 5) | 0x2;
    b.reading = Bytes(32, 'r');
    b.date = {0, 0, 0, 0, 1, 1};
    Rec empty;
    // Status 0 marks an empty slot. It is skipped, and b still gets Id 2, since ids count points,
    // not slots.
    empty.status = 0;
    // The 255 trailing bytes are less than a record and yield no point.
    const Bytes file = Header() + Record(l, a) + Record(l, empty) + Record(l, b) + Bytes(255, '\x02');
    ASSERT_EQ(Import(l, file), TRUE);
    const pinlore::host::PointList& p = Points();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].Text(Field::Name), "ソあ\\");
    EXPECT_EQ(p[0].Text(Field::Address), "A");
    EXPECT_FALSE(p[0].Has(Field::Reading));
    EXPECT_EQ(p[0].Text(Field::Tel), "0123456789012345");
    // All nine bytes are kept, with a prefix and extension taken from the flags.
    EXPECT_EQ(p[0].Text(Field::ImageFile), "7:ABCDEFGHI.jpg");
    EXPECT_EQ(p[0].Int(Field::Sound), 0);
    // Day 0 is refused, so the file's date is used. b's year byte 0 with month 1 and day 1 reads
    // as 2000-01-01.
    EXPECT_EQ(p[0].GetDateTime(), FileDate());
    EXPECT_EQ(p[1].Int(Field::Id), 2);
    EXPECT_EQ(p[1].Text(Field::Reading), std::string(32, 'r'));
    EXPECT_EQ(p[1].Text(Field::ImageFile), "5:.bmp");
    EXPECT_EQ(p[1].Int(Field::Sound), 16);
    EXPECT_EQ(p[1].GetDateTime(), (DateTime{2000, 1, 1, 0, 0, 0}));
    // The group is the high nibble of the byte: 0xF3 reads as 15.
    EXPECT_EQ(p[0].Int(Field::Group), l.group ? std::optional<int>(15) : std::nullopt);
}

// Files that are not the variant's, or not Clarion files at all: 0, and the host holds no point of them.
TEST_P(ClarionFile, ForeignFilesGiveNoPoint) {
    const Layout& l = GetParam();
    const Layout& other = l.group ? kRowan : kLarch;
    Rec r;
    r.name = "\x24\x22";
    Rec foreign = r;
    // Only the status byte is changed, and the checksum is recomputed for it.
    foreign.status = other.status;
    const Bytes own = Record(l, r);
    struct Case {
        const char* what;
        Bytes file;
    };
    Bytes badSignature = Header() + own;
    // Changes the last character of the 25-character signature.
    badSignature[24] = 'f';
    const Case cases[] = {
        {"the other variant's file", Header() + Record(other, r) + Record(other, r)},
        {"the other variant's record after own points", Header() + own + own + Record(l, foreign)},
        {"a header cut short", Header().substr(0, 47)},
        {"only the signature", Header().substr(0, 25)},
        {"a wrong signature", badSignature},
        {"an empty file", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Import(l, c.file), FALSE);
        EXPECT_TRUE(Points().empty());
        // Even with two valid own records before the foreign one, no point is committed, so the
        // whole file is refused before any point reaches the host.
        EXPECT_EQ(host_.CountCalls("CommitPoint"), 0);
        EXPECT_EQ(host_.Store().navi_guid, "");
        // Resets the call count so that each case counts only its own calls.
        host_.ClearCalls();
    }
    // A header and nothing else is a file without points.
    EXPECT_EQ(Import(l, Header()), TRUE);
    EXPECT_TRUE(Points().empty());
}

// Test names carry the variant name, Larch or Rowan.
INSTANTIATE_TEST_SUITE_P(Variants, ClarionFile, ::testing::Values(kLarch, kRowan),
                         [](const auto& info) { return std::string(info.param.name); });

// The 550 reads every status from 2 on as a point; the 250 refuses them.
TEST_F(ClarionFile, LarchReadsHigherStatusBytesAsPoints) {
    Rec r;
    r.status = 200;
    // Status 200 is read as a point by Larch. The same image is refused by Rowan, whose records
    // carry status 1.
    EXPECT_EQ(Import(kLarch, Header() + Record(kLarch, r)), TRUE);
    EXPECT_EQ(Points().size(), 1u);
    EXPECT_EQ(Import(kRowan, Header() + Record(kLarch, r)), FALSE);
    EXPECT_TRUE(Points().empty());
}

}  // namespace
