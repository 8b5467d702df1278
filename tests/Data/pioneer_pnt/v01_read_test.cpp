// Reading V01 files built from the layout: a 76-byte header, then 216-byte records.
#include "pioneer_fixture.h"

#include <vector>

namespace pioneer_test {
namespace {

using V01Read = PioneerHost;

// Byte offset of record k: the header, then k whole records. For example, Record(2) is 76 + 2 ×
// 216 = 508.
size_t Record(int k) { return kV01Header + kV01Record * static_cast<size_t>(k); }

// Three record slots. Record 0 fills every field, record 1 probes the field limits, and the 0xFF
// first byte of record 2 ends the list.
std::string TwoPointFile() {
    std::string file = BlankV01(3);
    size_t r = Record(0);
    Put(file, r + 2, {60});  // 3D marks, marks and sounds are taken as they are
    Put(file, r + 6, {99});
    Put(file, r + 8, {3});
    Put(file, r + 12, {0x20, 0x09, 0x02, 0x31, 0x24, 0x00, 0x00});  // hour 24 passes
    Put(file, r + 28, {0x00, 0xE0, 0x7A, 0x07, 0x00, 0x10, 0x0E, 0x00});
    PutText(file, r + 36, "表ソーゼ");
    // These six codes come back as the six characters of とうきょうゼ, the last from code 192.
    Put(file, r + 60, {0x2B, 0x09, 0x10, 0x4A, 0x09, 192});
    PutText(file, r + 84, "03-1234-5678");
    // Record 1: a name filling its 24 bytes, the last one a lead byte; no sound; an invalid date.
    r = Record(1);
    Put(file, r + 8, {0xFF});
    // This date is rejected as a record date, so the point takes the file's date and its date call
    // still comes last.
    Put(file, r + 12, {0x19, 0x69, 0x12, 0x31, 0x00, 0x00, 0x00});
    // Eleven two-byte characters, X and a lone lead byte 0x82 fill all 24 bytes of the field. The
    // read drops the byte that has nothing to complete it.
    PutText(file, r + 36, "あいうえおかきくけこさX\x82");
    for (size_t i = 0; i < 24; ++i) Put(file, r + 60 + i, {0x20});
    PutText(file, r + 84, std::string(24, '9'));
    // The field ends at 24 bytes with no NUL, and this digit must not be appended to the
    // telephone.
    Put(file, r + 108, {'8'});  // the byte after the telephone field
    Put(file, Record(2), {0xFF});
    return file;
}

TEST_F(V01Read, EveryFieldReachesTheHost) {
    auto willow = Load("Willow");
    ASSERT_EQ(Import(*willow, TwoPointFile()), TRUE);
    ASSERT_EQ(Store().points.size(), 2u);
    EXPECT_EQ(Store().navi_guid, "80A13FCF-32FB-48EF-861A-025B5332B50E");

    const Point& a = Store().points[0];
    EXPECT_EQ(IntOf(a, Field::Id), 1);
    EXPECT_EQ(IntOf(a, Field::SaveFlag), 1);
    EXPECT_EQ(IntOf(a, Field::Mark3D), 60);
    EXPECT_EQ(IntOf(a, Field::Mark), 99);
    EXPECT_EQ(IntOf(a, Field::Sound), 3);
    EXPECT_EQ(a.GetDateTime(), (DateTime{2009, 2, 31, 24, 0, 0}));
    EXPECT_EQ(TextOf(a, Field::Longitude), "136.168889");
    EXPECT_EQ(TextOf(a, Field::Latitude), "1.000000");
    EXPECT_EQ(TextOf(a, Field::Name), "表ソーゼ");
    EXPECT_EQ(TextOf(a, Field::Reading), "とうきょうゼ");
    EXPECT_EQ(TextOf(a, Field::Tel), "03-1234-5678");

    const Point& b = Store().points[1];
    EXPECT_EQ(IntOf(b, Field::Id), 2);
    EXPECT_FALSE(b.Has(Field::Sound)) << "sound byte 0xFF sets no sound";
    EXPECT_EQ(b.GetDateTime(), FileDate());
    EXPECT_EQ(TextOf(b, Field::Name), "あいうえおかきくけこさX") << "the name ends with its field";
    EXPECT_EQ(TextOf(b, Field::Reading), "そそそそそそそそそそそそそそそそそそそそそそそ") << "23 codes";
    EXPECT_EQ(TextOf(b, Field::Tel), std::string(24, '9'));
}

// The sound is left out for byte 0xFF; the date, valid or not, comes last.
TEST_F(V01Read, HostCallsInOrder) {
    auto willow = Load("Willow");
    const std::vector<std::string> expected = {
        "SetSourceFileTime",
        "SetPointId", "SetPointSaveFlag", "SetPointMark3D", "SetPointMark", "SetPointSound", "SetPointLongitude",
        "SetPointLatitude", "SetPointName", "SetPointReading", "SetPointTel", "SetPointDateTime", "CommitPoint",
        "SetPointId", "SetPointSaveFlag", "SetPointMark3D", "SetPointMark", "SetPointLongitude",
        "SetPointLatitude", "SetPointName", "SetPointReading", "SetPointTel", "SetPointDateTime", "CommitPoint",
        "SetNaviGuid"};
    EXPECT_EQ(ImportCalls(*willow, TwoPointFile()), expected);
}

TEST_F(V01Read, RecordsEndAtTheMarkerTheFilesEndOrTheTwoHundredth) {
    auto willow = Load("Willow");
    std::string ended = BlankV01(2);
    // A marker in the first slot gives no points, yet the import succeeds and the navi GUID is
    // still sent.
    Put(ended, Record(0), {0xFF});
    ASSERT_EQ(Import(*willow, ended), TRUE);
    EXPECT_TRUE(Store().points.empty());
    EXPECT_FALSE(Store().navi_guid.empty());

    // 100 bytes are less than one 216-byte record, so only the two whole records are read.
    ASSERT_EQ(Import(*willow, BlankV01(2) + std::string(100, '\0')), TRUE) << "a cut record is not read";
    EXPECT_EQ(Store().points.size(), 2u);

    // 201 slots with no marker: the reader stops after 200 records.
    ASSERT_EQ(Import(*willow, BlankV01(201)), TRUE);
    EXPECT_EQ(Store().points.size(), 200u);
}

}  // namespace
}  // namespace pioneer_test
