// A full PNT file (100 points, the format's capacity) exported and imported through Juniper.so and the stand-in
// host, and the same file's 9312 bytes read with stdio: the floor under the import.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "host/host.h"
#include "module_bench.h"

namespace {

constexpr int kPoints = 100;

struct Setup : bench::ModuleBench {
    Setup() : ModuleBench(JUNIPER_SO, "pnt_bench", ".pnt") {
        FillPoints(kPoints);
        host.ExportFile(*module, path);
    }
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

void BM_PntExport(benchmark::State& state) {
    Setup& s = Shared();
    s.FillPoints(kPoints);
    s.Export(state, kPoints);
}

void BM_PntImport(benchmark::State& state) {
    Setup& s = Shared();
    s.host.ExportFile(*s.module, s.path);
    s.Import(state, kPoints);
}

// Opening the file and reading its bytes: what any reader of it pays.
void BM_ReadFileBytes(benchmark::State& state) {
    Setup& s = Shared();
    std::string bytes(9312, '\0');
    for (auto _ : state) {
        FILE* f = std::fopen(s.path.c_str(), "rb");
        if (!f) state.SkipWithError("open failed");
        const size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        if (n != bytes.size()) state.SkipWithError("short read");
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

// Creating the file and writing its bytes: the floor under the export.
void BM_WriteFileBytes(benchmark::State& state) {
    Setup& s = Shared();
    const std::string bytes(9312, '\x5A');
    const std::string out = s.path + ".raw";
    for (auto _ : state) {
        FILE* f = std::fopen(out.c_str(), "wb");
        if (!f) state.SkipWithError("create failed");
        std::fwrite(bytes.data(), 1, 112, f);
        std::fwrite(bytes.data() + 112, 1, bytes.size() - 112, f);
        std::fclose(f);
    }
    std::filesystem::remove(out);
    state.SetItemsProcessed(state.iterations() * kPoints);
}

BENCHMARK(BM_PntExport)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PntImport)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_WriteFileBytes)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
