/*
 * Gives each data-deliverable test a fresh folder under the temp directory, named by process id
 * and test, and resets the platform registry before and after the test. Deliverables are looked up
 * by name in kDeliverables, loaded, and initialised with the host's function table. Imports go
 * through a file written into that folder, so the plug-in reads real bytes. FileSizeLimit lowers
 * the file-size limit for as long as it lives.
 */
#include "deliverable_host.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "deliverables.h"
#include "platform/registry.h"

namespace deliverable_test {

void DeliverableHost::SetUp() {
    platform::RegistryReset();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // A parameterised test's names hold '/': one folder all the same.
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    auto dir = std::filesystem::temp_directory_path() / ("deliverable_" + std::to_string(::getpid()) + "_" + name);
    // Clears anything an earlier run with the same pid and test name left behind.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    dir_ = dir.string();
}

void DeliverableHost::TearDown() {
    std::filesystem::remove_all(dir_);
    platform::RegistryReset();
}

std::unique_ptr<pinlore::host::Plugin> DeliverableHost::Load(const std::string& name, const DataPlrFunction* table) {
    const char* path = "";
    for (const DeliverablePath& d : kDeliverables)
        if (name == d.name) path = d.path;
    std::string error;
    auto plugin = pinlore::host::Plugin::Load(path, &error);
    EXPECT_TRUE(plugin) << name << ": " << error;
    if (plugin) {
        EXPECT_TRUE(plugin->Initialize(table ? *table : host_.Table()));
    }
    return plugin;
}

std::string DeliverableHost::WriteFile(const std::string& file, const std::string& bytes) const {
    const std::string path = PathOf(file);
    // The temporary stream is flushed and closed at the end of this statement, before the path
    // reaches an import.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string DeliverableHost::ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

BOOL DeliverableHost::ImportBytes(pinlore::host::Plugin& plugin, const std::string& bytes, const std::string& file) {
    return host_.ImportFile(plugin, WriteFile(file, bytes));
}

pinlore::host::DateTime DeliverableHost::FileDate() {
    const auto& t = Store().source_time;
    EXPECT_TRUE(t.has_value());
    // With no recorded time, the expectation fails and an all-zero date is returned.
    if (!t) return {};
    return {t->wYear, t->wMonth, t->wDay, t->wHour, t->wMinute, t->wSecond};
}

std::string DeliverableHost::FullDevice() const {
    const std::string path = PathOf("full-device");
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) return path;
    // An existing character node is reused; if mknod is refused, the empty path is returned.
    return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0 ? path : std::string();
}

std::map<std::string, std::string> DeliverableHost::Contents() const {
    std::map<std::string, std::string> contents;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_))
        contents[e.path().lexically_relative(dir_).string()] = e.is_directory() ? "<folder>" : ReadFile(e.path());
    return contents;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limited = old_;
    limited.rlim_cur = bytes;
    // SIGXFSZ is ignored before the limit drops, so a write past the limit fails instead of ending
    // the process; only the soft limit changes.
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &limited);
}

FileSizeLimit::~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, previous_);
}

std::string TextOf(const pinlore::host::Point& p, pinlore::host::Field f) { return p.Text(f).value_or("<unset>"); }

}  // namespace deliverable_test
