// Export and import of the binary host document through the real module, beside the time to merely read the
// file's bytes (the floor any reader stands on). Peak memory is the process's resident peak during a run,
// reset before it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "host/host.h"

namespace {

using pinlore::host::Field;
using pinlore::host::Point;

// Fixed count, with no environment override.
constexpr int kPoints = 100000;

// The process id in the name keeps concurrent runs from sharing a file.
std::string BenchFile() { return "/tmp/plr_bench_" + std::to_string(getpid()) + ".plr"; }

Point MakePoint(int n) {
    Point p;
    // Ids start at 1, so point n carries id n + 1.
    p.SetInt(Field::Id, n + 1);
    p.SetInt(Field::SaveFlag, 1);
    p.SetInt(Field::Group, n % 16);
    p.SetInt(Field::Mark, n % 300);
    p.SetInt(Field::Sound, n % 32);
    p.SetText(Field::Name, "東京駅前ソフト店 " + std::to_string(n));
    p.SetText(Field::Reading, "とうきょうえきまえそふとてん");
    p.SetText(Field::Address, "東京都千代田区丸の内一丁目" + std::to_string(n % 9 + 1) + "番");
    p.SetText(Field::Tel, "03-1234-" + std::to_string(1000 + n % 9000));
    // For n = 1234: 234 / 1000.0 gives 35.234, written by std::to_string as "35.234000"; the
    // longitude uses n % 997 = 237, giving "139.237000".
    p.SetText(Field::Latitude, std::to_string(35 + (n % 1000) / 1000.0));
    p.SetText(Field::Longitude, std::to_string(139 + (n % 997) / 1000.0));
    // The backslash is escaped, so the text holds a literal backslash and n, not a line break.
    p.SetText(Field::Comment, "駐車場あり\\n定休日：水曜");
    p.SetDateTime({2024, n % 12 + 1, n % 28 + 1, n % 24, n % 60, n % 60});
    return p;
}

// Returns the number after "key:" on the matching line of /proc/self/status (std::stol skips the
// padding and stops at " kB"), or -1 when no line matches.
long ReadStatusKiB(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.compare(0, prefix.size(), prefix) == 0) return std::stol(line.substr(prefix.size()));
    return -1;
}

// Brings the resident peak down to the current size, so VmHWM afterwards is this run's own peak.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void ReportPeak(benchmark::State& state, long baseKiB) {
    // VmHWM is read separately for each counter.
    state.counters["peak_MiB"] = ReadStatusKiB("VmHWM") / 1024.0;
    // The growth of the peak over the resident size measured just before the run's loop.
    state.counters["over_start_MiB"] = (ReadStatusKiB("VmHWM") - baseKiB) / 1024.0;
}

struct Bench {
    Bench() {
        std::string error;
        // The process exits when the module does not load or initialize, since no benchmark could
        // run.
        plugin = pinlore::host::Plugin::Load(PLR_MODULE_PATH, &error);
        if (!plugin || !plugin->Initialize(host.Table())) {
            std::fprintf(stderr, "cannot load %s: %s\n", PLR_MODULE_PATH, error.c_str());
            std::exit(1);
        }
        host.SetCallLogging(false);
        host.Store().navi_guid = "E976CABE-EACC-4E73-9A78-2E325721A3EE";
        // The store is filled once here; export benchmarks always see these kPoints points.
        for (int n = 0; n < kPoints; ++n) host.Store().points.push_back(MakePoint(n));
        path = BenchFile();
    }
    ~Bench() {
        // The module is released before its file is removed.
        plugin.reset();
        std::remove(path.c_str());
    }
    pinlore::host::Host host;
    std::unique_ptr<pinlore::host::Plugin> plugin;
    std::string path;
};

Bench& Shared() {
    // Constructed on the first benchmark's call and shared by all three until the process ends.
    static Bench bench;
    return bench;
}

void BM_PlrExport(benchmark::State& state) {
    Bench& b = Shared();
    ResetPeak();
    const long base = ReadStatusKiB("VmRSS");
    for (auto _ : state)
        if (!b.host.ExportFile(*b.plugin, b.path)) state.SkipWithError("export failed");
    state.SetItemsProcessed(state.iterations() * kPoints);
    ReportPeak(state, base);
    std::ifstream in(b.path, std::ios::binary | std::ios::ate);
    // Opening at the end makes tellg the size of the last file written.
    state.counters["file_MiB"] = static_cast<double>(in.tellg()) / (1024.0 * 1024.0);
}

void BM_PlrImport(benchmark::State& state) {
    Bench& b = Shared();
    // Writes the file first, so the import does not depend on BM_PlrExport having run before it.
    if (!b.host.ExportFile(*b.plugin, b.path)) state.SkipWithError("export failed");
    ResetPeak();
    const long base = ReadStatusKiB("VmRSS");
    for (auto _ : state) {
        // Each import must leave exactly kPoints points in the store.
        if (!b.host.ImportFile(*b.plugin, b.path) || b.host.Store().points.size() != kPoints)
            state.SkipWithError("import failed");
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    ReportPeak(state, base);
}

// Reading the same file's bytes into memory and nothing more.
void BM_PlrRawRead(benchmark::State& state) {
    Bench& b = Shared();
    if (!b.host.ExportFile(*b.plugin, b.path)) state.SkipWithError("export failed");
    std::vector<char> bytes;
    for (auto _ : state) {
        std::FILE* f = std::fopen(b.path.c_str(), "rb");
        std::fseek(f, 0, SEEK_END);
        // The buffer is sized from the file's length found by seeking to its end, then filled by
        // one fread.
        bytes.resize(static_cast<size_t>(std::ftell(f)));
        std::fseek(f, 0, SEEK_SET);
        if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) state.SkipWithError("short read");
        std::fclose(f);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

// Without UseRealTime these report CPU time.
BENCHMARK(BM_PlrExport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlrImport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlrRawRead)->Unit(benchmark::kMillisecond);

}  // namespace

// Defines main, which runs the benchmarks registered above.
BENCHMARK_MAIN();
