// Reading V03 images built from the layout (arrays of one field each, 200 entries).
#include "pioneer_fixture.h"

#include <vector>

namespace pioneer_test {
namespace {

using V03Read = PioneerHost;

// Offset of entry k in a column array that starts at offset and holds entries of width bytes. For
// example, point 1's name is at At(840, 44, 1) = 884.
size_t At(size_t offset, size_t width, int k) { return offset + width * static_cast<size_t>(k); }

// Index entries 0 to 2 are used, so three points are read. Every field of a point is taken from
// the same entry number in each column.
std::string ThreePointImage() {
    std::string image = BlankV03();
    Put(image, At(40, 2, 0), {0, 0});
    Put(image, At(40, 2, 3), {0x00, 0xFF});  // only the high byte ends the points
    // Point 0.
    PutText(image, At(840, 44, 0), "表ソーゼ");
    Put(image, At(9640, 8, 0), {0x00, 0xE0, 0x7A, 0x07, 0x00, 0x10, 0x0E, 0x00});
    Put(image, At(11240, 4, 0), {7});
    PutText(image, At(12440, 44, 0), "ﾄｳｷｮｳ");
    PutText(image, At(21240, 28, 0), "03-1234-5678");
    PutText(image, At(26840, 32, 0), "WARNING.WAV");  // longer than eight bytes, any case
    // The date column holds digit pairs from day up to century, so 31 02 09 20 reads as
    // 2009-02-31. In the time column, bytes 1 to 3 hold second, minute and hour, so 09 05 14 gives
    // 14:05:09.
    Put(image, At(39640, 4, 0), {0x31, 0x02, 0x09, 0x20});
    Put(image, At(40440, 4, 0), {0x77, 0x09, 0x05, 0x14});  // byte 0 is not read
    // The angle 90 arrives as the text 90. A 1 in the second byte of the direction column gives
    // Direction 1, while point 1, with only the first byte set, gets no direction.
    Put(image, At(64040, 2, 0), {90, 0});
    Put(image, At(64440, 2, 0), {0x00, 0x01});
    // Point 1: a 44-byte name and reading and a 28-byte telephone without NUL, an unknown sound file, month 13,
    // direction off.
    PutText(image, At(840, 44, 1), std::string(44, 'N'));
    PutText(image, At(12440, 44, 1), std::string(40, 'R') + "rrrr");
    PutText(image, At(21240, 28, 1), "012345678901234567890123tttt");  // 24 bytes of number, no NUL
    Put(image, At(11240, 4, 1), {200});
    // A sound file name outside the reader's set yields sound 1; point 2, with no file name at
    // all, yields 0.
    PutText(image, At(26840, 32, 1), "chime.wav");
    Put(image, At(39640, 4, 1), {0x01, 0x13, 0x09, 0x20});
    Put(image, At(64440, 2, 1), {0x01, 0x00});
    // Point 2: no sound file.
    Put(image, At(39640, 4, 2), {0x01, 0x01, 0x10, 0x20});
    return image;
}

TEST_F(V03Read, EveryFieldReachesTheHostInOrder) {
    auto teak = Load("Teak");
    // Drops the calls logged while loading, so the recorded list starts with the import.
    host_.ClearCalls();
    ASSERT_EQ(Import(*teak, ThreePointImage()), TRUE);
    ASSERT_EQ(Store().points.size(), 3u);
    EXPECT_EQ(Store().navi_guid, "F5C6BECF-8150-49FD-A8EC-09C122979BBB");

    const Point& a = Store().points[0];
    EXPECT_EQ(IntOf(a, Field::Id), 1);
    EXPECT_EQ(IntOf(a, Field::SaveFlag), 1);
    EXPECT_EQ(TextOf(a, Field::Name), "表ソーゼ");
    EXPECT_EQ(TextOf(a, Field::Longitude), "136.168889");
    EXPECT_EQ(TextOf(a, Field::Latitude), "1.000000");
    EXPECT_EQ(IntOf(a, Field::Mark), 7);
    EXPECT_EQ(TextOf(a, Field::Reading), "ﾄｳｷｮｳ");
    EXPECT_EQ(TextOf(a, Field::Tel), "03-1234-5678");
    EXPECT_EQ(IntOf(a, Field::Sound), 4);
    EXPECT_EQ(a.GetDateTime(), (DateTime{2009, 2, 31, 14, 5, 9}));
    EXPECT_EQ(TextOf(a, Field::DirectionAngle), "90");
    EXPECT_EQ(IntOf(a, Field::Direction), 1);

    const Point& b = Store().points[1];
    EXPECT_EQ(TextOf(b, Field::Name), std::string(40, 'N'));
    EXPECT_EQ(TextOf(b, Field::Reading), std::string(40, 'R'));
    EXPECT_EQ(TextOf(b, Field::Tel), "012345678901234567890123");
    EXPECT_EQ(IntOf(b, Field::Mark), 200) << "marks are passed on unchanged";
    EXPECT_EQ(IntOf(b, Field::Sound), 1);
    EXPECT_EQ(b.GetDateTime(), FileDate());
    EXPECT_EQ(TextOf(b, Field::DirectionAngle), "0");
    EXPECT_FALSE(b.Has(Field::Direction));

    EXPECT_EQ(IntOf(Store().points[2], Field::Sound), 0);
    EXPECT_EQ(IntOf(Store().points[2], Field::Id), 3);

    std::vector<std::string> first;
    for (const auto& call : host_.Calls()) {
        // Get calls are the reader querying the host; only the Set sequence up to the first commit
        // is compared.
        if (call.name.rfind("Get", 0) == 0) continue;
        first.push_back(std::string(call.name));
        if (call.name == "CommitPoint") break;
    }
    // The direction goes through the host's DecodeDirection after the date, before its angle and
    // flag are set.
    const std::vector<std::string> expected = {
        "SetSourceFileTime", "SetPointId",     "SetPointSaveFlag",       "SetPointName",      "SetPointLongitude",
        "SetPointLatitude",  "SetPointMark",   "SetPointReading",        "SetPointTel",       "SetPointSound",
        "SetPointDateTime",  "DecodeDirection", "SetPointDirectionAngle", "SetPointDirection", "CommitPoint"};
    EXPECT_EQ(first, expected);
    // The GUID is sent once, after the last point.
    EXPECT_EQ(host_.Calls().back().name, "SetNaviGuid");
}

TEST_F(V03Read, IndexTableDecidesTheCount) {
    auto teak = Load("Teak");
    ASSERT_EQ(Import(*teak, BlankV03()), TRUE) << "entry 0 of 0xFFFF: no point, still accepted";
    EXPECT_TRUE(Store().points.empty());
    EXPECT_FALSE(Store().navi_guid.empty());

    std::string all = BlankV03();
    // With entry 0 cleared, no entry of the blank table ends the list, and all 200 points are
    // read.
    Put(all, 40, {0, 0});
    ASSERT_EQ(Import(*teak, all), TRUE);
    EXPECT_EQ(Store().points.size(), 200u);
}

}  // namespace
}  // namespace pioneer_test
