// Writing PNT files: the exact image, the points the export loop chooses, the capacity, round trips and failures.
#include "pioneer_fixture.h"

#include <vector>

namespace pioneer_test {
namespace {

using PntWrite = PioneerHost;

// Builds a point with SaveFlag 1 and every text and number field the PNT record carries. The date
// stays unset unless a test sets it, and an unset date shows up in the expected image as an empty
// date field.
Point MakePoint(const char* name, const char* reading, int mark, int mark3d, int sound, const char* tel,
                const char* lat, const char* lon) {
    Point p;
    p.SetInt(Field::SaveFlag, 1);
    p.SetText(Field::Name, name);
    p.SetText(Field::Reading, reading);
    p.SetInt(Field::Mark, mark);
    p.SetInt(Field::Mark3D, mark3d);
    p.SetInt(Field::Sound, sound);
    p.SetText(Field::Tel, tel);
    p.SetText(Field::Latitude, lat);
    p.SetText(Field::Longitude, lon);
    return p;
}

// The header bytes 12-18 hold the time of writing.
void ExpectImage(const std::string& written, std::string expected) {
    ASSERT_EQ(written.size(), 9312u);
    std::string got = written;
    // Both copies get the seven clock-dependent bytes zeroed before the byte loop. Only the
    // century byte is then checked, and it is read from the untouched written copy.
    got.replace(12, 7, 7, '\0');
    expected.replace(12, 7, 7, '\0');
    // Compares byte by byte so that a failure names the first differing offset, where ASSERT
    // stops.
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(static_cast<unsigned char>(got[i]), static_cast<unsigned char>(expected[i])) << "byte " << i;
    EXPECT_EQ(static_cast<unsigned char>(written[12]), 0x20) << "century of the time of writing";
}

TEST_F(PntWrite, WritesTheExactImage) {
    auto& points = Store().points;
    // Record 0 keeps mark 12, 3D mark 34 and sound 5 as given. The date goes out as the bytes 20
    // 09 03 07 14 05 09, and the hyphens are dropped from the telephone.
    Point dated = MakePoint("表ソーゼ", "ﾄｳｷｮｳ", 12, 34, 5, "03-1234-5678", "35.681236", "139.5");
    dated.SetDateTime({2009, 3, 7, 14, 5, 9});
    points.push_back(dated);
    // SaveFlag 0 keeps this point out of the file, so the third point lands in record 1 and the
    // header counts 4 of the 5 points.
    Point skipped = MakePoint("skipped", "", 1, 1, 1, "", "1", "1");
    skipped.SetInt(Field::SaveFlag, 0);
    points.push_back(skipped);
    // In record 1, a name of only blanks becomes 無題, mark 50 and 3D mark 35 fall to 0, and sound 0
    // is written as 0xFF. The full-width telephone becomes ASCII digits, and the latitude with
    // whitespace and a literal backslash-n around it still yields coordinate bytes.
    points.push_back(MakePoint("  \t ", "ソーダ", 50, 35, 0, "０３ー１２３４ー５６７８", "\n 35.5\\n", "139.7"));
    // In record 2, the 22-byte name is cut to 20 bytes and marks of -1 become 0. Sound 7 becomes
    // 1, the telephone abc leaves the field empty, and with latitude -35 the coordinate bytes stay
    // as in the blank image.
    points.push_back(MakePoint("あいうえおかきくけこさ", "", -1, -1, 7, "abc", "-35", "0"));
    Point fraction = MakePoint("a\nb", "", 49, 0, -2, "", "0.0002775", "0");  // 0.999 s: fraction byte 60, no carry
    fraction.SetDateTime({1999, 12, 31, 23, 59, 59});
    // In record 3, mark 49 is kept and sound -2 becomes 1. The newline is dropped from the name,
    // and the date goes out as 19 99 12 31 23 59 59.
    points.push_back(fraction);

    auto juniper = Load("Juniper");
    const std::string path = PathOf("ソウル地点リストの長いファイル名.pnt");
    ASSERT_EQ(host_.ExportFile(*juniper, path), TRUE);

    std::string expected = BlankPnt("PONT1.01");
    // The header blocks at 48 and 80 each hold a four-byte big-endian record count, followed by
    // the file name without its folder or extension.
    for (size_t block : {48u, 80u}) {
        Put(expected, block, {0, 0, 0, 4});
        PutText(expected, block + 4, "ソウル地点リストの長");  // the file name cut to 20 bytes
    }
    PutPntRecord(expected, 0, 34, 12, 5, {0x20, 0x09, 0x03, 0x07, 0x14, 0x05, 0x09});
    Put(expected, PntRecordAt(0) + 24, {0x07, 0xA9, 0xB8, 0x00, 0x01, 0xF5, 0xC4, 0x1B});
    PutText(expected, PntRecordAt(0) + 32, "表ソーゼ");
    Put(expected, PntRecordAt(0) + 54, {0x2B, 0x09, 0x10, 0x4A, 0x09});  // とうきょう
    PutText(expected, PntRecordAt(0) + 76, "0312345678");

    PutPntRecord(expected, 1, 0, 0, 0xFF, {});
    Put(expected, PntRecordAt(1) + 24, {0x07, 0xAC, 0x87, 0x3C, 0x01, 0xF3, 0x38, 0x00});
    PutText(expected, PntRecordAt(1) + 32, "無題");
    Put(expected, PntRecordAt(1) + 54, {0x20, 192, 0x23});  // そ, ー as 192, だ
    PutText(expected, PntRecordAt(1) + 76, "0312345678");

    PutPntRecord(expected, 2, 0, 0, 1, {});
    PutText(expected, PntRecordAt(2) + 32, "あいうえおかきくけこ");

    PutPntRecord(expected, 3, 0, 49, 1, {0x19, 0x99, 0x12, 0x31, 0x23, 0x59, 0x59});
    Put(expected, PntRecordAt(3) + 24, {0, 0, 0, 0, 0, 0, 0, 60});
    PutText(expected, PntRecordAt(3) + 32, "ab");

    ExpectImage(ReadFile(path), expected);
}

// With no points, the file is still the fixed 9312 bytes; only the name empty differs from the
// blank image.
TEST_F(PntWrite, EmptyExportIsTheBlankImage) {
    auto kapok = Load("Kapok");
    const std::string path = PathOf("empty.pnt");
    ASSERT_EQ(host_.ExportFile(*kapok, path), TRUE);
    std::string expected = BlankPnt("PONT1.02");
    PutText(expected, 52, "empty");
    PutText(expected, 84, "empty");
    ExpectImage(ReadFile(path), expected);
}

// Every field the format carries, out through each version and back in.
TEST_F(PntWrite, RoundTripThroughBothVersions) {
    std::vector<Point> original;
    // Brackets and a backslash in the name, and hour 24 in the second date, must come back
    // unchanged through both versions.
    original.push_back(MakePoint("表ソーゼ[\\]", "とうきょう", 48, 33, 4, "0312345678", "35.681236", "139.767125"));
    original.back().SetDateTime({2024, 4, 1, 9, 0, 0});
    original.push_back(MakePoint("ソフト", "そふと", 0, 0, 0, "", "43.062097", "141.354375"));
    original.back().SetDateTime({2009, 2, 28, 24, 0, 0});
    for (const char* name : {"Juniper", "Kapok"}) {
        SCOPED_TRACE(name);
        Store().points = original;
        auto plugin = Load(name);
        const std::string path = PathOf(std::string(name) + ".pnt");
        ASSERT_EQ(host_.ExportFile(*plugin, path), TRUE);
        ASSERT_EQ(host_.ImportFile(*plugin, path), TRUE);
        ASSERT_EQ(Store().points.size(), original.size());
        for (size_t i = 0; i < original.size(); ++i) {
            const Point& a = original[i];
            const Point& b = Store().points[i];
            for (Field f : {Field::Name, Field::Reading, Field::Tel, Field::Latitude, Field::Longitude})
                EXPECT_EQ(TextOf(b, f), TextOf(a, f)) << i;
            for (Field f : {Field::Mark, Field::Mark3D, Field::Sound, Field::SaveFlag})
                EXPECT_EQ(IntOf(b, f), IntOf(a, f)) << i;
            EXPECT_EQ(b.GetDateTime(), a.GetDateTime()) << i;
            // The originals carry no id; the import numbers points from 1 in record order.
            EXPECT_EQ(IntOf(b, Field::Id), static_cast<int>(i) + 1);
        }
    }
}

TEST_F(PntWrite, ExportsOnlyTheChosenPoints) {
    std::vector<Point> points;
    for (int i = 0; i < 6; ++i) points.push_back(MakePoint(("P" + std::to_string(i)).c_str(), "", 0, 0, 0, "", "1", "1"));
    auto juniper = Load("Juniper");
    struct Case {
        int first, end;
        std::vector<int> list;
        bool useList;
        std::vector<std::string> names;
    } const cases[] = {
        {1, 4, {}, false, {"P1", "P2", "P3"}},
        // Two entries for a range of six: the list's count ends the loop, nothing past it is read.
        {0, 6, {1, 3}, true, {"P1", "P3"}},
        {0, 6, {}, true, {}},
    };
    for (const Case& c : cases) {
        Store().points = points;
        const std::string path = PathOf("chosen.pnt");
        // first and end give a half-open range, so 1 and 4 export P1 to P3. With a list, its
        // entries choose the points, and an empty list still produces a valid file with no points.
        ASSERT_EQ(host_.ExportFile(*juniper, path, c.first, c.end, c.useList ? &c.list : nullptr), TRUE);
        ASSERT_EQ(host_.ImportFile(*juniper, path), TRUE);
        std::vector<std::string> names;
        for (const Point& p : Store().points) names.push_back(TextOf(p, Field::Name));
        EXPECT_EQ(names, c.names);
    }
}

TEST_F(PntWrite, StopsAtAHundredRecordsAndStillSucceeds) {
    for (int i = 0; i < 130; ++i) Store().points.push_back(MakePoint(std::to_string(i).c_str(), "", 0, 0, 0, "", "1", "1"));
    auto juniper = Load("Juniper");
    const std::string path = PathOf("full.pnt");
    ASSERT_EQ(host_.ExportFile(*juniper, path), TRUE);
    const std::string image = ReadFile(path);
    ASSERT_EQ(image.size(), 9312u);
    // The count reads 0x64, which is 100, even though 130 points were offered.
    EXPECT_EQ(image.substr(48, 4), std::string("\0\0\0\x64", 4));
    ASSERT_EQ(host_.ImportFile(*juniper, path), TRUE);
    ASSERT_EQ(Store().points.size(), 100u);
    // The hundred kept points are the first hundred in store order.
    EXPECT_EQ(TextOf(Store().points[99], Field::Name), "99");
}

TEST_F(PntWrite, AFailedWriteAnswersZero) {
    Store().points.push_back(MakePoint("a", "", 0, 0, 0, "", "1", "1"));
    auto juniper = Load("Juniper");
    // A folder that does not exist makes the open fail, and the full device makes the write fail;
    // both must answer FALSE.
    EXPECT_EQ(host_.ExportFile(*juniper, PathOf("missing/folder/out.pnt")), FALSE);
    EXPECT_EQ(host_.ExportFile(*juniper, FullDevice()), FALSE) << "a full disk is no written file";
}

}  // namespace
}  // namespace pioneer_test
