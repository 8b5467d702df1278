// The import-only readers on full files made from their layouts: a V03 file of 200 points through Teak.so, a V01
// file of 200 records through Willow.so, a MEM file of 100 records through Yucca.so and a bookmark through Olive.so,
// each beside the floor: the same file's bytes read with stdio.
#include <benchmark/benchmark.h>

#include <string>

#include "host/host.h"
#include "module_bench.h"

namespace {

// V03: signature, then the table of 200 two-byte point entries at offset 40; entry 0 0 is a point.
std::string V03File() {
    std::string f(156316, '\0');
    f.replace(0, 12, "\x88\x88\x88\x88PORC3.20");
    return f;
}

// V01: a 76-byte header after the signature, then 216-byte records.
std::string V01File(int records) {
    std::string f(76 + 216 * static_cast<size_t>(records), '\0');
    f.replace(0, 12, "\x88\x88\x88\x88PONT1.00");
    return f;
}

// MEM, long layout: 100 records of 108 bytes, each in use (byte 4) with its check byte (12) the longitude's high
// byte, then 4 bytes.
std::string MemFile() {
    std::string f(108 * 100 + 4, '\0');
    for (size_t r = 0; r < 100; ++r) {
        f[r * 108 + 4] = 1;
        f[r * 108 + 5] = 1;
        f.replace(r * 108 + 28, 10, "\x83\x5C\x81\x5B\x95\x5C" "ABCD");
    }
    return f;
}

const char kBookmark[] =
    "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<MapShortcut>\r\n\t<Name>\x93\x8C\x8B\x9E\x83\x5E\x83\x8F\x81"
    "\x5B</Name>\r\n\t<Longitude>128779200</Longitude>\r\n\t<Latitude>32725800</Latitude>\r\n</MapShortcut>\r\n";

struct Reader : bench::ModuleFile {
    std::string bytes;
    int points;
    Reader(pinlore::host::Host& host, const char* so, const char* ext, std::string file, int count)
        : ModuleFile(host, so, "import_only_bench", ext), bytes(std::move(file)), points(count) {
        WriteFile(bytes);
    }
};

struct Setup {
    pinlore::host::Host host;
    Reader v03{host, TEAK_SO, ".v03", V03File(), 200};
    Reader v01{host, WILLOW_SO, ".v01", V01File(200), 200};
    Reader mem{host, YUCCA_SO, ".mem", MemFile(), 100};
    Reader bookmark{host, OLIVE_SO, ".llx", kBookmark, 1};
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

void Import(benchmark::State& state, Reader Setup::*which) {
    Reader& r = Shared().*which;
    r.Import(state, r.points, static_cast<int64_t>(r.bytes.size()));
}

void ReadBytes(benchmark::State& state, Reader Setup::*which) {
    Reader& r = Shared().*which;
    for (auto _ : state) {
        std::string bytes = r.ReadFile();
        if (bytes.size() != r.bytes.size()) state.SkipWithError("read");
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(r.bytes.size()));
}

BENCHMARK_CAPTURE(Import, V03, &Setup::v03)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(ReadBytes, V03, &Setup::v03)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(Import, V01, &Setup::v01)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(ReadBytes, V01, &Setup::v01)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(Import, MEM, &Setup::mem)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(ReadBytes, MEM, &Setup::mem)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(Import, Bookmark, &Setup::bookmark)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(ReadBytes, Bookmark, &Setup::bookmark)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
