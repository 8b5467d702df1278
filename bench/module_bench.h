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
