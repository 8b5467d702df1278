// 100 000 points exported to a PMF file and imported back through Dogwood.so and the stand-in host, beside the
// floor under the import: reading the same file's bytes and finding its lines.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"

namespace {

using pinlore::host::Field;
using pinlore::host::Point;

// PMF_BENCH_POINTS overrides the count, for a look at how the times grow.
const int kPoints = [] {
    const char* v = std::getenv("PMF_BENCH_POINTS");
    return v && std::atoi(v) > 0 ? std::atoi(v) : 100000;
}();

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

// One host with Dogwood loaded, its store filled once, and the file its export writes.
struct Bench {
    pinlore::host::Host host;
    std::unique_ptr<pinlore::host::Plugin> dogwood;
    const std::string path = "/tmp/pmf_bench_" + std::to_string(getpid()) + ".pmf";
    std::vector<Point> points;
    size_t fileBytes = 0;
};

Bench& Shared() {
    static Bench* b = [] {
        auto* bench = new Bench;
        std::string error;
        bench->dogwood = pinlore::host::Plugin::Load(DOGWOOD_SO, &error);
        if (!bench->dogwood || !bench->dogwood->Initialize(bench->host.Table())) {
            std::fprintf(stderr, "Dogwood.so: %s\n", error.c_str());
            std::exit(1);
        }
        bench->host.SetCallLogging(false);
        for (int n = 0; n < kPoints; ++n) bench->points.push_back(MakePoint(n));
        bench->host.Store().points = bench->points;
        bench->host.ExportFile(*bench->dogwood, bench->path);
        std::FILE* f = std::fopen(bench->path.c_str(), "rb");
        if (f != nullptr) {
            std::fseek(f, 0, SEEK_END);
            bench->fileBytes = static_cast<size_t>(std::ftell(f));
            std::fclose(f);
        }
        std::atexit([] { std::remove(("/tmp/pmf_bench_" + std::to_string(getpid()) + ".pmf").c_str()); });
        return bench;
    }();
    return *b;
}

void Count(benchmark::State& state, const Bench& b) {
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(b.fileBytes));
}

void BM_DogwoodExport(benchmark::State& state) {
    Bench& b = Shared();
    b.host.Store().points = b.points;
    for (auto _ : state)
        if (!b.host.ExportFile(*b.dogwood, b.path)) state.SkipWithError("export failed");
    Count(state, b);
}

void BM_DogwoodImport(benchmark::State& state) {
    Bench& b = Shared();
    for (auto _ : state) {
        if (!b.host.ImportFile(*b.dogwood, b.path)) state.SkipWithError("import failed");
        if (b.host.Store().points.size() != static_cast<size_t>(kPoints)) state.SkipWithError("points lost");
    }
    Count(state, b);
}

// The floor: the file read in 4096-byte pieces and its line ends counted.
void BM_ReadFileBytes(benchmark::State& state) {
    Bench& b = Shared();
    for (auto _ : state) {
        std::FILE* f = std::fopen(b.path.c_str(), "rb");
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
    Count(state, b);
}

BENCHMARK(BM_DogwoodExport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DogwoodImport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
