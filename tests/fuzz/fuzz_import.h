// Drives one data deliverable linked into the fuzz target: its own entry table over the stand-in host's table,
// importing the input from a file, as the host would.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <host/host.h>
#include <pinlore_abi/data_plugin.h>

extern "C" DataDllFunction* WINAPI GetDataDllFunction(DataDllFunction* pTable);

namespace fuzz {

// Writes the input to a file named with ext and imports it; the points go to the host's store, then are dropped.
inline void ImportBytes(const uint8_t* data, size_t size, const char* ext) {
    static pinlore::host::Host* host = [] {
        auto* h = new pinlore::host::Host;
        h->SetCallLogging(false);
        return h;
    }();
    static DataDllFunction table = [] {
        DataDllFunction t{};
        GetDataDllFunction(&t);
        t.Initialize(&host->Table());
        return t;
    }();
    static const std::string path = "/tmp/pinlore-fuzz-" + std::to_string(getpid()) + ext;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    if (size != 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
    table.ImportFile(path.c_str(), 0);
    host->Store().Clear();
}

}  // namespace fuzz
