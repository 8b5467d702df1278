// Fuzz target: Aspen's V04 reader. A V04 file is one image of fixed length, so an input whose first byte is even
// fills the image after the signature, repeated until it ends, so that every array gets bytes from the input; any
// other input is written as it is.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool image = data[0] % 2 == 0;
    ++data;
    --size;
    std::string file;
    if (image && size != 0) {
        file.assign("\x88\x88\x88\x88PORC1.00");
        file.reserve(79108);
        while (file.size() < 79108)
            file.append(reinterpret_cast<const char*>(data), std::min(size, 79108 - file.size()));
    } else {
        file.assign(reinterpret_cast<const char*>(data), size);
    }
    fuzz::ImportBytes(reinterpret_cast<const uint8_t*>(file.data()), file.size(), ".v04");
    return 0;
}
