// 100 000 points exported to a MioMap CSV file and imported back through Sequoia.so and the stand-in host, beside
// the floor under the import: reading the file's bytes in the same 1000-byte blocks.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "host/host.h"
#include "module_bench.h"

namespace {

using pinlore::host::Field;

// CSV_BENCH_POINTS overrides the count.
const int kPoints = bench::PointCount("CSV_BENCH_POINTS", 100000);

struct Setup : bench::ModuleBench {
    std::string text;  // the exported file

    Setup() : ModuleBench(SEQUOIA_SO, "csv_bench", ".csv") {
        Fill();
        host.ExportFile(*module, path);
        text = ReadFile();
    }
    int64_t Size() const { return static_cast<int64_t>(text.size()); }

    void Fill() {
        FillPoints(kPoints, "地点\"ソース\" %d", [](pinlore::host::Point& p, int i) {
            p.SetText(Field::Comment, "表示, 予定");
            p.SetInt(Field::Sound, i % 2);
            p.SetText(Field::Distance, "300");
        });
    }
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

void BM_SequoiaExport(benchmark::State& state) {
    Setup& s = Shared();
    s.Fill();
    s.Export(state, kPoints, s.Size());
}

void BM_SequoiaImport(benchmark::State& state) {
    Setup& s = Shared();
    s.WriteFile(s.text);
    s.Import(state, kPoints, s.Size());
}

// The floor: the file's bytes read in 1000-byte blocks and touched once, nothing else.
void BM_ReadFileBytes(benchmark::State& state) {
    Setup& s = Shared();
    s.WriteFile(s.text);
    for (auto _ : state) {
        const int fd = ::open(s.path.c_str(), O_RDONLY);
        char block[1000];
        unsigned sum = 0;
        for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;)
            for (ssize_t i = 0; i < n; ++i) sum += static_cast<unsigned char>(block[i]);
        ::close(fd);
        benchmark::DoNotOptimize(sum);
    }
    bench::ModuleBench::Count(state, kPoints, s.Size());
}

BENCHMARK(BM_SequoiaExport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SequoiaImport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
