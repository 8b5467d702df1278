// Fuzz target: the GLORIE reader (Alder's dialect) on any bytes.
#include "fuzz_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ImportBytes(data, size, ".xml");
    return 0;
}
