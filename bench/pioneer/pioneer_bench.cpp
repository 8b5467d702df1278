// A full V04 file (200 points) through Aspen.so and a full DAT file (1000 points) through Hazel.so, exported and
// imported by the stand-in host, beside the floor: the same bytes written and read with stdio.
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

std::string ReadAll(const std::string& path) {
    std::string bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    char buf[1 << 16];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
    std::fclose(f);
    return bytes;
}

bool WriteAll(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// One host for both modules; each format keeps its own points and file.
struct Format {
    std::unique_ptr<pinlore::host::Plugin> plugin;
    std::vector<pinlore::host::Point> points;
    std::string path, bytes;
};

struct Setup {
    pinlore::host::Host host;
    Format v04, dat;

    Setup() {
        host.SetCallLogging(false);
        Prepare(v04, ASPEN_SO, 200, ".v04");
        Prepare(dat, HAZEL_SO, 1000, ".dat");
    }
    ~Setup() {
        for (Format* f : {&v04, &dat}) {
            f->plugin.reset();
            std::filesystem::remove(f->path);
        }
    }

    void Prepare(Format& f, const char* so, int count, const char* ext) {
        std::string error;
        f.plugin = pinlore::host::Plugin::Load(so, &error);
        if (!f.plugin || !f.plugin->Initialize(host.Table())) {
            std::fprintf(stderr, "%s: %s\n", so, error.c_str());
            std::exit(1);
        }
        f.path = (std::filesystem::temp_directory_path() / ("pioneer_bench_" + std::to_string(::getpid()) + ext))
                     .string();
        char buf[64];
        for (int i = 0; i < count; ++i) {
            pinlore::host::Point p;
            p.SetInt(Field::SaveFlag, 1);
            std::snprintf(buf, sizeof buf, "地点ソース表示 %d", i);
            p.SetText(Field::Name, buf);
            p.SetText(Field::Reading, "ﾁﾃﾝｿｰｽ");
            std::snprintf(buf, sizeof buf, "35.%06d", (i * 7919) % 1000000);
            p.SetText(Field::Latitude, buf);
            std::snprintf(buf, sizeof buf, "139.%06d", (i * 104729) % 1000000);
            p.SetText(Field::Longitude, buf);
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
            p.SetInt(Field::TollRoad, i % 3 == 0);
            p.SetDateTime({2026, 12, i % 28 + 1, i % 24, i % 60, i % 60});
            f.points.push_back(p);
        }
        host.Store().points = f.points;
        host.ExportFile(*f.plugin, f.path);
        f.bytes = ReadAll(f.path);
    }
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

void Export(benchmark::State& state, Format Setup::*which) {
    Setup& s = Shared();
    Format& f = s.*which;
    s.host.Store().points = f.points;
    for (auto _ : state) {
        if (!s.host.ExportFile(*f.plugin, f.path)) state.SkipWithError("export failed");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.points.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.bytes.size()));
}

void WriteBytes(benchmark::State& state, Format Setup::*which) {
    Format& f = Shared().*which;
    for (auto _ : state) {
        if (!WriteAll(f.path, f.bytes)) state.SkipWithError("write");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.bytes.size()));
}

void Import(benchmark::State& state, Format Setup::*which) {
    Setup& s = Shared();
    Format& f = s.*which;
    WriteAll(f.path, f.bytes);
    for (auto _ : state) {
        if (!s.host.ImportFile(*f.plugin, f.path)) state.SkipWithError("import failed");
        if (s.host.Store().points.size() != f.points.size()) state.SkipWithError("points lost");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.points.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.bytes.size()));
}

void ReadBytes(benchmark::State& state, Format Setup::*which) {
    Format& f = Shared().*which;
    for (auto _ : state) {
        std::string bytes = ReadAll(f.path);
        if (bytes.size() != f.bytes.size()) state.SkipWithError("read");
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.bytes.size()));
}

BENCHMARK_CAPTURE(Export, V04, &Setup::v04)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(WriteBytes, V04, &Setup::v04)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(Import, V04, &Setup::v04)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(ReadBytes, V04, &Setup::v04)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(Export, DAT, &Setup::dat)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(WriteBytes, DAT, &Setup::dat)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(Import, DAT, &Setup::dat)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(ReadBytes, DAT, &Setup::dat)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
