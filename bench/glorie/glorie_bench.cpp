// 100 000 points exported to a Sony XYZ file and imported back through Alder.so and the stand-in host.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "host/host.h"
#include "module_bench.h"
#include "xml/xml_document.h"

namespace {

// GLORIE_BENCH_POINTS overrides the count, for a quick look at how the times grow.
const int kPoints = [] {
    const char* v = std::getenv("GLORIE_BENCH_POINTS");
    return v && std::atoi(v) > 0 ? std::atoi(v) : 100000;
}();

struct Setup : bench::ModuleBench {
    std::string text;  // the exported file

    Setup() : ModuleBench(ALDER_SO, "glorie_bench", ".xml") {
        FillPoints(kPoints);
        host.ExportFile(*module, path);
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        text = s.str();
    }
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

void BM_AlderExport(benchmark::State& state) {
    Setup& s = Shared();
    s.FillPoints(kPoints);
    s.Export(state, kPoints);
}

void BM_AlderImport(benchmark::State& state) {
    Setup& s = Shared();
    {
        std::ofstream(s.path, std::ios::binary) << s.text;
    }
    s.Import(state, kPoints);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.text.size()));
}

// The parse alone, on the same file: the floor under the import.
void BM_ParseExportedFile(benchmark::State& state) {
    Setup& s = Shared();
    for (auto _ : state) {
        CXmlDocument doc;
        if (!doc.SetText(s.text.c_str())) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc.GetRecordCount());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.text.size()));
}

BENCHMARK(BM_AlderExport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AlderImport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParseExportedFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
