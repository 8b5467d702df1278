// Sequoia.so loaded through the stand-in host, with its files in a private folder.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "host/host.h"
#include "platform/registry.h"

namespace sequoia_test {

using pinlore::host::Field;
using pinlore::host::Point;

constexpr const char kGuid[] = "CBA4E957-0277-4E38-8D3C-66BC5A8FC463";

static_assert(sizeof("ソ表ー") == 7, "CP932 literals");

class SequoiaHost : public ::testing::Test {
protected:
    void SetUp() override {
        platform::RegistryReset();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = (std::filesystem::temp_directory_path() /
                ("sequoia_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name()))
                   .string();
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::string error;
        plugin_ = pinlore::host::Plugin::Load(SEQUOIA_SO, &error);
        ASSERT_TRUE(plugin_) << error;
        ASSERT_TRUE(plugin_->Initialize(host_.Table()));
    }
    void TearDown() override {
        plugin_.reset();
        std::filesystem::remove_all(dir_);
        platform::RegistryReset();
    }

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
    BOOL Import(const std::string& bytes) { return host_.ImportFile(*plugin_, WriteFile("in.csv", bytes)); }
    // Exports every point of the store and answers the file's bytes ("<failed>" when the export answers 0).
    std::string Export() {
        const std::string path = PathOf("out.csv");
        return host_.ExportFile(*plugin_, path) ? ReadFile(path) : "<failed>";
    }
    pinlore::host::PointStore& Store() { return host_.Store(); }
    pinlore::host::DateTime FileDate() {
        const auto& t = Store().source_time;
        EXPECT_TRUE(t.has_value());
        if (!t) return {};
        return {t->wYear, t->wMonth, t->wDay, t->wHour, t->wMinute, t->wSecond};
    }

    pinlore::host::Host host_{pinlore::host::Host::kLogCalls};
    std::unique_ptr<pinlore::host::Plugin> plugin_;
    std::string dir_;
};

inline std::string TextOf(const Point& p, Field f) { return p.Text(f).value_or("<unset>"); }

}  // namespace sequoia_test
