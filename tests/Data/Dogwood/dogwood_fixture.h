// Dogwood loaded through the stand-in host, with files in a private folder and a fresh registry.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "platform/registry.h"

namespace dogwood_test {

using pinlore::host::DateTime;
using pinlore::host::Field;
using pinlore::host::Point;

inline constexpr char kGuid[] = "6990123D-F0B9-4F01-8908-A3C9FC286CBA";
inline constexpr char kHeader[] = "登録ポイント\r\n";

class DogwoodHost : public ::testing::Test {
protected:
    void SetUp() override {
        platform::RegistryReset();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = (std::filesystem::temp_directory_path() /
                ("dogwood_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name()))
                   .string();
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        plugin_ = Load();
    }
    void TearDown() override {
        plugin_.reset();
        std::filesystem::remove_all(dir_);
        platform::RegistryReset();
    }

    std::unique_ptr<pinlore::host::Plugin> Load() {
        std::string error;
        auto plugin = pinlore::host::Plugin::Load(DOGWOOD_SO, &error);
        EXPECT_TRUE(plugin) << error;
        if (plugin) {
            EXPECT_TRUE(plugin->Initialize(host_.Table()));
        }
        return plugin;
    }
    const DataDllFunction& T() { return plugin_->Entries(); }
    std::string PathOf(const std::string& file) const { return dir_ + "/" + file; }
    std::string WriteFile(const std::string& file, const std::string& bytes) const {
        const std::string path = PathOf(file);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    BOOL Import(const std::string& bytes) { return host_.ImportFile(*plugin_, WriteFile("in.pmf", bytes)); }
    // Exports the store and answers the file's bytes ("<failed>" when the export answered 0).
    std::string Export() {
        const std::string path = PathOf("out.pmf");
        if (!host_.ExportFile(*plugin_, path)) return "<failed>";
        return ReadFile(path);
    }
    pinlore::host::PointList& Points() { return host_.Store().points; }
    // The date every point without its own gets: the file's last-write time as the host was told it.
    DateTime FileDate() {
        const auto& t = host_.Store().source_time;
        EXPECT_TRUE(t.has_value());
        if (!t) return {};
        return {t->wYear, t->wMonth, t->wDay, t->wHour, t->wMinute, t->wSecond};
    }

    pinlore::host::Host host_{pinlore::host::Host::kLogCalls};
    std::unique_ptr<pinlore::host::Plugin> plugin_;
    std::string dir_;
};

inline std::string TextOf(const Point& p, Field f) { return p.Text(f).value_or("<unset>"); }
inline int IntOf(const Point& p, Field f) { return p.Int(f).value_or(-999); }

// Splits a record line at its TABs, each field's '#' kept.
inline std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return out;
        start = tab + 1;
    }
}

// The record lines of a written file, CR LF removed, the header line skipped.
inline std::vector<std::string> Records(const std::string& file) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < file.size()) {
        size_t end = file.find("\r\n", start);
        if (end == std::string::npos) end = file.size();
        lines.push_back(file.substr(start, end - start));
        start = end + 2;
    }
    if (!lines.empty() && lines.front() + "\r\n" == kHeader) lines.erase(lines.begin());
    return lines;
}

}  // namespace dogwood_test
