/*
 * Runs each GLORIE plug-in test against a host that logs its calls, in a fresh temporary folder.
 * SetUp resets the registry and recreates a folder named by process id, suite and test. TearDown
 * deletes that folder and resets the registry again. Load maps a deliverable's name to its built
 * module, loads it and initializes it with the host's table. Import writes the bytes to in.xml in
 * that folder and has the host import the file. FileDate reads back the source time the host
 * stored during the import.
 */
#include "glorie_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/registry.h"

namespace glorie_test {

namespace {

// Any name other than the four listed gives an empty path.
const char* SoPath(const std::string& name) {
    if (name == "Alder") return ALDER_SO;
    if (name == "Birch") return BIRCH_SO;
    if (name == "Cedar") return CEDAR_SO;
    if (name == "Ginkgo") return GINKGO_SO;
    return "";
}

}  // namespace

void GlorieHost::SetUp() {
    host_.SetCallLogging(true);
    platform::RegistryReset();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps parallel runs of the same test apart, and remove_all first clears
    // anything left by an earlier run under the same name.
    auto dir = std::filesystem::temp_directory_path() /
               ("glorie_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    dir_ = dir.string();
}

void GlorieHost::TearDown() {
    std::filesystem::remove_all(dir_);
    platform::RegistryReset();
}

// Failures are recorded with EXPECT, so the test goes on, and a null pointer comes back for the
// caller's ASSERT_TRUE to stop on.
std::unique_ptr<pinlore::host::Plugin> GlorieHost::Load(const std::string& name) {
    std::string error;
    auto plugin = pinlore::host::Plugin::Load(SoPath(name), &error);
    EXPECT_TRUE(plugin) << name << ": " << error;
    if (plugin) {
        EXPECT_TRUE(plugin->Initialize(host_.Table()));
    }
    return plugin;
}

// Writes the bytes unchanged in binary mode and returns the full path, ready to hand to the host.
std::string GlorieHost::WriteFile(const std::string& file, const std::string& bytes) const {
    const std::string path = PathOf(file);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Reads the whole file in binary mode; a file that cannot be opened gives an empty string.
std::string GlorieHost::ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every import goes through the same file name, so each call overwrites the file the previous one
// wrote.
BOOL GlorieHost::Import(pinlore::host::Plugin& plugin, const std::string& bytes) {
    return host_.ImportFile(plugin, WriteFile("in.xml", bytes));
}

// Converts the host's stored source time to a DateTime, so it compares directly with the points'
// dates.
pinlore::host::DateTime GlorieHost::FileDate() {
    const auto& t = Store().source_time;
    EXPECT_TRUE(t.has_value());
    // A missing time is recorded as a failure and gives a default DateTime.
    if (!t) return {};
    return {t->wYear, t->wMonth, t->wDay, t->wHour, t->wMinute, t->wSecond};
}

// Unset text fields read as "<unset>", so expectations tell an empty value apart from no value.
std::string TextOf(const Point& p, Field f) { return p.Text(f).value_or("<unset>"); }

std::optional<int> IntOf(const Point& p, Field f) { return p.Int(f); }

}  // namespace glorie_test
