// Files that fail their format's own checks end the import with 0 and give the host no point.
#include "pioneer_fixture.h"

namespace pioneer_test {
namespace {

using BadFiles = PioneerHost;

// Each image has a used first record or point, so a reader that let it through would commit it.
std::string UsedPnt(const char* version) {
    // Record 0 gets id 0, both mark bytes and the sound byte set to 1, and an empty date list, so
    // its date bytes stay at the 0 that PutPntRecord fills in.
    std::string image = BlankPnt(version);
    PutPntRecord(image, 0, 1, 1, 1, {});
    return image;
}

std::string UsedV03() {
    std::string image = BlankV03();
    // Overwrites the 0xFF 0xFF that BlankV03 puts at offset 40, so index entry 0 no longer ends
    // the points.
    Put(image, 40, {0, 0});
    return image;
}

TEST_F(BadFiles, AreRefusedWithoutAPoint) {
    std::string wrongV03 = UsedV03();
    // Replaces the eight-byte signature text at offset 4 while the four lead bytes stay intact.
    PutText(wrongV03, 4, "PORC1.00");
    std::string badMarker = UsedV03();
    // Byte 3 is the last of the four 0x88 lead bytes, so only the marker run is broken here.
    Put(badMarker, 3, {0x87});
    // A one-record V01 image given the V03 signature text, so Willow sees another format's
    // signature.
    std::string v01AsV03 = BlankV01(1);
    PutText(v01AsV03, 4, "PORC3.20");
    // The cut images keep one byte less than the check needs: substr(0, 11) keeps the four lead
    // bytes and 7 of the 8 signature characters, and kPntHeader - 1 keeps 111 of the 112 header
    // bytes.
    struct Case {
        const char* plugin;
        const char* what;
        std::string bytes;
    } const cases[] = {
        {"Juniper", "the other version", UsedPnt("PONT1.02")},
        {"Kapok", "the other version", UsedPnt("PONT1.01")},
        {"Juniper", "an unknown version", UsedPnt("PONT1.03")},
        {"Juniper", "a header cut short", UsedPnt("PONT1.01").substr(0, kPntHeader - 1)},
        {"Juniper", "half the version text", "PONT"},
        {"Juniper", "an empty file", ""},
        {"Teak", "the V04 signature", wrongV03},
        {"Teak", "a wrong marker byte", badMarker},
        {"Teak", "one byte short of the image", UsedV03().substr(0, kV03Size - 1)},
        {"Teak", "a signature cut short", UsedV03().substr(0, 11)},
        {"Teak", "an empty file", ""},
        {"Willow", "the V03 signature", v01AsV03},
        {"Willow", "a header cut short", BlankV01(1).substr(0, kV01Header - 1)},
        {"Willow", "a signature cut short", BlankV01(1).substr(0, 11)},
        {"Willow", "an empty file", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.plugin) + ": " + c.what);
        // Each case loads its own plugin and clears the recorded calls, so the counts below cover
        // this import alone.
        auto plugin = Load(c.plugin);
        host_.ClearCalls();
        EXPECT_EQ(Import(*plugin, c.bytes), FALSE);
        EXPECT_TRUE(Store().points.empty());
        EXPECT_EQ(host_.CountCalls("CommitPoint"), 0);
        EXPECT_EQ(host_.CountCalls("SetNaviGuid"), 0);
        // After the refused import, the same plugin must also return FALSE for a path that does
        // not exist.
        EXPECT_EQ(host_.ImportFile(*plugin, PathOf("missing.file")), FALSE);
    }
}

}  // namespace
}  // namespace pioneer_test
