// The 32 direction texts of the navigation devices: the classes of 11.25 degrees, each labelled by its upper
// bound rounded half up ("0", "11", "23" ... "349").
#pragma once

namespace device_codecs {

inline constexpr int kDirectionTextCount = 32;

// The text of class 0-31; "" for any other number.
const char* DirectionText(int nClass);

}  // namespace device_codecs
