// Fuzz target: Teak's V03 reader.
#include "fuzz_import.h"
#include "pioneer_image.h"

// Repeats the input into a 156316-byte image, placing the twelve-byte head when the first byte is
// odd, then imports it as a .v03 file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string head("\x88\x88\x88\x88PORC3.20", 12);
    const std::string image = fuzz::PioneerImage(data, size, head, 156316);
    fuzz::ImportBytes(reinterpret_cast<const uint8_t*>(image.data()), image.size(), ".v03");
    return 0;
}
