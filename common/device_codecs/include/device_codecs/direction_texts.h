// The 32 direction classes of 11.25 degrees that the device formats hand to the host as the direction angle.
#pragma once

#include <cstddef>

namespace device_codecs {

inline constexpr size_t kDirectionTextCount = 32;

// The label of class i (i × 11.25 degrees, rounded half up): "0", "11", "23" … "349"; "" outside 0-31.
const char* DirectionText(size_t i);

}  // namespace device_codecs
