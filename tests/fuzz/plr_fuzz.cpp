// Fuzz target: the PinloreMapmaker reader on any bytes, which takes the binary form, the INI text form or the
// encrypted text form by what the file starts with.
#include "fuzz_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ImportBytes(data, size, ".plr");
    return 0;
}
