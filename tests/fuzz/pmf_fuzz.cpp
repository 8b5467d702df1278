// Fuzz target: Dogwood's PMF reader on any bytes, through its own entry table and the stand-in host.
#include <cstddef>
#include <cstdint>

#include "fuzz_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ImportBytes(data, size, ".pmf");
    return 0;
}
