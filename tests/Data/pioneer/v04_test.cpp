// Aspen and the V04 image: the writer's exact bytes against an image built here from the format's layout, the
// reader on such images, round trips, bad files, memo files and the writer's limits.
#include <sys/stat.h>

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

constexpr size_t kSize = 79108;

// Offsets and widths of the arrays.
constexpr size_t kIndex = 40, kGroup = 440, kName = 840, kPos = 9640, kMark = 11240, kMark3D = 12040,
                 kMark3DSize = 12440, kMark3DAngle = 12840, kTurnpike = 13240, kReading = 13640, kPhone = 22440,
                 kSound = 28040, kImage = 34440, kDate = 40840, kTime = 41640, kDate2 = 42440, kTime2 = 43240,
                 kOne1 = 44040, kPos2 = 44440, kFF32 = 57240, kFF4 = 63640, kFF2 = 64440, kDirection = 64840,
                 kDirectionOn = 65240, kDirection2 = 65640, kMemo = 66040, kOne2 = 72840, kEightSix = 74040,
                 kFF15 = 75040;

Bytes BlankV04() {
    Bytes b(kSize, 0);
    Fill(b, 0, 4, 0x88);
    PutText(b, 4, "PORC1.00");
    PutLe32(b, 24, 78400);
    PutLe32(b, 28, 40);
    PutLe32(b, 32, 668);
    PutLe32(b, 36, 78440);
    for (size_t k = 0; k < 200; ++k) PutLe16(b, kIndex + 2 * k, 0xFFFF);
    return b;
}

// A point as the file holds it.
struct V04Point {
    int group = 0;
    std::string name;
    double lon = 0, lat = 0;
    int markByte = 38;
    int mark3d = 0, size = 0, angle = 0;  // mark3d 0: none
    bool toll = false;
    std::string reading, tel;
    int sound = 0;
    std::string image;
    DateTime date{};
    bool directionOn = false;
    int degrees = 0;
    std::string memoFile;
};

void PutV04(Bytes& b, size_t k, const V04Point& p) {
    PutLe16(b, kIndex + 2 * k, static_cast<unsigned>(k));
    b[kGroup + 2 * k] = static_cast<uint8_t>(p.group);
    PutText(b, kName + 44 * k, p.name);
    PutLe32(b, kPos + 8 * k, ArcUnits(p.lon));
    PutLe32(b, kPos + 8 * k + 4, ArcUnits(p.lat));
    const uint8_t mark[4] = {static_cast<uint8_t>(p.markByte), 18, 0xFF, 0xFF};
    std::memcpy(&b[kMark + 4 * k], mark, 4);
    if (p.mark3d != 0) {
        b[kMark3D + 2 * k] = static_cast<uint8_t>(p.mark3d);
        b[kMark3DSize + 2 * k] = static_cast<uint8_t>(p.size);
        rules::EncodeMark3DAngle(&b[kMark3DAngle + 2 * k], p.angle);
    } else {
        PutLe16(b, kMark3D + 2 * k, 0xFFFF);
        PutLe16(b, kMark3DSize + 2 * k, 0xFFFF);
        PutLe16(b, kMark3DAngle + 2 * k, 0xFFFF);
    }
    if (p.toll) b[kTurnpike + 2 * k] = 1;
    PutText(b, kReading + 44 * k, p.reading);
    PutText(b, kPhone + 28 * k, p.tel);
    rules::EncodeSound(reinterpret_cast<char*>(&b[kSound + 32 * k]), p.sound);
    PutText(b, kImage + 32 * k, p.image);
    const uint8_t date[4] = {Bcd(p.date.day), Bcd(p.date.month), Bcd(p.date.year % 100), Bcd(p.date.year / 100)};
    const uint8_t time[4] = {0, Bcd(p.date.second), Bcd(p.date.minute), Bcd(p.date.hour)};
    for (size_t at : {kDate, kDate2}) std::memcpy(&b[at + 4 * k], date, 4);
    for (size_t at : {kTime, kTime2}) std::memcpy(&b[at + 4 * k], time, 4);
    b[kOne1 + 2 * k] = 1;
    std::memcpy(&b[kPos2 + 64 * k], &b[kPos + 8 * k], 8);
    Fill(b, kFF32 + 32 * k, 32, 0xFF);
    Fill(b, kFF4 + 4 * k, 4, 0xFF);
    Fill(b, kFF2 + 2 * k, 2, 0xFF);
    rules::EncodeDirection(&b[kDirection + 2 * k], p.directionOn, p.degrees);
    b[kDirectionOn + 2 * k] = p.directionOn ? 0 : 2;
    b[kDirection2 + 2 * k] = p.directionOn ? 1 : 0xFF;
    PutText(b, kMemo + 32 * k, p.memoFile);
    b[kOne2 + 2 * k] = 1;
    b[kEightSix + 4 * k] = 8;
    b[kEightSix + 4 * k + 1] = 6;
    Fill(b, kFF15 + 15 * k, 15, 0xFF);
}

