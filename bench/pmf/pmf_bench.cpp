// 100 000 points exported to a PMF file and imported back through Dogwood.so and the stand-in host, beside the
// floor under the import: reading the same file's bytes and finding its lines.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"
#include "module_bench.h"

namespace {

using pinlore::host::Field;
using pinlore::host::Point;

// PMF_BENCH_POINTS overrides the count.
const int kPoints = bench::PointCount("PMF_BENCH_POINTS", 100000);

Point MakePoint(int n) {
    static const char* const kAngles[] = {"0", "45", "90", "135", "180", "225", "270", "315"};
    Point p;
    p.SetInt(Field::SaveFlag, 1);
    p.SetInt(Field::Mark, n % 96);
    p.SetInt(Field::Sound, n % 65);
    p.SetInt(Field::Direction, n % 2);
    p.SetInt(Field::NameDecoration, n % 4);
    p.SetText(Field::Name, "地点ソース " + std::to_string(n));
    p.SetText(Field::Reading, "ﾁﾃﾝｿｰｽ");
    p.SetText(Field::Latitude, "35." + std::to_string(100000 + (n * 7919) % 900000));
    p.SetText(Field::Longitude, "139." + std::to_string(100000 + (n * 104729) % 900000));
    p.SetText(Field::DirectionAngle, kAngles[n % 8]);
    p.SetText(Field::Distance, std::to_string(n % 600));
    p.SetText(Field::Address, "東京都港区芝公園4-2-" + std::to_string(n % 9 + 1));
    p.SetText(Field::Comment, "表示の予定\\n二行目");
    p.SetText(Field::Tel, "03-1234-" + std::to_string(1000 + n % 9000));
    p.SetDateTime({2026, 12, n % 28 + 1, n % 24, n % 60, n % 60});
    return p;
}

// Dogwood loaded, the points made once, and the file their export writes.
struct Setup : bench::ModuleBench {
    std::vector<Point> points;
    int64_t fileBytes = 0;

    Setup() : ModuleBench(DOGWOOD_SO, "pmf_bench", ".pmf") {
        for (int n = 0; n < kPoints; ++n) points.push_back(MakePoint(n));
        host.Store().points = points;
        host.ExportFile(*module, path);
        fileBytes = static_cast<int64_t>(ReadFile().size());
    }
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

void BM_DogwoodExport(benchmark::State& state) {
    Setup& s = Shared();
    s.host.Store().points = s.points;
    s.Export(state, kPoints, s.fileBytes);
}

void BM_DogwoodImport(benchmark::State& state) {
    Setup& s = Shared();
    s.Import(state, kPoints, s.fileBytes);
}

// The floor: the file read in 4096-byte pieces and its line ends counted.
void BM_ReadFileBytes(benchmark::State& state) {
    Setup& s = Shared();
    for (auto _ : state) {
        std::FILE* f = std::fopen(s.path.c_str(), "rb");
        if (f == nullptr) {
            state.SkipWithError("open failed");
            break;
        }
        char buf[4096];
        size_t lines = 0;
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
            for (const char* p = buf; (p = static_cast<const char*>(std::memchr(p, '\n', n - (p - buf)))); ++p) ++lines;
        std::fclose(f);
        if (lines != static_cast<size_t>(kPoints) + 1) state.SkipWithError("lines lost");
    }
    bench::ModuleBench::Count(state, kPoints, s.fileBytes);
}

BENCHMARK(BM_DogwoodExport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DogwoodImport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
