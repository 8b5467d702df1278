// 100 000 points exported to a Clarion PNT 550 file and imported back through Larch.so and the stand-in host,
// beside the floor: reading and writing the same bytes with stdio.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "host/host.h"
#include "module_bench.h"

namespace {

using pinlore::host::Field;

// CLARION_BENCH_POINTS overrides the count.
const int kPoints = bench::PointCount("CLARION_BENCH_POINTS", 100000);

struct Setup : bench::ModuleBench {
    std::string bytes;  // the exported file

    Setup() : ModuleBench(LARCH_SO, "clarion_bench", ".pnt") {
        Fill();
        host.ExportFile(*module, path);
        bytes = ReadFile();
    }
    int64_t Size() const { return static_cast<int64_t>(bytes.size()); }

    void Fill() {
        FillPoints(kPoints, "地点ソース表示 %d", [](pinlore::host::Point& p, int i) {
            p.SetText(Field::Reading, "ちてんそーす");
            p.SetText(Field::Tel, "03-1234-5678");
            p.SetText(Field::Address, "東京都港区芝公園4-2-8");
            p.SetText(Field::ImageFile, "2:PHOTO.jpg");
            p.SetInt(Field::Group, i % 5);
            p.SetInt(Field::Mark, i % 256);
            p.SetInt(Field::Sound, i % 17);
            p.SetDateTime({2026, 12, i % 28 + 1, i % 24, i % 60, i % 60});
        });
    }
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

void BM_LarchExport(benchmark::State& state) {
    Setup& s = Shared();
    s.Fill();
    s.Export(state, kPoints, s.Size());
}

// The floor under the export: the same bytes written to the same file.
void BM_WriteFileBytes(benchmark::State& state) {
    Setup& s = Shared();
    for (auto _ : state) {
        if (!s.WriteFile(s.bytes)) state.SkipWithError("write");
    }
    bench::ModuleBench::Count(state, kPoints, s.Size());
}

void BM_LarchImport(benchmark::State& state) {
    Setup& s = Shared();
    s.WriteFile(s.bytes);
    s.Import(state, kPoints, s.Size());
}

// The floor under the import: the file's bytes read into memory.
void BM_ReadFileBytes(benchmark::State& state) {
    Setup& s = Shared();
    for (auto _ : state) {
        std::string bytes = s.ReadFile();
        if (bytes.size() != s.bytes.size()) state.SkipWithError("read");
        benchmark::DoNotOptimize(bytes.data());
    }
    bench::ModuleBench::Count(state, kPoints, s.Size());
}

BENCHMARK(BM_LarchExport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteFileBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LarchImport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
