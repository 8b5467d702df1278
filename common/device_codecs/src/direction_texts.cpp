/*
 * Maps each of the 32 direction classes to its angle label in degrees.
 */
#include "device_codecs/direction_texts.h"

namespace device_codecs {

namespace {

constexpr const char* kDirectionTexts[kDirectionTextCount] = {
    "0",   "11",  "23",  "34",  "45",  "56",  "68",  "79",  "90",  "101", "113", "124", "135", "146", "158", "169",
    "180", "191", "203", "214", "225", "236", "248", "259", "270", "281", "293", "304", "315", "326", "338", "349"};

}  // namespace

// Class 2 is 22.5 degrees, which rounds half up to "23"; any index past 31 gives "".
const char* DirectionText(size_t i) { return i < kDirectionTextCount ? kDirectionTexts[i] : ""; }

}  // namespace device_codecs
