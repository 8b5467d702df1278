// Reading PNT images built from the layout: what reaches the host for each field, where the records end.
#include "pioneer_fixture.h"

#include <string>
#include <vector>

namespace pioneer_test {
namespace {

using PntRead = PioneerHost;

// Two used records, an unused one, then one more that is never reached.
std::string TwoPointImage(const char* version) {
    std::string image = BlankPnt(version);
    PutPntRecord(image, 0, 34, 12, 3, {0x20, 0x09, 0x02, 0x31, 0x10, 0x00, 0x00});  // 31 February passes
    Put(image, PntRecordAt(0) + 24, {0x00, 0x7E, 0x90, 0x00, 0x07, 0xAC, 0x87, 0x3C});
    PutText(image, PntRecordAt(0) + 32, "表ソーゼ");  // trail bytes 5C and 5B
    Put(image, PntRecordAt(0) + 54, {0x2B, 0x09, 0x10, 0x4A, 0x09, 192});
    PutText(image, PntRecordAt(0) + 76, "0312345678");

    PutPntRecord(image, 1, 35, 60, 0xFF, {0x20, 0x09, 0x13, 0x01, 0x00, 0x00, 0x00});  // month 13
    Put(image, PntRecordAt(1) + 24, {0x07, 0xA9, 0xB8, 0x00, 0x01, 0xF3, 0x38, 0x1E});
    PutText(image, PntRecordAt(1) + 32, "Xあいうえおかきくけこ");  // 21 bytes, no NUL
    for (size_t i = 0; i < 21; ++i) Put(image, PntRecordAt(1) + 54 + i, {0x43 + 101});  // 21 codes of イ (83 43)
    PutText(image, PntRecordAt(1) + 76, "0123456789012");

    PutPntRecord(image, 3, 1, 1, 1, {0x20, 0x09, 0x01, 0x01, 0x00, 0x00, 0x00});
    return image;
}

TEST_F(PntRead, EveryFieldReachesTheHost) {
    auto juniper = Load("Juniper");
    ASSERT_EQ(Import(*juniper, TwoPointImage("PONT1.01")), TRUE);
    ASSERT_EQ(Store().points.size(), 2u);
    EXPECT_EQ(Store().navi_guid, "ECB3835F-B76F-4380-8B9B-63293320E3F5");

    const Point& a = Store().points[0];
    EXPECT_EQ(IntOf(a, Field::Id), 1);
    EXPECT_EQ(IntOf(a, Field::SaveFlag), 1);
    EXPECT_EQ(IntOf(a, Field::Mark3D), 34);
    EXPECT_EQ(IntOf(a, Field::Mark), 12);
    EXPECT_EQ(IntOf(a, Field::Sound), 3);
    EXPECT_EQ(a.GetDateTime(), (DateTime{2009, 2, 31, 10, 0, 0}));
    EXPECT_EQ(TextOf(a, Field::Longitude), "9.000000");
    EXPECT_EQ(TextOf(a, Field::Latitude), "139.700000");  // fraction byte 60 is the next whole second
    EXPECT_EQ(TextOf(a, Field::Name), "表ソーゼ");
    EXPECT_EQ(TextOf(a, Field::Reading), "とうきょうゼ");
    EXPECT_EQ(TextOf(a, Field::Tel), "0312345678");

    const Point& b = Store().points[1];
    EXPECT_EQ(IntOf(b, Field::Id), 2);
    EXPECT_EQ(IntOf(b, Field::Mark3D), 0) << "3D marks above 34 read as none";
    EXPECT_EQ(IntOf(b, Field::Mark), 60) << "marks are taken as they are";
    EXPECT_EQ(IntOf(b, Field::Sound), 0);
    EXPECT_EQ(b.GetDateTime(), FileDate());
    EXPECT_EQ(TextOf(b, Field::Longitude), "139.500000");
    EXPECT_EQ(TextOf(b, Field::Latitude), "35.500139");  // 127800 s and 30/60
    EXPECT_EQ(TextOf(b, Field::Name), "Xあいうえおかきくけ") << "20 bytes at most, never half a character";
    std::string twentyOne;
    for (int i = 0; i < 21; ++i) twentyOne += "イ";
    EXPECT_EQ(TextOf(b, Field::Reading), twentyOne);
    EXPECT_EQ(TextOf(b, Field::Tel), "012345678901");
}

// A valid record date reaches the host before the coordinates, the file's date stands in after the telephone.
TEST_F(PntRead, HostCallsInOrder) {
    auto juniper = Load("Juniper");
    const std::vector<std::string> expected = {
        "SetSourceFileTime",
        "SetPointId", "SetPointSaveFlag", "SetPointMark3D", "SetPointMark", "SetPointSound", "SetPointDateTime",
        "SetPointLongitude", "SetPointLatitude", "SetPointName", "SetPointReading", "SetPointTel", "CommitPoint",
        "SetPointId", "SetPointSaveFlag", "SetPointMark3D", "SetPointMark", "SetPointSound",
        "SetPointLongitude", "SetPointLatitude", "SetPointName", "SetPointReading", "SetPointTel", "SetPointDateTime",
        "CommitPoint",
        "SetNaviGuid"};
    EXPECT_EQ(ImportCalls(*juniper, TwoPointImage("PONT1.01")), expected);
}

TEST_F(PntRead, EachVersionReadsOnlyItsOwnFiles) {
    auto juniper = Load("Juniper");
    auto kapok = Load("Kapok");
    EXPECT_EQ(Import(*kapok, TwoPointImage("PONT1.01")), FALSE);
    EXPECT_TRUE(Store().points.empty());
    EXPECT_EQ(Import(*juniper, TwoPointImage("PONT1.02")), FALSE);
    EXPECT_TRUE(Store().points.empty());
    ASSERT_EQ(Import(*kapok, TwoPointImage("PONT1.02")), TRUE);
    EXPECT_EQ(Store().points.size(), 2u);
    EXPECT_EQ(Store().navi_guid, "170EA499-B59C-4472-B159-B7AB1DF50E38");
}

TEST_F(PntRead, RecordsEndAtTheFilesEndOrTheHundredth) {
    auto juniper = Load("Juniper");
    // Cut inside the second record: the first alone is read.
    ASSERT_EQ(Import(*juniper, TwoPointImage("PONT1.01").substr(0, PntRecordAt(1) + 50)), TRUE);
    EXPECT_EQ(Store().points.size(), 1u);
    // Only the header: no point, still accepted.
    ASSERT_EQ(Import(*juniper, BlankPnt("PONT1.01").substr(0, kPntHeader)), TRUE);
    EXPECT_TRUE(Store().points.empty());
    EXPECT_FALSE(Store().navi_guid.empty());
    // 100 used records and one more after the image: 100 points.
    std::string full = BlankPnt("PONT1.01");
    for (int k = 0; k < 100; ++k) PutPntRecord(full, k, 0, 0, 1, {});
    full += full.substr(PntRecordAt(0), kPntRecord);
    ASSERT_EQ(Import(*juniper, full), TRUE);
    EXPECT_EQ(Store().points.size(), 100u);
}

}  // namespace
}  // namespace pioneer_test
