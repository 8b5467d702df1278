// A data deliverable loaded into the stand-in host for a benchmark, with a temporary file for its exports, and
// the export and import loops every format's benchmark runs through it.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "host/host.h"

namespace bench {

// The environment variable env when it holds a positive count (for a look at how the times grow), else fallback.
inline int PointCount(const char* env, int fallback) {
    const char* v = std::getenv(env);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

// Point i of a generated set: saved, named by nameFormat and i, its coordinates spread over a degree.
inline pinlore::host::Point NumberedPoint(const char* nameFormat, int i) {
    using pinlore::host::Field;
    pinlore::host::Point p;
    p.SetInt(Field::SaveFlag, 1);
    char buf[64];
    std::snprintf(buf, sizeof buf, nameFormat, i);
    p.SetText(Field::Name, buf);
    std::snprintf(buf, sizeof buf, "35.%06d", (i * 7919) % 1000000);
    p.SetText(Field::Latitude, buf);
    std::snprintf(buf, sizeof buf, "139.%06d", (i * 104729) % 1000000);
    p.SetText(Field::Longitude, buf);
    return p;
}

// A module loaded into a host, with a temporary file for its exports.
struct ModuleFile {
    pinlore::host::Host& loadedInto;
    std::unique_ptr<pinlore::host::Plugin> module;
    std::string path;

    // Exits when the module does not load: no benchmark could run.
    ModuleFile(pinlore::host::Host& host, const char* so, const char* name, const char* ext) : loadedInto(host) {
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
    ~ModuleFile() {
        module.reset();
        std::filesystem::remove(path);
    }

    // Every point of the store, each time to the same file; fileBytes (when given) the file's size.
    void Export(benchmark::State& state, int points, int64_t fileBytes = 0) {
        for (auto _ : state) {
            if (!loadedInto.ExportFile(*module, path)) state.SkipWithError("export failed");
        }
        Count(state, points, fileBytes);
    }
    // The file at path, each time into a new document of exactly points points.
    void Import(benchmark::State& state, int points, int64_t fileBytes = 0) {
        for (auto _ : state) {
            if (!loadedInto.ImportFile(*module, path)) state.SkipWithError("import failed");
            if (loadedInto.Store().points.size() != static_cast<size_t>(points)) state.SkipWithError("points lost");
        }
        Count(state, points, fileBytes);
    }
    static void Count(benchmark::State& state, int points, int64_t fileBytes) {
        state.SetItemsProcessed(state.iterations() * points);
        if (fileBytes > 0) state.SetBytesProcessed(state.iterations() * fileBytes);
    }

    // The bare file access any reader or writer of the file pays: all of its bytes (empty when it cannot be read),
    // and the file made of bytes (false when not written whole).
    std::string ReadFile() const {
        std::string bytes;
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return bytes;
        char buf[1 << 16];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
        std::fclose(f);
        return bytes;
    }
    bool WriteFile(const std::string& bytes) const {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return false;
        const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        return std::fclose(f) == 0 && ok;
    }
};

struct OwnHost {
    pinlore::host::Host host;
};

// One module in a host of its own. A process holds one host at a time: a benchmark of two modules keeps one host
// and a ModuleFile for each.
struct ModuleBench : OwnHost, ModuleFile {
    ModuleBench(const char* so, const char* name, const char* ext) : ModuleFile(host, so, name, ext) {}

    // n points made by NumberedPoint(nameFormat, i), then completed by more(point, i).
    template <class More>
    void FillPoints(int n, const char* nameFormat, More more) {
        auto& points = host.Store().points;
        points.clear();
        for (int i = 0; i < n; ++i) {
            pinlore::host::Point p = NumberedPoint(nameFormat, i);
            more(p, i);
            points.push_back(p);
        }
    }
    // n points with every field a format may carry; each format writes what it knows.
    void FillPoints(int n) {
        using pinlore::host::Field;
        FillPoints(n, "地点ソース %d", [](pinlore::host::Point& p, int i) {
            p.SetText(Field::Reading, "ﾁﾃﾝｿｰｽ");
            p.SetText(Field::Comment, "表示 & 予定");
            p.SetText(Field::Tel, "03-1234-5678");
            p.SetText(Field::Address, "東京都港区芝公園4-2-8");
            p.SetText(Field::Zip, "105-0011");
            p.SetInt(Field::Group, i % 12);
            p.SetInt(Field::Mark, i % 1098);
            p.SetInt(Field::Sound, i % 7);
            p.SetInt(Field::Mark3D, i % 35);
            p.SetText(Field::Distance, "300");
            p.SetDateTime({2026, 12, i % 28 + 1, i % 24, i % 60, i % 60});
        });
    }
};

}  // namespace bench
