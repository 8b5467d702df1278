// Fuzz target: Olive's bookmark reader on any bytes.
#include "fuzz_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ImportBytes(data, size, ".llx");
    return 0;
}
