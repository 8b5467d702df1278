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
#include "xml/XmlDocument.h"

namespace {

using pinlore::host::Field;

// GLORIE_BENCH_POINTS overrides the count, for a quick look at how the times grow.
const int kPoints = [] {
    const char* v = std::getenv("GLORIE_BENCH_POINTS");
    return v && std::atoi(v) > 0 ? std::atoi(v) : 100000;
}();

struct Setup : bench::ModuleBench {
    std::string text;  // the exported file

    Setup() : ModuleBench(ALDER_SO, "glorie_bench", ".xml") {
        Fill();
        host.ExportFile(*module, path);
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        text = s.str();
    }

    void Fill() {
        auto& points = host.Store().points;
        points.clear();
        char buf[64];
        for (int i = 0; i < kPoints; ++i) {
            pinlore::host::Point p;
            p.SetInt(Field::SaveFlag, 1);
            std::snprintf(buf, sizeof buf, "地点ソース %d", i);
            p.SetText(Field::Name, buf);
            p.SetText(Field::Reading, "ﾁﾃﾝｿｰｽ");
            std::snprintf(buf, sizeof buf, "35.%06d", (i * 7919) % 1000000);
            p.SetText(Field::Latitude, buf);
            std::snprintf(buf, sizeof buf, "139.%06d", (i * 104729) % 1000000);
            p.SetText(Field::Longitude, buf);
            p.SetText(Field::Comment, "表示 & 予定");
            p.SetText(Field::Tel, "03-1234-5678");
            p.SetText(Field::Address, "東京都港区芝公園4-2-8");
            p.SetText(Field::Zip, "105-0011");
            p.SetInt(Field::Group, i % 12);
            p.SetInt(Field::Mark, i % 1098);
            p.SetInt(Field::Sound, i % 7);
            p.SetText(Field::Distance, "300");
            p.SetDateTime({2026, 12, i % 28 + 1, i % 24, i % 60, i % 60});
            points.push_back(p);
        }
    }
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

void BM_AlderExport(benchmark::State& state) {
    Setup& s = Shared();
    s.Fill();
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
