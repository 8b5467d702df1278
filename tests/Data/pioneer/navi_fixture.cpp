#include "navi_fixture.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/registry.h"

namespace navi_test {

namespace {

const char* SoPath(const std::string& name) {
    if (name == "Aspen") return ASPEN_SO;
    if (name == "Hazel") return HAZEL_SO;
    return "";
}

}  // namespace

void NaviHost::SetUp() {
    platform::RegistryReset();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    auto dir = std::filesystem::temp_directory_path() /
               ("navi_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    dir_ = dir.string();
}

void NaviHost::TearDown() {
    std::filesystem::remove_all(dir_);
    platform::RegistryReset();
}

std::unique_ptr<pinlore::host::Plugin> NaviHost::Load(const std::string& name, const DataPlrFunction* table) {
    std::string error;
    auto plugin = pinlore::host::Plugin::Load(SoPath(name), &error);
    EXPECT_TRUE(plugin) << name << ": " << error;
    if (plugin) {
        EXPECT_TRUE(plugin->Initialize(table ? *table : host_.Table()));
    }
    return plugin;
}

std::string NaviHost::WriteFile(const std::string& file, const Bytes& bytes) const {
    const std::string path = PathOf(file);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

Bytes NaviHost::ReadFile(const std::string& path) {
    const std::string s = ReadText(path);
    return Bytes(s.begin(), s.end());
}

std::string NaviHost::ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void NaviHost::WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

BOOL NaviHost::Import(pinlore::host::Plugin& plugin, const std::string& file, const Bytes& bytes) {
    return host_.ImportFile(plugin, WriteFile(file, bytes));
}

DateTime NaviHost::FileDate() {
    const auto& t = Store().source_time;
    EXPECT_TRUE(t.has_value());
    if (!t) return {};
    return {t->wYear, t->wMonth, t->wDay, t->wHour, t->wMinute, t->wSecond};
}

void PutLe16(Bytes& b, size_t at, unsigned v) {
    b.at(at) = static_cast<uint8_t>(v);
    b.at(at + 1) = static_cast<uint8_t>(v >> 8);
}

void PutLe32(Bytes& b, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}

void PutText(Bytes& b, size_t at, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) b.at(at + i) = static_cast<uint8_t>(text[i]);
}

void Fill(Bytes& b, size_t at, size_t n, uint8_t v) {
    for (size_t i = 0; i < n; ++i) b.at(at + i) = v;
}

uint32_t ArcUnits(double degrees) { return static_cast<uint32_t>(std::floor(degrees * 3600 * 256 + 0.5)); }

std::string TextOf(const Point& p, Field f) { return p.Text(f).value_or("<unset>"); }

std::optional<int> IntOf(const Point& p, Field f) { return p.Int(f); }

std::string Diff(const Bytes& got, const Bytes& want) {
    std::string out;
    if (got.size() != want.size()) out += "size " + std::to_string(got.size()) + " != " + std::to_string(want.size()) + "\n";
    int shown = 0;
    for (size_t i = 0; i < got.size() && i < want.size() && shown < 12; ++i) {
        if (got[i] == want[i]) continue;
        char line[64];
        std::snprintf(line, sizeof line, "%zu: %02X != %02X\n", i, got[i], want[i]);
        out += line;
        ++shown;
    }
    return out;
}

}  // namespace navi_test
