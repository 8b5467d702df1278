// Kenwood MEM files of both layouts through Yucca's real module: images built from the record layout.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "deliverable_host.h"

namespace {

using pinlore::host::DateTime;
using pinlore::host::Field;
using pinlore::host::Plugin;
using pinlore::host::Point;
using Bytes = std::string;

// Record sizes in bytes of the long and short layouts. File appends 4 bytes after 100 records, so
// the only whole images are 108 × 100 + 4 = 10804 and 96 × 100 + 4 = 9604 bytes.
constexpr size_t kLong = 108, kShort = 96;

// Field values that Record places at their layout offsets. The defaults give a used record with
// mark 1, a phone field of all 0xFF bytes (read back as an empty Tel), and direction code 0x40
// with its flag off.
struct Rec {
    uint8_t inUse = 1;
    uint8_t mark = 1;
    std::array<uint8_t, 4> lon{}, lat{};
    Bytes name, reading;
    std::array<uint8_t, 8> phone{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::array<uint8_t, 4> date{};
    uint8_t directionOn = 0;
    uint8_t direction = 0x40;
};

// A record as the layout describes it; the check byte is the longitude's high byte unless told otherwise.
Bytes Record(size_t size, const Rec& r, int check = -1) {
    // Every byte not set below stays zero, including the rest of the name and reading fields after
    // their text.
    Bytes b(size, '\0');
    b[4] = static_cast<char>(r.inUse);
    b[5] = static_cast<char>(r.mark);
    for (size_t i = 0; i < 4; ++i) {
        b[20 + i] = static_cast<char>(r.lon[i]);
        b[24 + i] = static_cast<char>(r.lat[i]);
    }
    // The reader compares byte 12 against the longitude's high byte. Passing a different check
    // value makes the record fail, as DamagedFiles relies on.
    b[12] = static_cast<char>(check < 0 ? r.lon[0] : check);
    // replace writes exactly name.size() bytes from offset 28, so callers keep names within the
    // 16-byte field or they spill into the next field.
    b.replace(28, r.name.size(), r.name);
    b.replace(56, r.reading.size(), r.reading);
    for (size_t i = 0; i < 8; ++i) b[74 + i] = static_cast<char>(r.phone[i]);
    // Only the long layout has bytes from 96 on. Writing them into a 96-byte short record would
    // index past its end.
    if (size == kLong) {
        for (size_t i = 0; i < 4; ++i) b[96 + i] = static_cast<char>(r.date[i]);
        b[101] = static_cast<char>(r.directionOn);
        b[103] = static_cast<char>(r.direction);
    }
    return b;
}

// 100 records (the given ones, then unused) and the 4 bytes after them.
Bytes File(size_t size, const std::vector<Bytes>& records) {
    Bytes f;
    for (const Bytes& r : records) f += r;
    // Pads with zero records, whose in-use byte 0 ends reading, and with the 4 trailing bytes. It
    // also truncates if more than 100 records were given.
    f.resize(size * 100 + 4, '\0');
    return f;
}

class MemFile : public deliverable_test::DeliverableHost {
protected:
    void SetUp() override {
        DeliverableHost::SetUp();
        plugin_ = Load("Yucca");
        ASSERT_TRUE(plugin_);
    }
    // Releases the loaded module before the base class tears down the host it was loaded into.
    void TearDown() override {
        plugin_.reset();
        DeliverableHost::TearDown();
    }
    // Every import in this file goes through the same file name, so only the byte length and
    // content distinguish the layouts.
    BOOL Import(const Bytes& bytes) { return ImportBytes(*plugin_, bytes, "in.mem"); }