V04Point RichInFile() {
    V04Point p;
    p.group = 3;
    p.name = "ソース表示";
    p.lon = 139.75;
    p.lat = 35.5;
    p.markByte = 12 + 38;
    p.mark3d = 5;
    p.size = 3;
    p.angle = 7;
    p.toll = true;
    p.reading = "ソース　ヒョウジ";
    p.tel = "03-1234-5678";
    p.sound = 2;
    p.image = "map.BMP";
    p.date = {2009, 3, 7, 10, 20, 30};
    p.directionOn = true;
    p.degrees = 90;
    p.memoFile = "OUT_001.TXT";
    return p;
}

V04Point PlainInFile() {
    V04Point p;
    p.name = "無題";
    p.lon = 139.767125;
    p.lat = 35.681236;
    p.sound = 1;
    return p;
}

using AspenTest = NaviHost;

TEST_F(AspenTest, WriterBytesFollowTheLayout) {
    auto aspen = Load("Aspen");
    Store().points = {Rich(), Unsaved(), Plain()};
    const std::string path = PathOf("out.v04");
    ASSERT_EQ(host_.ExportFile(*aspen, path), TRUE);

    Bytes want = BlankV04();
    PutV04(want, 0, RichInFile());
    PutV04(want, 1, PlainInFile());
    const Bytes got = ReadFile(path);
    ASSERT_EQ(got.size(), kSize);
    MaskWriteDate(got, want, 0);
    EXPECT_TRUE(got == want) << Diff(got, want);
    // Only the first point has a memo; its line break is CR LF in the file.
    EXPECT_EQ(ReadText(PathOf("DETAIL/OUT_001.TXT")), "first\r\nソ表");
    EXPECT_FALSE(std::filesystem::exists(PathOf("DETAIL/OUT_002.TXT")));
}

TEST_F(AspenTest, ReaderTakesEveryField) {
    auto aspen = Load("Aspen");
    Bytes file = BlankV04();
    PutV04(file, 0, RichInFile());
    PutV04(file, 1, PlainInFile());
    std::filesystem::create_directories(PathOf("DETAIL"));
    WriteText(PathOf("DETAIL/OUT_001.TXT"), "first\r\nsecond\nthird");
    ASSERT_EQ(Import(*aspen, "in.v04", file), TRUE);

    ASSERT_EQ(Store().points.size(), 2u);
    EXPECT_EQ(Store().navi_guid, "0D784444-25F0-417C-9860-ADCBC1D8580C");
    const Point& p = Store().points[0];
    EXPECT_EQ(TextOf(p, Field::Id), "1");
    EXPECT_EQ(IntOf(p, Field::SaveFlag), 1);
    RoundTripWant want = RichRead();
    want.comment = "first\\nsecond\\nthird";
    ExpectPoint(p, want);
    ExpectPlainRead(Store().points[1], FileDate());
}

