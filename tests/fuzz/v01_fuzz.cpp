// Fuzz target: Willow's V01 reader.
#include "fuzz_import.h"
#include "pioneer_image.h"

// Repeats the input into a fixed-length image, placing the twelve-byte head when the first byte is
// odd, then imports it as a .v01 file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string head("\x88\x88\x88\x88PONT1.00", 12);
    const std::string image = fuzz::PioneerImage(data, size, head, 76 + 216 * 201);
    fuzz::ImportBytes(reinterpret_cast<const uint8_t*>(image.data()), image.size(), ".v01");
    return 0;
}
