// Hazel and the DAT file: the writer's exact bytes against a file built here from the format's layout, the reader
// on such files, round trips, bad files, memo files and the writer's limits.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/rules.h"
#include "navi_fixture.h"

namespace navi_test {
namespace {

namespace rules = pinlore::host::rules;

// ---- the layout -------------------------------------------------------------------------------------------------

constexpr size_t kSize = 719172;
constexpr size_t kRecord = 356;
// The second part mirrors the first. kHeader2 plus the 40-byte header gives kBlocks; four 260-byte
// blocks give kReserve2 = 359693 + 1040 = 360733; 3560 reserve bytes give kRecords2 = 364293. The
// 354879 bytes left before kSize hold 996 whole records and 303 bytes of the next one.
constexpr size_t kReserve = 40, kRecords = 3600, kTrailer = 359600, kHeader2 = 359653, kBlocks = 359693,
                 kReserve2 = 360733, kRecords2 = 364293;

// Offsets inside a record.
constexpr size_t rId = 0, rGroup = 2, rLon = 4, rLat = 8, rMark = 12, rDate = 16, rName = 44, rReading = 88,
                 rPhone = 132, rSound = 160, rImage = 196, rMemo = 232, rMark3D = 332, rSize = 334, rAngle = 337,
                 rDirection = 338, rOn = 340, rTurnpike = 342;

// Offset of a field inside record n of the first record area, e.g. At(2, rSize) = 3600 + 712 + 334
// = 4646.
size_t At(size_t n, size_t field = 0) { return kRecords + n * kRecord + field; }

// Two 0xFF bytes at a record's start give it id 0xFFFF, which ReaderCases shows the reader skips.
void PutFree(Bytes& b, size_t at) { b[at] = b[at + 1] = 0xFF; }

// An image of the file with no point in it: zero bytes, the fixed header bytes, every reserve slot
// and record slot free, and the trailer bytes at kTrailer + 5, + 25 and + 49.
Bytes BlankDat() {
    Bytes b(kSize, 0);
    Fill(b, 0, 4, 0x88);
    PutText(b, 4, "PORE1.00");
    // Bytes 24 to 39 hold four little-endian words, two of them equal to kReserve and kTrailer.
    // ReaderCases overwrites them and still reads every point.
    PutLe32(b, 24, 359560);
    PutLe32(b, 28, 40);
    PutLe32(b, 32, 359572);
    PutLe32(b, 36, 359600);
    for (size_t n = 0; n < 10; ++n) PutFree(b, kReserve + n * kRecord);
    for (size_t n = 0; n < 1000; ++n) PutFree(b, At(n));
    for (size_t t : {kTrailer + 5, kTrailer + 25}) {
        b[t] = 0x68;
        b[t + 1] = 0xA9;
        b[t + 2] = 0x4A;
    }
    b[kTrailer + 49] = 0x01;
    return b;
}

// The second part of the file: the header, four blocks, the reserve records and as many records as fit.
void CopyTail(Bytes& b) {
    // Call this after the records are put. Every copy here takes the first part as it stands, so a
    // record put later would be missing from the second part.
    std::memcpy(&b[kHeader2], &b[0], 40);
    for (size_t n = 0; n < 4; ++n) PutFree(b, kBlocks + n * 260);
    std::memcpy(&b[kReserve2], &b[kReserve], 3560);
    // kSize - kRecords2 = 354879 bytes, so the copy's last record is cut off after 303 bytes.
    std::memcpy(&b[kRecords2], &b[kRecords], kSize - kRecords2);
}

// One record as the file stores it. The defaults are the bytes for a point with nothing set.
struct DatPoint {
    unsigned id = 10;
    int group = 0;
    double lon = 0, lat = 0;
    // The file's mark byte is the host mark plus 10: 10 for mark 0, and 22 for Rich()'s mark 12.
    int markByte = 10;
    DateTime date{};
    std::string name, reading, tel;
    int sound = 0;
    bool directionOn = false, toll = false;
    int degrees = 0;
    std::string image, memoFile;
    int mark3d = 0, size = 2, angle = -1;  // angle -1: the byte for no 3D mark
};

// Writes p into record n of the first area only. Texts get no terminator, so this relies on the
// image being zero after each text.
void PutDat(Bytes& b, size_t n, const DatPoint& p) {
    const size_t r = At(n);
    PutLe16(b, r + rId, p.id);
    b[r + rGroup] = static_cast<uint8_t>(p.group);
    PutLe32(b, r + rLon, ArcUnits(p.lon));
    PutLe32(b, r + rLat, ArcUnits(p.lat));
    b[r + rMark] = static_cast<uint8_t>(p.markByte);
    b[r + 14] = 5;
    // The seven date bytes are day, month, year low byte, year high byte, second, minute, hour;
    // the year 2009 (0x07D9) goes in as 0xD9, 0x07.
    const uint8_t date[7] = {static_cast<uint8_t>(p.date.day),    static_cast<uint8_t>(p.date.month),
                             static_cast<uint8_t>(p.date.year),   static_cast<uint8_t>(p.date.year >> 8),
                             static_cast<uint8_t>(p.date.second), static_cast<uint8_t>(p.date.minute),
                             static_cast<uint8_t>(p.date.hour)};
    std::memcpy(&b[r + rDate], date, 7);
    // The same seven bytes are written a second time at offset 24 of the record.
    std::memcpy(&b[r + 24], date, 7);
    b[r + 40] = b[r + 41] = 0xFF;
    PutText(b, r + rName, p.name);
    PutText(b, r + rReading, p.reading);
    PutText(b, r + rPhone, p.tel);
    rules::EncodeSound(reinterpret_cast<char*>(&b[r + rSound]), p.sound);
    // The direction is encoded at rDirection and also flagged separately by the byte at rOn.
    rules::EncodeDirection(&b[r + rDirection], p.directionOn, p.degrees);
    b[r + rOn] = p.directionOn ? 1 : 0;
    b[r + rTurnpike] = p.toll ? 1 : 0;
    PutText(b, r + rImage, p.image);
    PutText(b, r + rMemo, p.memoFile);
    rules::EncodeMark3D(&b[r + rMark3D], p.mark3d);
    b[r + rSize] = static_cast<uint8_t>(p.size);
    if (p.angle < 0) {
        b[r + rAngle] = 0xE0;
    } else {
        rules::EncodeMark3DAngle(&b[r + rAngle], p.angle);
    }
}

// Rich() as the writer stores it: the name trimmed, the half-width reading widened, the full-width
// telephone digits narrowed, and the memo file named after the record id (10.TXT for id 10).
DatPoint RichInFile(unsigned id = 10) {
    DatPoint p;
    p.id = id;
    p.group = 3;
    p.lon = 139.75;
    p.lat = 35.5;
    p.markByte = 12 + 10;
    p.date = {2009, 3, 7, 10, 20, 30};
    p.name = "ソース表示";
    p.reading = "ソース　ヒョウジ";
    p.tel = "03-1234-5678";
    p.sound = 2;
    p.directionOn = true;
    p.toll = true;
    p.degrees = 90;
    p.image = "map.BMP";
    p.memoFile = std::to_string(id) + ".TXT";
    p.mark3d = 5;
    p.size = 3;
    p.angle = 7;
    return p;
}

// Plain() as the writer stores it: group, mark, sound and size back at their defaults, the empty
// name stored as 無題, no image name, a toll byte of 0 and zero date bytes.
DatPoint PlainInFile(unsigned id) {
    DatPoint p;
    p.id = id;
    p.lon = 139.767125;
    p.lat = 35.681236;
    p.name = "無題";
    p.sound = 1;
    return p;
}

using HazelTest = NaviHost;

// Four points give three records with ids 10, 11 and 12. Unsaved() has save flag 0, so it takes
// neither a record nor an id.
TEST_F(HazelTest, WriterBytesFollowTheLayout) {
    auto hazel = Load("Hazel");
    Point withMemo = Plain();
    // Leading and trailing blanks are dropped, so the memo file holds just "memo".
    withMemo.SetText(Field::Comment, "  memo\t ");
    Store().points = {Rich(), Unsaved(), Plain(), withMemo};
    const std::string path = PathOf("out.dat");
    ASSERT_EQ(host_.ExportFile(*hazel, path), TRUE);

    Bytes want = BlankDat();
    PutDat(want, 0, RichInFile(10));
    PutDat(want, 1, PlainInFile(11));
    DatPoint memo = PlainInFile(12);
    memo.memoFile = "12.TXT";
    PutDat(want, 2, memo);
    CopyTail(want);
    const Bytes got = ReadFile(path);
    ASSERT_EQ(got.size(), kSize);
    // Both headers carry the write date, so both are masked before the whole image is compared.
    MaskWriteDate(got, want, 0);
    MaskWriteDate(got, want, kHeader2);
    EXPECT_TRUE(got == want) << Diff(got, want);
    // The memo folder is named after the file.
    EXPECT_EQ(ReadText(PathOf("out/DETAIL/10.TXT")), "first\r\nソ表");
    EXPECT_EQ(ReadText(PathOf("out/DETAIL/12.TXT")), "memo");
    // Plain() has no comment, so record 11 gets no memo file.
    EXPECT_FALSE(std::filesystem::exists(PathOf("out/DETAIL/11.TXT")));
}

TEST_F(HazelTest, ReaderTakesEveryField) {
    auto hazel = Load("Hazel");
    Bytes file = BlankDat();
    PutDat(file, 0, RichInFile(10));
    PutDat(file, 1, PlainInFile(11));
    CopyTail(file);
    std::filesystem::create_directories(PathOf("in/DETAIL"));
    WriteText(PathOf("in/DETAIL/10.TXT"), "first\r\nsecond");
    // Import writes the image as in.dat, so the reader looks for its memos in in/DETAIL.
    ASSERT_EQ(Import(*hazel, "in.dat", file), TRUE);

    ASSERT_EQ(Store().points.size(), 2u);
    // A successful read sets this GUID, as each reader case also checks.
    EXPECT_EQ(Store().navi_guid, "D84D901E-9994-4229-AE46-8F13A6B0A2A6");
    const Point& p = Store().points[0];
    // The reader numbers points from 1 in the order it reads them, not by the file's record id 10.
    EXPECT_EQ(TextOf(p, Field::Id), "1");
    EXPECT_EQ(IntOf(p, Field::SaveFlag), 1);
    RoundTripWant want = RichRead();
    // On reading, the memo's CRLF comes back as the two-character escape.
    want.comment = "first\\nsecond";
    ExpectPoint(p, want);
    ExpectPlainRead(Store().points[1], FileDate());
}

TEST_F(HazelTest, ReaderCases) {
    struct Case {
        const char* what;
        void (*edit)(Bytes&);
        std::vector<std::string> names;  // of the points read, in order
        void (*check)(const pinlore::host::PointList&, const DateTime& fileDate);
    };
    // Each case starts from three records named A, B and C (ids 10 to 12, Rich() values, no memo
    // file), edits some bytes and lists the names expected back.
    const Case cases[] = {
        {"record id 0xFFFF is skipped even with a name, 0x00FF is read",
         [](Bytes& b) {
             PutLe16(b, At(0), 0xFFFF);
             PutLe16(b, At(1), 0x00FF);
         },
         {"B", "C"},
         [](const pinlore::host::PointList& p, const DateTime&) { EXPECT_EQ(TextOf(p[0], Field::Id), "1"); }},
        {"name byte 0xFF or 0 is skipped and takes no id; later records are read",
         [](Bytes& b) {
             b[At(0, rName)] = 0xFF;
             b[At(1, rName)] = 0;
         },
         {"C"},
         [](const pinlore::host::PointList& p, const DateTime&) { EXPECT_EQ(TextOf(p[0], Field::Id), "1"); }},
        {"mark byte 5 gives 0; group byte kept as it is; size above 4 gives 2",
         [](Bytes& b) {
             b[At(0, rMark)] = 5;
             b[At(1, rGroup)] = 200;
             b[At(2, rSize)] = 5;
         },
         {"A", "B", "C"},
         [](const pinlore::host::PointList& p, const DateTime&) {
             EXPECT_EQ(IntOf(p[0], Field::Mark), 0);
             EXPECT_EQ(IntOf(p[1], Field::Group), 200);
             EXPECT_EQ(IntOf(p[2], Field::Mark3DSize), 2);
         }},
        {"year 1969 and day 0 take the file's time, hour 24 and 31 February pass",
         [](Bytes& b) {
             // Putting 1969 in the year bytes fails the date check, so the reader uses the file's
             // time.
             PutLe16(b, At(0, rDate + 2), 1969);
             b[At(1, rDate)] = 0;
             b[At(2, rDate)] = 31;
             b[At(2, rDate + 1)] = 2;
             // Byte 6 of the date is the hour; 24 and 31 February are both kept as they are.
             b[At(2, rDate + 6)] = 24;
         },
         {"A", "B", "C"},
         [](const pinlore::host::PointList& p, const DateTime& fileDate) {
             EXPECT_EQ(p[0].GetDateTime(), fileDate);
             EXPECT_EQ(p[1].GetDateTime(), fileDate);
             EXPECT_EQ(p[2].GetDateTime(), (DateTime{2009, 2, 31, 24, 20, 30}));
         }},
        {"header lengths are never read", [](Bytes& b) { Fill(b, 12, 28, 0xEE); }, {"A", "B", "C"}, nullptr},
        {"a short last record ends the reading",
         [](Bytes& b) { b.resize(At(2) + kRecord - 1); },
         {"A", "B"}, nullptr},
        {"no room for a record: no point", [](Bytes& b) { b.resize(3955); }, {}, nullptr},
    };
    auto hazel = Load("Hazel");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = BlankDat();
        for (size_t n = 0; n < 3; ++n) {
            DatPoint p = RichInFile(static_cast<unsigned>(10 + n));
            p.name = std::string(1, static_cast<char>('A' + n));
            p.memoFile.clear();
            PutDat(file, n, p);
        }
        CopyTail(file);
        // The edit comes after CopyTail, so the second part keeps the unedited records. The
        // skipped-record cases therefore show that the reader goes by the first part.
        c.edit(file);
        ASSERT_EQ(Import(*hazel, "case.dat", file), TRUE);
        std::vector<std::string> names;
        for (const Point& p : Store().points) names.push_back(TextOf(p, Field::Name));
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(Store().navi_guid, "D84D901E-9994-4229-AE46-8F13A6B0A2A6");
        // The checks index p[0] to p[2], so they run only when the names, and with them the count,
        // came back as expected.
        if (c.check && names == c.names) c.check(Store().points, FileDate());
    }
}

// 1000 used records give 1000 points; the copy of the records further on is never read.
TEST_F(HazelTest, AThousandRecordsAndNoMore) {
    auto hazel = Load("Hazel");
    Bytes file = BlankDat();
    // Fills every slot of the first area, up to kTrailer.
    for (size_t n = 0; n < 1000; ++n) {
        DatPoint p = PlainInFile(static_cast<unsigned>(10 + n));
        p.name = "P" + std::to_string(n);
        PutDat(file, n, p);
    }
    CopyTail(file);
    ASSERT_EQ(Import(*hazel, "full.dat", file), TRUE);
    ASSERT_EQ(Store().points.size(), 1000u);
    EXPECT_EQ(TextOf(Store().points[999], Field::Name), "P999");
    // Ids run from 1, so the 1000th point gets "1000".
    EXPECT_EQ(TextOf(Store().points[999], Field::Id), "1000");

    // Exporting 1001 points writes the first 1000 and succeeds.
    Store().points.push_back(Store().points[Store().points.size() - 1]);
    const std::string path = PathOf("again.dat");
    ASSERT_EQ(host_.ExportFile(*hazel, path), TRUE);
    ASSERT_EQ(host_.ImportFile(*hazel, path), TRUE);
    ASSERT_EQ(Store().points.size(), 1000u);
}

TEST_F(HazelTest, BadFilesAreRefused) {
    Bytes good = BlankDat();
    PutDat(good, 0, RichInFile());
    Bytes wrongVersion = good;
    // Byte 11 is the last character of the signature written at offset 4 by BlankDat().
    wrongVersion[11] = '1';
    Bytes v04 = good;
    // A signature that differs from BlankDat()'s in one character must also be refused.
    PutText(v04, 4, "PORC1.00");
    // 39 bytes is one short of the 40-byte header. 11 bytes ends just before the signature's last
    // character.
    const std::vector<BadFile> cases = {
        {"last signature character 1", wrongVersion},
        {"V04 signature", v04},
        {"shorter than the header", Bytes(good.begin(), good.begin() + 39)},
        {"signature cut", Bytes(good.begin(), good.begin() + 11)},
        {"empty", Bytes{}},
    };
    auto hazel = Load("Hazel");
    ExpectRefused(*hazel, ".dat", cases);
}

TEST_F(HazelTest, RoundTripKeepsEveryField) {
    auto hazel = Load("Hazel");
    Point b = Edges();
    // A long image name with a non-ASCII character before its extension must come back unchanged.
    b.SetText(Field::ImageFile, std::string(26, 'z') + "ソ.bmp");
    b.SetText(Field::Comment, "表\\nー");
    // Edges() carries Plain()'s .jpg image name and no comment, which EdgesRead() expects back
    // empty. That is why this test sets both here and again in w.
    Store().points = {Rich(), b};
    const std::string path = PathOf("trip.dat");
    ASSERT_EQ(host_.ExportFile(*hazel, path), TRUE);
    ASSERT_EQ(host_.ImportFile(*hazel, path), TRUE);
    ASSERT_EQ(Store().points.size(), 2u);

    ExpectPoint(Store().points[0], RichRead());
    RoundTripWant w = EdgesRead();
    w.image = std::string(26, 'z') + "ソ.bmp";
    w.comment = "表\\nー";
    ExpectPoint(Store().points[1], w);
}

// A second export replaces the memo files of the record ids it writes and leaves every other memo as it is.
TEST_F(HazelTest, SecondExportReplacesOnlyItsOwnMemos) {
    auto hazel = Load("Hazel");
    const std::string path = PathOf("out.dat");
    // Two Rich() points leave the memos 10.TXT and 11.TXT.
    Store().points = {Rich(), Rich()};
    ASSERT_EQ(host_.ExportFile(*hazel, path), TRUE);
    WriteText(PathOf("out/DETAIL/12.TXT"), "someone else's");
    Point changed = Rich();
    changed.SetText(Field::Comment, "new");
    Store().points = {changed};
    // Only record 10 is written this time. 10.TXT takes the new comment, while 11.TXT and the
    // hand-written 12.TXT keep their texts.
    ASSERT_EQ(host_.ExportFile(*hazel, path), TRUE);
    EXPECT_EQ(ReadText(PathOf("out/DETAIL/10.TXT")), "new");
    EXPECT_EQ(ReadText(PathOf("out/DETAIL/11.TXT")), "first\r\nソ表");
    EXPECT_EQ(ReadText(PathOf("out/DETAIL/12.TXT")), "someone else's");
}

// A failed export leaves every file and folder as it was: the old file, its memos with their old texts, no new memo
// and no new folder.
TEST_F(HazelTest, AFailedExportChangesNoFile) {
    auto hazel = Load("Hazel");
    Store().points = {Rich(), Rich()};
    ASSERT_EQ(host_.ExportFile(*hazel, PathOf("out.dat")), TRUE);
    const auto before = Contents();
    ASSERT_EQ(before.count("out/DETAIL/11.TXT"), 1u);
    Point changed = Rich();
    changed.SetText(Field::Comment, "changed");
    Store().points = {changed, changed, changed};
    {
        // Half a file's size (359586 bytes) is too small for the DAT file, so each export fails
        // partway. The limit ends with the block.
        deliverable_test::FileSizeLimit limit(kSize / 2);
        EXPECT_EQ(host_.ExportFile(*hazel, PathOf("out.dat")), FALSE);
        // A fresh path checks that a failed export also leaves behind no new file and no new memo
        // folder, since Contents() must match.
        EXPECT_EQ(host_.ExportFile(*hazel, PathOf("fresh.dat")), FALSE);
    }
    EXPECT_EQ(Contents(), before);
}

TEST_F(HazelTest, FailedWriteAnswersZero) {
    auto hazel = Load("Hazel");
    Store().points = {Plain()};
    EXPECT_EQ(host_.ExportFile(*hazel, PathOf("no/such/folder/out.dat")), FALSE);
    // FullDevice() is empty where the system offers no full device, and this part is then skipped.
    if (!FullDevice().empty()) {
        EXPECT_EQ(host_.ExportFile(*hazel, FullDevice()), FALSE);
    }
}

}  // namespace
}  // namespace navi_test