    std::unique_ptr<Plugin> plugin_;
};

TEST_F(MemFile, LongRecordsCarryDirectionAndDate) {
    Rec a;
    a.mark = 4;
    a.lon = {0x1F, 0x0E, 0x40, 0x00};  // 141.337778
    a.lat = {0x07, 0xD2, 0x80, 0x00};  // 35.6 (128,160 arc-seconds)
    a.name = "ソース表示ー\x81";        // trail bytes 0x5C and 0x5B; a lead byte with no room for its trail
    // The x padding makes the name exactly 16 bytes with 0x83 in the last byte. 0x81 pairs with
    // the first x, and the trailing lead byte, having no trail in the field, is dropped from the
    // expected name.
    a.name += Bytes(16 - a.name.size() - 1, 'x') + "\x83";
    a.reading = "ﾖﾐ";
    a.phone = {0x03, 0x12, 0x34, 0x56, 0x78, 0xFF, 0xFF, 0xFF};
    a.date = {0x20, 0x09, 0x02, 0x31};  // 31 February passes
    a.directionOn = 1;
    a.direction = 0x40;
    Rec b;
    b.mark = 0;
    b.name = Bytes(16, 'N');  // the whole field, no terminator
    b.date = {0x20, 0x09, 0x13, 0x01};  // month 13
    b.direction = 0x41;
    // Two records of note, then one per direction code, each with its direction flag left off.
    std::vector<Bytes> records = {Record(kLong, a), Record(kLong, b)};
    // The direction codes at the class boundaries.
    const std::pair<uint8_t, const char*> directions[] = {{0x38, "11"}, {0x00, "90"}, {0xF8, "101"},
                                                          {0xC0, "180"}, {0x48, "349"}, {0x07, ""}};
    for (const auto& [code, text] : directions) {
        Rec d;
        d.direction = code;
        records.push_back(Record(kLong, d));
    }
    ASSERT_EQ(Import(File(kLong, records)), TRUE);
    const pinlore::host::PointList& p = Points();
    // 8 points: a, b and the six direction records, with the zero padding records ending the
    // import.
    ASSERT_EQ(p.size(), 8u);

    EXPECT_EQ(p[0].Int(Field::Id), 1);
    EXPECT_EQ(p[0].Int(Field::SaveFlag), 1);
    // The mark byte comes back one lower: 4 reads as 3 here, and 0 reads as -1 for b.
    EXPECT_EQ(p[0].Int(Field::Mark), 3);
    EXPECT_EQ(p[0].Text(Field::Longitude), "141.337778");
    EXPECT_EQ(p[0].Text(Field::Latitude), "35.600000");
    EXPECT_EQ(p[0].Text(Field::Name), "ソース表示ー\x81xx");
    EXPECT_EQ(p[0].Text(Field::Reading), "ﾖﾐ");
    EXPECT_EQ(p[0].Text(Field::Tel), "0312345678");
    // With its flag set, code 0x40 gives angle "0" and Direction 1. Code 0x41 in b gives an empty
    // angle and no Direction at all.
    EXPECT_EQ(p[0].Text(Field::DirectionAngle), "0");
    EXPECT_EQ(p[0].Int(Field::Direction), 1);
    EXPECT_EQ(p[0].GetDateTime(), (DateTime{2009, 2, 31, 0, 0, 0}));

    EXPECT_EQ(p[1].Int(Field::Id), 2);
    EXPECT_EQ(p[1].Int(Field::Mark), -1);
    EXPECT_EQ(p[1].Text(Field::Name), Bytes(16, 'N'));
    EXPECT_EQ(p[1].Text(Field::Tel), "");
    EXPECT_EQ(p[1].Text(Field::DirectionAngle), "");
    EXPECT_FALSE(p[1].Has(Field::Direction));
    // Month 13 is refused and the point takes the file's date, while 31 February above is kept as
    // given.
    EXPECT_EQ(p[1].GetDateTime(), FileDate());

    for (size_t i = 0; i < std::size(directions); ++i) {
        EXPECT_EQ(p[2 + i].Text(Field::DirectionAngle), directions[i].second) << int(directions[i].first);
        EXPECT_FALSE(p[2 + i].Has(Field::Direction));
    }
    // The import records this identifier in the store. DamagedFiles expects it only when the
    // import answers TRUE.
    EXPECT_EQ(host_.Store().navi_guid, "71F72524-1AC6-451A-9948-DDABF3E40F16");
}

TEST_F(MemFile, ShortRecordsHaveNoDirectionAndTheFilesDate) {
    Rec a;
    a.lon = {0x1F, 0x0E, 0x40, 0x00};
    a.name = "A";
    a.phone = {0x09, 0x0A, 0xFF, 0x12, 0xFF, 0xFF, 0xFF, 0xFF};
    Rec stop;
    stop.inUse = 0;
    // The fourth record follows the unused one and is never read.
    ASSERT_EQ(Import(File(kShort, {Record(kShort, a), Record(kShort, a), Record(kShort, stop), Record(kShort, a)})),
              TRUE);
    const pinlore::host::PointList& p = Points();
    ASSERT_EQ(p.size(), 2u);  // the unused record ends the file
    // Each phone byte becomes two hex digits and 0xFF bytes add nothing: 09, 0A, FF, 12 gives
    // "090A12".
    EXPECT_EQ(p[0].Text(Field::Tel), "090A12");
    EXPECT_FALSE(p[0].Has(Field::DirectionAngle));
    EXPECT_FALSE(p[0].Has(Field::Direction));
    EXPECT_EQ(p[0].GetDateTime(), FileDate());
    // Ids number the points read, starting at 1.
    EXPECT_EQ(p[1].Int(Field::Id), 2);
}

// Lengths of neither layout are refused; a first record that fails its check, or is unused, gives no point but
// a finished import.
TEST_F(MemFile, DamagedFiles) {
    Rec a;
    a.lon = {0x1F, 0x0E, 0x40, 0x00};
    Rec unused;
    unused.inUse = 0;
    const struct {
        const char* what;
        Bytes file;
        BOOL result;
    } cases[] = {
        {"one byte more than the long layout", File(kLong, {Record(kLong, a)}) + "x", FALSE},
        {"one byte less than the short layout", File(kShort, {Record(kShort, a)}).substr(1), FALSE},
        {"records without the 4 further bytes", File(kLong, {Record(kLong, a)}).substr(0, kLong * 100), FALSE},
        {"an empty file", "", FALSE},
        {"a first record whose check byte differs", File(kLong, {Record(kLong, a, 0x20), Record(kLong, a)}), TRUE},
        {"an unused first record", File(kShort, {Record(kShort, unused), Record(kShort, a)}), TRUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Import(c.file), c.result);
        EXPECT_TRUE(Points().empty());
        // The identifier is set for every accepted file, even one that yields no point, and left
        // empty for every refused one.
        EXPECT_EQ(host_.Store().navi_guid.empty(), c.result == FALSE);
    }
}

// Yucca offers no writer. The export answers FALSE before any output file is created.
TEST_F(MemFile, NothingIsWritten) {
    Points().push_back(Point{});
    EXPECT_EQ(host_.ExportFile(*plugin_, dir_ + "/out.mem"), FALSE);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/out.mem"));
}

}  // namespace
