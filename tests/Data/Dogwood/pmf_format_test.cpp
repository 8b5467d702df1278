// The PMF codes on their own: coordinates, checksum shares and the option page's number texts.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "pmf_format.h"

namespace Dogwood {
namespace {

// Each code packs degrees, minutes and tenths of a second as decimal digits: 35.504250° gives
// 0.50425 × 60 = 30.255', then 0.255 × 60 = 15.3", so 35, 30 and 153 make 3530153.
TEST(PmfCoordinates, EncodeAndDecode) {
    struct Case {
        double degrees;
        int code;
    };
    const Case cases[] = {
        {35.504250, 3530153},      // 35° 30' 15.3"
        {139.758444, 13945304},    // 139° 45' 30.4"
        {35.516656, 3530600},      // 59.96" rounds to the seconds digits 600, no carry
        {0.0, 0},
        {0.000014, 1},             // 0.05": half a tenth rounds up
        {179.999999, 17959600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        EXPECT_EQ(EncodeDddmmss(c.degrees), c.code);
    }
    EXPECT_NEAR(DecodeDddmmss(3530153), 35.50425, 1e-9);
    // The seconds digits 600 decode as a full 60 seconds, that is 35 + 30/60 + 60/3600 degrees.
    EXPECT_NEAR(DecodeDddmmss(3530600), 35.5 + 60.0 / 3600, 1e-9);
    EXPECT_NEAR(DecodeDddmmss(13945304), 139.7584444, 1e-7);
}

TEST(PmfCoordinates, NumbersNoIntHoldsSaturate) {
    // Finite values past the int range clamp to its ends instead of wrapping.
    EXPECT_EQ(EncodeDddmmss(1e300), INT_MAX);
    EXPECT_EQ(EncodeDddmmss(-1e300), INT_MIN);
    EXPECT_EQ(EncodeDddmmss(HUGE_VAL), 0);  // fmod of infinity is not a number
    EXPECT_EQ(EncodeDddmmss(-HUGE_VAL), 0);
}

TEST(PmfChecksum, DigitGroups) {
    // The sum takes the code's digits in groups of three, two, two and one from the left, so the
    // eight-digit codes here carry their leading zero, as in 03530153.
    EXPECT_EQ(CodeChecksum("13945304"), 139 + 45 + 30 + 4);
    EXPECT_EQ(CodeChecksum("03530153"), 35 + 30 + 15 + 3);
    // The two coordinates add to 218 + 83 = 301, and the low byte of 301 is 45, which is 0x2D.
    EXPECT_EQ((CodeChecksum("13945304") + CodeChecksum("03530153")) & 255, 0x2D);
    EXPECT_EQ(CodeChecksum("03530600"), 35 + 30 + 60 + 0);
    EXPECT_EQ(CodeChecksum(""), 0);
}

TEST(PmfOptionTexts, TrimAndRead) {
    // Leading blanks, tabs and then zeros go, and so does the trailing blank; a text of zeros
    // alone ends up empty.
    EXPECT_EQ(TrimOptionText(" \t00120 "), "120");
    EXPECT_EQ(TrimOptionText("000"), "");
    EXPECT_EQ(TrimOptionText(" 0 0"), " 0");  // only the leading zeros before the first other character
    struct Dec {
        const char* text;
        int value;
    };
    // AbsDecimal reads the leading digits, drops a minus sign, clamps any magnitude past INT_MAX
    // to INT_MAX (-2147483648 included), stops at the first non-digit, and gives 0 when no digit
    // leads.
    for (const Dec& c : {Dec{"0", 0}, Dec{"20", 20}, Dec{"-300", 300}, Dec{"2147483647", INT_MAX},
                         Dec{"-2147483647", INT_MAX}, Dec{"-2147483648", INT_MAX}, Dec{"2147483648", INT_MAX},
                         Dec{"-99999999999", INT_MAX}, Dec{"12abc", 12}, Dec{"abc", 0}, Dec{"", 0}})
        EXPECT_EQ(AbsDecimal(c.text), c.value) << c.text;
    // UnsignedHex reads up to 32 bits and returns them as an int, so 80000000 is INT_MIN and
    // FFFFFFFF is -1; longer numbers also end at -1, a minus sign negates, and both "0x" and "+"
    // prefixes are accepted.
    for (const Dec& c : {Dec{"12", 0x12}, Dec{"ffff", 0xFFFF}, Dec{"7FFFFFFF", INT_MAX}, Dec{"80000000", INT_MIN},
                         Dec{"FFFFFFFF", -1}, Dec{"100000000", -1}, Dec{"-1", -1}, Dec{"-12", -0x12},
                         Dec{"0x1F", 0x1F}, Dec{"12G", 0x12}, Dec{"G", 0}, Dec{"", 0}, Dec{"+a", 0xA}})
        EXPECT_EQ(UnsignedHex(c.text), c.value) << c.text;
}

TEST(PmfTables, DirectionsDistancesSounds) {
    // Angles far outside 0 to 360, negative ones included, still land on one of the eight codes.
    for (int angle = -400; angle <= 720; ++angle) {
        const int code = DirectionCode(angle);
        ASSERT_GE(code, 0);
        ASSERT_LE(code, 7);
    }
    EXPECT_STREQ(DirectionAngleText(DirectionCode(180)), "180");
    EXPECT_STREQ(DirectionAngleText(DirectionCode(0)), "0");
    EXPECT_EQ(DirectionAngleText(8), nullptr);
    EXPECT_EQ(QuantiseDistance(-5), 0);
    // 399 falls to 300 while 400 is kept as it is.
    EXPECT_EQ(QuantiseDistance(399), 300);
    EXPECT_EQ(QuantiseDistance(400), 400);
    // Every code reads back as its own number.
    for (int n = 0; n < kPmfSoundCount; ++n) EXPECT_EQ(SoundFromCode(PmfSoundCodeTable[n].pszCode), n) << n;
    EXPECT_EQ(SoundFromCode("01cc"), 37);
    // A number past the table's end still gives an entry: the one coded 005A.
    EXPECT_STREQ(SoundEntry(99).pszCode, "005A");
}

}  // namespace
}  // namespace Dogwood
