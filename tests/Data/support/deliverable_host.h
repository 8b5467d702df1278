// A test with the stand-in host, a private folder for its files and the data deliverables loaded by name.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"

namespace deliverable_test {

class DeliverableHost : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The deliverable's module (Alder, Juniper …), dlopen'ed and initialised with this host's table (or the one
    // given).
    std::unique_ptr<pinlore::host::Plugin> Load(const std::string& name, const DataPlrFunction* table = nullptr);
    std::string PathOf(const std::string& file) const { return dir_ + "/" + file; }
    std::string WriteFile(const std::string& file, const std::string& bytes) const;
    static std::string ReadFile(const std::string& path);
    // Writes the bytes to the file and imports it; the points land in Store().
    BOOL ImportBytes(pinlore::host::Plugin& plugin, const std::string& bytes, const std::string& file);
    pinlore::host::PointStore& Store() { return host_.Store(); }
    pinlore::host::PointList& Points() { return host_.Store().points; }
    // A node of the full device (every write fails: no space) in the private folder, so that a writer's fault can
    // never replace the system's; "" where no device node can be made here.
    std::string FullDevice() const;
    // Every file and folder under the private folder by its relative path: a file's bytes, "<folder>" for a folder.
    std::map<std::string, std::string> Contents() const;
    // The date every point without its own gets: the file's last-write time as the host was told it.
    pinlore::host::DateTime FileDate();

    pinlore::host::Host host_{pinlore::host::Host::kLogCalls};
    std::string dir_;
};

// While it lives, a write past bytes fails (SIGXFSZ ignored) instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*previous_)(int) = nullptr;
};

// "<unset>" for a field the point lacks.
std::string TextOf(const pinlore::host::Point& p, pinlore::host::Field f);

}  // namespace deliverable_test