// Values the reader passes on as the file has them, and where the points end.
TEST_F(AspenTest, ReaderCases) {
    struct Case {
        const char* what;
        void (*edit)(Bytes&);
        size_t points;
        void (*check)(const pinlore::host::PointList&, const DateTime& fileDate);
    };
    const Case cases[] = {
        {"mark byte 0 gives -38, group 0xFF stays 255",
         [](Bytes& b) {
             b[kMark] = 0;
             b[kGroup] = 0xFF;
         },
         2,
         [](const pinlore::host::PointList& p, const DateTime&) {
             EXPECT_EQ(IntOf(p[0], Field::Mark), -38);
             EXPECT_EQ(IntOf(p[0], Field::Group), 255);
         }},
        {"3D mark above 53 and size above 4 give 0 and 2",
         [](Bytes& b) {
             b[kMark3D] = 54;
             b[kMark3DSize] = 5;
         },
         2,
         [](const pinlore::host::PointList& p, const DateTime&) {
             EXPECT_EQ(IntOf(p[0], Field::Mark3D), 0);
             EXPECT_EQ(IntOf(p[0], Field::Mark3DSize), 2);
         }},
        {"1969 takes the file's time; hour 24 and 31 February pass",
         [](Bytes& b) {
             b[kDate + 2] = 0x69, b[kDate + 3] = 0x19;
             b[kDate + 4] = 0x31, b[kDate + 5] = 0x02;
             b[kTime + 7] = 0x24;
         },
         2,
         [](const pinlore::host::PointList& p, const DateTime& fileDate) {
             EXPECT_EQ(p[0].GetDateTime(), fileDate);
             EXPECT_EQ(p[1].GetDateTime(), (DateTime{2009, 2, 31, 24, 20, 30}));
         }},
        {"month 0 and minute 60 take the file's time",
         [](Bytes& b) {
             b[kDate + 1] = 0;
             b[kTime + 6] = 0x60;
         },
         2,
         [](const pinlore::host::PointList& p, const DateTime& fileDate) {
             EXPECT_EQ(p[0].GetDateTime(), fileDate);
             EXPECT_EQ(p[1].GetDateTime(), fileDate);
         }},
        {"invalid BCD decodes to its leading digits",
         [](Bytes& b) { b[kTime + 1] = 0x1A; },
         2,
         [](const pinlore::host::PointList& p, const DateTime&) { EXPECT_EQ(p[0].GetDateTime()->second, 1); }},
        {"index 0x0005, 0x00FF and 0x0100 do not end the points, 0xFF00 does",
         [](Bytes& b) {
             PutLe16(b, kIndex, 0x0005);
             PutLe16(b, kIndex + 2, 0x00FF);
             PutLe16(b, kIndex + 4, 0x0100);
             PutLe16(b, kIndex + 6, 0xFF00);
         },
         3, nullptr},
        {"entry 0 0xFFFF: no point", [](Bytes& b) { PutLe16(b, kIndex, 0xFFFF); }, 0, nullptr},
        {"200 entries without 0xFF: 200 points",
         [](Bytes& b) {
             for (size_t k = 0; k < 200; ++k) PutLe16(b, kIndex + 2 * k, static_cast<unsigned>(k));
         },
         200, nullptr},
        {"header lengths are never read",
         [](Bytes& b) { Fill(b, 12, 28, 0xEE); },
         2, nullptr},
        {"direction on with first byte 0, off with anything else; turnpike on its first byte",
         [](Bytes& b) {
             b[kDirectionOn + 2] = 0;
             b[kDirectionOn] = 1;
             b[kTurnpike] = 0;
             b[kTurnpike + 2] = 0;
             b[kTurnpike + 3] = 1;  // the second byte of point 1's entry
         },
         2,
         [](const pinlore::host::PointList& p, const DateTime&) {
             EXPECT_FALSE(p[0].Has(Field::Direction));
             EXPECT_EQ(IntOf(p[1], Field::Direction), 1);
             EXPECT_FALSE(p[0].Has(Field::TollRoad));
             EXPECT_FALSE(p[1].Has(Field::TollRoad));
         }},
    };
    auto aspen = Load("Aspen");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = BlankV04();
        V04Point a = RichInFile();
        a.memoFile.clear();
        PutV04(file, 0, a);
        PutV04(file, 1, RichInFile());
        file[kMemo + 32] = 0;
        c.edit(file);
        ASSERT_EQ(Import(*aspen, "case.v04", file), TRUE);
        ASSERT_EQ(Store().points.size(), c.points);
        EXPECT_EQ(Store().navi_guid, "0D784444-25F0-417C-9860-ADCBC1D8580C");
        if (c.check) c.check(Store().points, FileDate());
    }
}

