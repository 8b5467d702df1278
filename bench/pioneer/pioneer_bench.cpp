// A full V04 file (200 points) through Aspen.so and a full DAT file (1000 points) through Hazel.so, exported and
// imported by the stand-in host, beside the floor: the same bytes written and read with stdio.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"
#include "module_bench.h"

namespace {

using pinlore::host::Field;

// One host for both modules; each format keeps its own points and file.
struct Format : bench::ModuleFile {
    // The points this format exports, kept apart from the store because both formats share one
    // host and each Export benchmark must copy them back in first.
    std::vector<pinlore::host::Point> points;
    std::string bytes;

    // Builds count points, makes them the host's whole store, exports them once to path and keeps
    // what was written as the reference file. The store must hold the points before ExportFile
    // runs. The dat member's constructor replaces what v04 left in the store.
    Format(pinlore::host::Host& host, const char* so, int count, const char* ext)
        : ModuleFile(host, so, "pioneer_bench", ext) {
        for (int i = 0; i < count; ++i) {
            pinlore::host::Point p = bench::NumberedPoint("地点ソース表示 %d", i);
            p.SetText(Field::Reading, "ﾁﾃﾝｿｰｽ");
            p.SetText(Field::Tel, "０３ー１２３４ー５６７８");
            p.SetText(Field::ImageFile, "PHOTO.bmp");
            p.SetInt(Field::Group, i % 11);
            p.SetInt(Field::Mark, i % 55);
            p.SetInt(Field::Sound, i % 11);
            p.SetInt(Field::Mark3D, i % 54);
            p.SetInt(Field::Mark3DSize, i % 5);
            p.SetInt(Field::Mark3DAngle, i % 64);
            p.SetInt(Field::Direction, i % 2);
            p.SetText(Field::DirectionAngle, std::to_string(i % 360));
            // The comparison yields 1 for every third point (i = 0, 3, 6, ...) and 0 otherwise.
            p.SetInt(Field::TollRoad, i % 3 == 0);
            p.SetDateTime({2026, 12, i % 28 + 1, i % 24, i % 60, i % 60});
            points.push_back(p);
        }
        host.Store().points = points;
        host.ExportFile(*module, path);
        // An empty string here means the export wrote nothing readable; Size() would then be 0 and
        // Count reports no bytes.
        bytes = ReadFile();
    }
    int64_t Size() const { return static_cast<int64_t>(bytes.size()); }
    int Points() const { return static_cast<int>(points.size()); }
};

struct Setup {
    // Declared first so the host exists before either Format binds to it, and is destroyed after
    // both.
    pinlore::host::Host host;
    Format v04{host, ASPEN_SO, 200, ".v04"};
    Format dat{host, HAZEL_SO, 1000, ".dat"};
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

void Export(benchmark::State& state, Format Setup::*which) {
    Setup& s = Shared();
    Format& f = s.*which;
    // The store may hold the other format's points, or whatever the last import left, so this
    // format's set is restored before timing.
    s.host.Store().points = f.points;
    f.Export(state, f.Points(), f.Size());
}

void WriteBytes(benchmark::State& state, Format Setup::*which) {
    Format& f = Shared().*which;
    for (auto _ : state) {
        // The floor under the export: the same bytes written through stdio to the same path.
        if (!f.WriteFile(f.bytes)) state.SkipWithError("write");
    }
    state.SetBytesProcessed(state.iterations() * f.Size());
}

void Import(benchmark::State& state, Format Setup::*which) {
    Format& f = Shared().*which;
    // Export and WriteBytes overwrite path, so the reference bytes are put back before the import
    // is timed.
    f.WriteFile(f.bytes);
    f.Import(state, f.Points(), f.Size());
}

void ReadBytes(benchmark::State& state, Format Setup::*which) {
    Format& f = Shared().*which;
    for (auto _ : state) {
        std::string bytes = f.ReadFile();
        // A size other than the reference file's marks the run failed, but the loop continues.
        if (bytes.size() != f.bytes.size()) state.SkipWithError("read");
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * f.Size());
}

// For each format the order is export, its write floor, import, then its read floor.
BENCHMARK_CAPTURE(Export, V04, &Setup::v04)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(WriteBytes, V04, &Setup::v04)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(Import, V04, &Setup::v04)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(ReadBytes, V04, &Setup::v04)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(Export, DAT, &Setup::dat)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(WriteBytes, DAT, &Setup::dat)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(Import, DAT, &Setup::dat)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(ReadBytes, DAT, &Setup::dat)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
