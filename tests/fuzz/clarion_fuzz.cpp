// Fuzz target: a Clarion PNT file read by the deliverable linked in (Larch or Rowan). An input whose first byte is
// even is given the file's header first, so the records themselves get the run time.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string file;
    if (size != 0 && data[0] % 2 == 0) {
        file.assign("Clarion Point Data Format");
        file.resize(48, '\0');
        ++data;
        --size;
    }
    file.append(reinterpret_cast<const char*>(data), size);
    fuzz::ImportBytes(reinterpret_cast<const uint8_t*>(file.data()), file.size(), ".pnt");
    return 0;
}