// Files the reader refuses: the import answers 0 and the host receives no point.
TEST_F(AspenTest, BadFilesAreRefused) {
    Bytes good = BlankV04();
    PutV04(good, 0, RichInFile());
    Bytes wrongVersion = good;
    wrongVersion[11] = '1';
    Bytes wrongMagic = good;
    wrongMagic[0] = 0x87;
    Bytes dat = good;
    PutText(dat, 4, "PORE1.00");
    const std::vector<BadFile> cases = {
        {"last signature character 1", wrongVersion},
        {"first magic byte", wrongMagic},
        {"DAT signature", dat},
        {"one byte short", Bytes(good.begin(), good.end() - 1)},
        {"header only", Bytes(good.begin(), good.begin() + 40)},
        {"signature cut", Bytes(good.begin(), good.begin() + 11)},
        {"empty", Bytes{}},
    };
    auto aspen = Load("Aspen");
    ExpectRefused(*aspen, ".v04", cases);
    // A longer file is read as far as the image goes.
    Bytes longer = good;
    longer.resize(kSize + 100, 0x11);
    EXPECT_EQ(Import(*aspen, "long.v04", longer), TRUE);
    EXPECT_EQ(Store().points.size(), 1u);
}

TEST_F(AspenTest, RoundTripKeepsEveryField) {
    auto aspen = Load("Aspen");
    Point a = Rich();
    Point b = Edges();
    b.SetText(Field::ImageFile, "ソ.bmp");
    b.SetText(Field::Comment, "表\\nー\\\\n");
    Store().points = {a, b};
    const std::string path = PathOf("trip.v04");
    ASSERT_EQ(host_.ExportFile(*aspen, path), TRUE);
    ASSERT_EQ(host_.ImportFile(*aspen, path), TRUE);
    ASSERT_EQ(Store().points.size(), 2u);

    ExpectPoint(Store().points[0], RichRead());
    RoundTripWant w = EdgesRead();
    w.image = "ソ.bmp";
    // A literal backslash-n in a memo comes back as a line break: the memo file cannot tell them apart.
    w.comment = "表\\nー\\n";
    ExpectPoint(Store().points[1], w);
}

// A memo file that no V04 file names is never replaced: the export takes the next free name, also when it replaces
// its own file again.
TEST_F(AspenTest, AMemoNobodyNamesIsNeverTruncated) {
    auto aspen = Load("Aspen");
    Store().points = {Rich()};
    const std::string path = PathOf("out.v04");
    std::filesystem::create_directories(PathOf("DETAIL"));
    WriteText(PathOf("DETAIL/OUT_001.TXT"), "kept");
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(host_.ExportFile(*aspen, path), TRUE);
        EXPECT_EQ(FilesIn(PathOf("DETAIL")),
                  (std::map<std::string, std::string>{{"OUT_001.TXT", "kept"}, {"OUT_002.TXT", "first\r\nソ表"}}));
        const Bytes got = ReadFile(path);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&got[kMemo])), "OUT_002.TXT");
    }
    ASSERT_EQ(host_.ImportFile(*aspen, path), TRUE);
    EXPECT_EQ(Comments(Store()), std::vector<std::string>{"first\\nソ表"});
}

