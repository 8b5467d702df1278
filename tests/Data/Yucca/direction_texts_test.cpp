#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "device_codecs/direction_texts.h"

namespace {

// Class i is labelled i x 11.25 degrees rounded half up; nothing lies outside the 32 classes.
TEST(DirectionTexts, AreTheClassesRoundedHalfUp) {
    for (size_t i = 0; i < device_codecs::kDirectionTextCount; ++i)
        EXPECT_EQ(device_codecs::DirectionText(i), std::to_string(static_cast<int>(std::floor(i * 11.25 + 0.5))));
    EXPECT_STREQ(device_codecs::DirectionText(2), "23");
    EXPECT_STREQ(device_codecs::DirectionText(31), "349");
    EXPECT_STREQ(device_codecs::DirectionText(32), "");
    EXPECT_STREQ(device_codecs::DirectionText(static_cast<size_t>(-1)), "");
}

}  // namespace
