// 100 000 points exported to a Clarion PNT 550 file and imported back through Larch.so and the stand-in host,
// beside the floor: reading and writing the same bytes with stdio.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "host/host.h"

namespace {

using pinlore::host::Field;

// CLARION_BENCH_POINTS overrides the count, for a look at how the times grow.
const int kPoints = [] {
    const char* v = std::getenv("CLARION_BENCH_POINTS");
    return v && std::atoi(v) > 0 ? std::atoi(v) : 100000;
}();

std::string ReadAll(const std::string& path) {
    std::string bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    char buf[1 << 16];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
    std::fclose(f);
    return bytes;
}

struct Setup {
    pinlore::host::Host host;
    std::unique_ptr<pinlore::host::Plugin> larch;
    std::string path;
    std::string bytes;  // the exported file

    Setup() {
        std::string error;
        larch = pinlore::host::Plugin::Load(LARCH_SO, &error);
        if (!larch || !larch->Initialize(host.Table())) {
            std::fprintf(stderr, "Larch.so: %s\n", error.c_str());
            std::exit(1);
        }
        host.SetCallLogging(false);
        path = (std::filesystem::temp_directory_path() / ("clarion_bench_" + std::to_string(::getpid()) + ".pnt"))
                   .string();
        Fill();
        host.ExportFile(*larch, path);
        bytes = ReadAll(path);
    }
    ~Setup() {
        larch.reset();
        std::filesystem::remove(path);
    }

    void Fill() {
        auto& points = host.Store().points;
        points.clear();
        char buf[64];
        for (int i = 0; i < kPoints; ++i) {
            pinlore::host::Point p;
            p.SetInt(Field::SaveFlag, 1);
            std::snprintf(buf, sizeof buf, "地点ソース表示 %d", i);
            p.SetText(Field::Name, buf);
            p.SetText(Field::Reading, "ちてんそーす");
            std::snprintf(buf, sizeof buf, "35.%06d", (i * 7919) % 1000000);
            p.SetText(Field::Latitude, buf);
            std::snprintf(buf, sizeof buf, "139.%06d", (i * 104729) % 1000000);
            p.SetText(Field::Longitude, buf);
            p.SetText(Field::Tel, "03-1234-5678");
            p.SetText(Field::Address, "東京都港区芝公園4-2-8");
            p.SetText(Field::ImageFile, "2:PHOTO.jpg");
            p.SetInt(Field::Group, i % 5);
            p.SetInt(Field::Mark, i % 256);
            p.SetInt(Field::Sound, i % 17);
            p.SetDateTime({2026, 12, i % 28 + 1, i % 24, i % 60, i % 60});
            points.push_back(p);
        }
    }
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

void BM_LarchExport(benchmark::State& state) {
    Setup& s = Shared();
    s.Fill();
    for (auto _ : state) {
        if (!s.host.ExportFile(*s.larch, s.path)) state.SkipWithError("export failed");
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.bytes.size()));
}

// The floor under the export: the same bytes written to the same file.
void BM_WriteFileBytes(benchmark::State& state) {
    Setup& s = Shared();
    for (auto _ : state) {
        FILE* f = std::fopen(s.path.c_str(), "wb");
        if (!f || std::fwrite(s.bytes.data(), 1, s.bytes.size(), f) != s.bytes.size()) state.SkipWithError("write");
        if (f) std::fclose(f);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.bytes.size()));
}

void BM_LarchImport(benchmark::State& state) {
    Setup& s = Shared();
    {
        FILE* f = std::fopen(s.path.c_str(), "wb");
        if (f) {
            std::fwrite(s.bytes.data(), 1, s.bytes.size(), f);
            std::fclose(f);
        }
    }
    for (auto _ : state) {
        if (!s.host.ImportFile(*s.larch, s.path)) state.SkipWithError("import failed");
        if (s.host.Store().points.size() != static_cast<size_t>(kPoints)) state.SkipWithError("points lost");
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.bytes.size()));
}

// The floor under the import: the file's bytes read into memory.
void BM_ReadFileBytes(benchmark::State& state) {
    Setup& s = Shared();
    for (auto _ : state) {
        std::string bytes = ReadAll(s.path);
        if (bytes.size() != s.bytes.size()) state.SkipWithError("read");
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.bytes.size()));
}

BENCHMARK(BM_LarchExport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteFileBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LarchImport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
