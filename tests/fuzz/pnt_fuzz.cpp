// Fuzz target: Juniper's PNT reader (Kapok's is the same code with the other version text).
#include "fuzz_import.h"
#include "pioneer_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string image = fuzz::PioneerImage(data, size, "PONT1.01", 112 + 92 * 100 + 92);
    fuzz::ImportBytes(reinterpret_cast<const uint8_t*>(image.data()), image.size(), ".pnt");
    return 0;
}