// Replacing a V04 file replaces its memo files: the export takes the names the replaced file gave, in order, and
// removes the ones it no longer needs. Any number of exports keeps every memo, with one file a memo.
TEST_F(AspenTest, ReExportsReplaceTheMemosOfTheReplacedFile) {
    auto aspen = Load("Aspen");
    const std::string path = PathOf("out.v04");
    using Files = std::map<std::string, std::string>;
    struct Round {
        std::vector<std::string> memos;
        Files detail;
    };
    const Round rounds[] = {
        {{"a", "b", "c"}, {{"OUT_001.TXT", "a"}, {"OUT_002.TXT", "b"}, {"OUT_003.TXT", "c"}}},
        {{"d", "e", "f"}, {{"OUT_001.TXT", "d"}, {"OUT_002.TXT", "e"}, {"OUT_003.TXT", "f"}}},
        {{"g", "", "h"}, {{"OUT_001.TXT", "g"}, {"OUT_002.TXT", "h"}}},
        {{"i"}, {{"OUT_001.TXT", "i"}}},
        {{""}, {}},
        {{"j", "k"}, {{"OUT_001.TXT", "j"}, {"OUT_002.TXT", "k"}}},
    };
    for (const Round& round : rounds) {
        SCOPED_TRACE(round.memos.size());
        Store().points.clear();
        for (const std::string& memo : round.memos) Store().points.push_back(Noted(memo));
        ASSERT_EQ(host_.ExportFile(*aspen, path), TRUE);
        EXPECT_EQ(FilesIn(PathOf("DETAIL")), round.detail);
        ASSERT_EQ(host_.ImportFile(*aspen, path), TRUE);
        EXPECT_EQ(Comments(Store()), round.memos);
    }
}

// A memo file that another V04 file of the folder names stays that file's: the export takes another name.
TEST_F(AspenTest, MemosAnotherFileNamesAreKept) {
    auto aspen = Load("Aspen");
    const std::string path = PathOf("out.v04");
    Store().points = {Noted("a")};
    ASSERT_EQ(host_.ExportFile(*aspen, path), TRUE);
    std::filesystem::copy_file(path, PathOf("copy.V04"));
    // Neither a folder nor a pipe names memos; the pipe is never opened, which would wait for a writer.
    std::filesystem::create_directory(PathOf("sub.v04"));
    ASSERT_EQ(::mkfifo(PathOf("pipe.v04").c_str(), 0600), 0);
    Store().points = {Noted("b")};
    ASSERT_EQ(host_.ExportFile(*aspen, path), TRUE);
    EXPECT_EQ(FilesIn(PathOf("DETAIL")), (std::map<std::string, std::string>{{"OUT_001.TXT", "a"}, {"OUT_002.TXT", "b"}}));
    ASSERT_EQ(host_.ImportFile(*aspen, PathOf("copy.V04")), TRUE);
    EXPECT_EQ(Comments(Store()), std::vector<std::string>{"a"});

    // Without the copy, the name it kept is nobody's and stays; the replaced file's is taken again.
    std::filesystem::remove(PathOf("copy.V04"));
    Store().points = {Noted("c")};
    ASSERT_EQ(host_.ExportFile(*aspen, path), TRUE);
    EXPECT_EQ(FilesIn(PathOf("DETAIL")), (std::map<std::string, std::string>{{"OUT_001.TXT", "a"}, {"OUT_002.TXT", "c"}}));
}

