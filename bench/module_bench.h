// A data deliverable loaded into the stand-in host for a benchmark, with a temporary file for its exports, and
// the export and import loops every format's benchmark runs through it.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "host/host.h"

namespace bench {

struct ModuleBench {
    pinlore::host::Host host;
    std::unique_ptr<pinlore::host::Plugin> module;
    std::string path;

    // Exits when the module does not load: no benchmark could run.
    ModuleBench(const char* so, const char* name, const char* ext) {
        std::string error;
        module = pinlore::host::Plugin::Load(so, &error);
        if (!module || !module->Initialize(host.Table())) {
            std::fprintf(stderr, "%s: %s\n", so, error.c_str());
            std::exit(1);
        }
        host.SetCallLogging(false);
        path = (std::filesystem::temp_directory_path() / (std::string(name) + "_" + std::to_string(::getpid()) + ext))
                   .string();
    }
    ~ModuleBench() {
        module.reset();
        std::filesystem::remove(path);
    }

    // n points with every field a format may carry; each format writes what it knows.
    void FillPoints(int n) {
        auto& points = host.Store().points;
        points.clear();
        char buf[64];
        for (int i = 0; i < n; ++i) {
            pinlore::host::Point p;
            p.SetInt(pinlore::host::Field::SaveFlag, 1);
            std::snprintf(buf, sizeof buf, "地点ソース %d", i);
            p.SetText(pinlore::host::Field::Name, buf);
            p.SetText(pinlore::host::Field::Reading, "ﾁﾃﾝｿｰｽ");
            std::snprintf(buf, sizeof buf, "35.%06d", (i * 7919) % 1000000);
            p.SetText(pinlore::host::Field::Latitude, buf);
            std::snprintf(buf, sizeof buf, "139.%06d", (i * 104729) % 1000000);
            p.SetText(pinlore::host::Field::Longitude, buf);
            p.SetText(pinlore::host::Field::Comment, "表示 & 予定");
            p.SetText(pinlore::host::Field::Tel, "03-1234-5678");
            p.SetText(pinlore::host::Field::Address, "東京都港区芝公園4-2-8");
            p.SetText(pinlore::host::Field::Zip, "105-0011");
            p.SetInt(pinlore::host::Field::Group, i % 12);
            p.SetInt(pinlore::host::Field::Mark, i % 1098);
            p.SetInt(pinlore::host::Field::Sound, i % 7);
            p.SetInt(pinlore::host::Field::Mark3D, i % 35);
            p.SetText(pinlore::host::Field::Distance, "300");
            p.SetDateTime({2026, 12, i % 28 + 1, i % 24, i % 60, i % 60});
            points.push_back(p);
        }
    }

    // Every point of the store, each time to the same file.
    void Export(benchmark::State& state, int points) {
        for (auto _ : state) {
            if (!host.ExportFile(*module, path)) state.SkipWithError("export failed");
        }
        state.SetItemsProcessed(state.iterations() * points);
    }
    // The file at path, each time into a new document of exactly points points.
    void Import(benchmark::State& state, int points) {
        for (auto _ : state) {
            if (!host.ImportFile(*module, path)) state.SkipWithError("import failed");
            if (host.Store().points.size() != static_cast<size_t>(points)) state.SkipWithError("points lost");
        }
        state.SetItemsProcessed(state.iterations() * points);
    }
};

}  // namespace bench
