// 100 000 points exported to a MioMap CSV file and imported back through Sequoia.so and the stand-in host, beside
// the floor under the import: reading the file's bytes in the same 1000-byte blocks.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "host/host.h"

namespace {

using pinlore::host::Field;

// CSV_BENCH_POINTS overrides the count, for a quick look at how the times grow.
const int kPoints = [] {
    const char* v = std::getenv("CSV_BENCH_POINTS");
    return v && std::atoi(v) > 0 ? std::atoi(v) : 100000;
}();

struct Setup {
    pinlore::host::Host host;
    std::unique_ptr<pinlore::host::Plugin> sequoia;
    std::string path;
    std::string text;  // the exported file

    Setup() {
        std::string error;
        sequoia = pinlore::host::Plugin::Load(SEQUOIA_SO, &error);
        if (!sequoia || !sequoia->Initialize(host.Table())) {
            std::fprintf(stderr, "Sequoia.so: %s\n", error.c_str());
            std::exit(1);
        }
        host.SetCallLogging(false);
        path = (std::filesystem::temp_directory_path() / ("csv_bench_" + std::to_string(::getpid()) + ".csv")).string();
        Fill();
        host.ExportFile(*sequoia, path);
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        text = s.str();
    }
    ~Setup() {
        sequoia.reset();
        std::filesystem::remove(path);
    }

    void Fill() {
        auto& points = host.Store().points;
        points.clear();
        char buf[64];
        for (int i = 0; i < kPoints; ++i) {
            pinlore::host::Point p;
            p.SetInt(Field::SaveFlag, 1);
            std::snprintf(buf, sizeof buf, "地点\"ソース\" %d", i);
            p.SetText(Field::Name, buf);
            std::snprintf(buf, sizeof buf, "35.%06d", (i * 7919) % 1000000);
            p.SetText(Field::Latitude, buf);
            std::snprintf(buf, sizeof buf, "139.%06d", (i * 104729) % 1000000);
            p.SetText(Field::Longitude, buf);
            p.SetText(Field::Comment, "表示, 予定");
            p.SetInt(Field::Sound, i % 2);
            p.SetText(Field::Distance, "300");
            points.push_back(p);
        }
    }
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

void BM_SequoiaExport(benchmark::State& state) {
    Setup& s = Shared();
    s.Fill();
    for (auto _ : state) {
        if (!s.host.ExportFile(*s.sequoia, s.path)) state.SkipWithError("export failed");
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.text.size()));
}

void BM_SequoiaImport(benchmark::State& state) {
    Setup& s = Shared();
    {
        std::ofstream(s.path, std::ios::binary) << s.text;
    }
    for (auto _ : state) {
        if (!s.host.ImportFile(*s.sequoia, s.path)) state.SkipWithError("import failed");
        if (s.host.Store().points.size() != static_cast<size_t>(kPoints)) state.SkipWithError("points lost");
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.text.size()));
}

// The floor: the file's bytes read in 1000-byte blocks and touched once, nothing else.
void BM_ReadFileBytes(benchmark::State& state) {
    Setup& s = Shared();
    {
        std::ofstream(s.path, std::ios::binary) << s.text;
    }
    for (auto _ : state) {
        const int fd = ::open(s.path.c_str(), O_RDONLY);
        char block[1000];
        unsigned sum = 0;
        for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;)
            for (ssize_t i = 0; i < n; ++i) sum += static_cast<unsigned char>(block[i]);
        ::close(fd);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.text.size()));
}

BENCHMARK(BM_SequoiaExport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SequoiaImport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