// Memo files belong to a file, not to a name: a symbolic link to the file being replaced is that file, so its
// re-exports take the same memo files again, however often; a copy whose name differs only in case is another file
// and keeps its own, and so does a hard link, which the save leaves with the old file.
TEST_F(AspenTest, MemosBelongToTheFileNotToItsName) {
    auto aspen = Load("Aspen");
    using Files = std::map<std::string, std::string>;
    struct Case {
        const char* what;
        const char* other;
        void (*make)(const std::string& file, const std::string& other);
        Files detail;  // after the re-exports
        std::vector<std::string> otherReads;
    } const cases[] = {
        {"a symbolic link", "cur.v04",
         [](const std::string&, const std::string& o) { std::filesystem::create_symlink("out.v04", o); },
         {{"OUT_001.TXT", "x"}, {"OUT_002.TXT", "y"}, {"OUT_003.TXT", "z"}}, {"x", "y", "z"}},
        // The save breaks a hard link: the other name keeps the old file, and its memos.
        {"a hard link", "hard.v04",
         [](const std::string& f, const std::string& o) { std::filesystem::create_hard_link(f, o); },
         {{"OUT_001.TXT", "a"}, {"OUT_002.TXT", "b"}, {"OUT_003.TXT", "c"}, {"OUT_004.TXT", "x"},
          {"OUT_005.TXT", "y"}, {"OUT_006.TXT", "z"}},
         {"a", "b", "c"}},
        {"a copy in another case", "OUT.V04",
         [](const std::string& f, const std::string& o) { std::filesystem::copy_file(f, o); },
         {{"OUT_001.TXT", "a"}, {"OUT_002.TXT", "b"}, {"OUT_003.TXT", "c"}, {"OUT_004.TXT", "x"},
          {"OUT_005.TXT", "y"}, {"OUT_006.TXT", "z"}},
         {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        const std::string path = PathOf("out.v04"), other = PathOf(c.other);
        Store().points = {Noted("a"), Noted("b"), Noted("c")};
        ASSERT_EQ(host_.ExportFile(*aspen, path), TRUE);
        c.make(path, other);
        for (int round = 0; round < 12; ++round) {
            Store().points = {Noted("x"), Noted("y"), Noted("z")};
            ASSERT_EQ(host_.ExportFile(*aspen, path), TRUE) << host_.LastFailure();
        }
        EXPECT_EQ(FilesIn(PathOf("DETAIL")), c.detail);
        ASSERT_EQ(host_.ImportFile(*aspen, path), TRUE);
        EXPECT_EQ(Comments(Store()), (std::vector<std::string>{"x", "y", "z"}));
        ASSERT_EQ(host_.ImportFile(*aspen, other), TRUE);
        EXPECT_EQ(Comments(Store()), c.otherReads);
    }
}

// Only the memos that the replaced file's reader would take are freed: none of a file that is no V04 file, none past
// its last point, none outside DETAIL.
TEST_F(AspenTest, OnlyMemosTheReplacedFileNamesAreFreed) {
    auto aspen = Load("Aspen");
    Bytes wrongSignature = BlankV04();
    PutV04(wrongSignature, 0, PlainInFile());
    PutText(wrongSignature, kMemo, "OUT_001.TXT");
    wrongSignature[11] = '1';
    Bytes shortFile = wrongSignature;
    shortFile[11] = '0';
    shortFile.pop_back();
    Bytes pastLastPoint = BlankV04();
    PutV04(pastLastPoint, 0, PlainInFile());
    PutText(pastLastPoint, kMemo + 32, "OUT_001.TXT");  // entry 1, whose index entry is 0xFFFF
    Bytes outside = BlankV04();
    for (size_t k = 0; k < 3; ++k) PutV04(outside, k, PlainInFile());
    PutText(outside, kMemo, "..\\victim.txt");
    PutText(outside, kMemo + 32, "../victim.txt");
    PutText(outside, kMemo + 64, "DETAIL/../../victim.txt");
    const BadFile olds[] = {{"wrong signature", wrongSignature},
                            {"one byte short", shortFile},
                            {"past the last point", pastLastPoint},
                            {"outside DETAIL", outside}};
    for (const BadFile& old : olds) {
        SCOPED_TRACE(old.what);
        std::filesystem::remove_all(PathOf("DETAIL"));
        std::filesystem::create_directories(PathOf("DETAIL"));
        WriteText(PathOf("DETAIL/OUT_001.TXT"), "kept");
        WriteText(PathOf("victim.txt"), "victim");
        WriteFile("out.v04", old.bytes);
        Store().points = {Noted("new")};
        ASSERT_EQ(host_.ExportFile(*aspen, PathOf("out.v04")), TRUE);
        EXPECT_EQ(FilesIn(PathOf("DETAIL")),
                  (std::map<std::string, std::string>{{"OUT_001.TXT", "kept"}, {"OUT_002.TXT", "new"}}));
        EXPECT_EQ(ReadText(PathOf("victim.txt")), "victim");
    }
}

// The image holds 200 points: a longer export writes the first 200 and succeeds. An index list picks points.
TEST_F(AspenTest, ExportStopsAtCapacity) {
    auto aspen = Load("Aspen");
    for (int n = 0; n < 201; ++n) {
        Point p = Plain();
        p.SetText(Field::Name, "P" + std::to_string(n));
        Store().points.push_back(p);
    }
    const std::string path = PathOf("full.v04");
    host_.ClearCalls();
    ASSERT_EQ(host_.ExportFile(*aspen, path), TRUE);
    EXPECT_EQ(host_.CountCalls("GetPointSaveFlag"), 200);
    const Bytes got = ReadFile(path);
    ASSERT_EQ(got.size(), kSize);
    EXPECT_EQ(got[kIndex + 2 * 199], 199);
    ASSERT_EQ(host_.ImportFile(*aspen, path), TRUE);
    ASSERT_EQ(Store().points.size(), 200u);
    EXPECT_EQ(TextOf(Store().points[199], Field::Name), "P199");

    std::vector<Point> firstThree = Store().points.ToVector();
    firstThree.resize(3);
    Store().points = firstThree;
    const std::vector<int> list = {0, 2};
    ASSERT_EQ(host_.ExportFile(*aspen, path, 0, 3, &list), TRUE);
    ASSERT_EQ(host_.ImportFile(*aspen, path), TRUE);
    ASSERT_EQ(Store().points.size(), 2u);
    EXPECT_EQ(TextOf(Store().points[0], Field::Name), "P0");
    EXPECT_EQ(TextOf(Store().points[1], Field::Name), "P2");
}

// A failed export leaves every file as it was: no memo file under a new name, no new folder.
TEST_F(AspenTest, AFailedExportChangesNoFile) {
    auto aspen = Load("Aspen");
    Store().points = {Rich()};
    ASSERT_EQ(host_.ExportFile(*aspen, PathOf("out.v04")), TRUE);
    const auto before = Contents();
    ASSERT_EQ(before.count("DETAIL/OUT_001.TXT"), 1u);
    Store().points = {Rich(), Rich()};
    {
        deliverable_test::FileSizeLimit limit(kSize / 2);
        EXPECT_EQ(host_.ExportFile(*aspen, PathOf("out.v04")), FALSE);
        std::filesystem::create_directories(PathOf("other"));
        EXPECT_EQ(host_.ExportFile(*aspen, PathOf("other/new.v04")), FALSE);
    }
    std::filesystem::remove(PathOf("other"));
    EXPECT_EQ(Contents(), before);
}

// A write that fails (a full device) is a failed export.
TEST_F(AspenTest, FailedWriteAnswersZero) {
    auto aspen = Load("Aspen");
    Point p = Plain();
    Store().points = {p};
    EXPECT_EQ(host_.ExportFile(*aspen, PathOf("no/such/folder/out.v04")), FALSE);
    if (!FullDevice().empty()) {
        EXPECT_EQ(host_.ExportFile(*aspen, FullDevice()), FALSE);
    }
}

}  // namespace
}  // namespace navi_test
