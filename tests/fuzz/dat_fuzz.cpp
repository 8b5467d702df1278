// Fuzz target: Hazel's DAT reader. An input whose first byte is even is given the signature and the header's and
// reserve records' room first, so that the input is the point records; any other input is written as it is.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool records = data[0] % 2 == 0;
    ++data;
    --size;
    std::string file;
    if (records) {
        file.assign("\x88\x88\x88\x88PORE1.00");
        file.resize(3600, '\0');
    }
    file.append(reinterpret_cast<const char*>(data), size);
    fuzz::ImportBytes(reinterpret_cast<const uint8_t*>(file.data()), file.size(), ".dat");
    return 0;
}
