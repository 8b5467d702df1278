// Fuzz target: Yucca's MEM reader. A MEM file has one of two exact lengths, so the input (after a first byte that
// picks the layout) is laid into a zeroed image of that length; a first byte above 0xF0 writes the input as it is.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t choice = data[0];
    ++data;
    --size;
    std::string file(reinterpret_cast<const char*>(data), size);
    if (choice <= 0xF0) file.resize(choice % 2 == 0 ? 10804 : 9604, '\0');
    fuzz::ImportBytes(reinterpret_cast<const uint8_t*>(file.data()), file.size(), ".mem");
    return 0;
}
