// The four GLORIE deliverables loaded through the stand-in host, with files in a private folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "host/host.h"

namespace glorie_test {

using pinlore::host::Field;
using pinlore::host::Point;

class GlorieHost : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // dlopen'ed and initialised with this host's table.
    std::unique_ptr<pinlore::host::Plugin> Load(const std::string& name);
    std::string PathOf(const std::string& file) const { return dir_ + "/" + file; }
    std::string WriteFile(const std::string& file, const std::string& bytes) const;
    static std::string ReadFile(const std::string& path);
    // Writes the bytes to a file and imports it; the points land in Store().
    BOOL Import(pinlore::host::Plugin& plugin, const std::string& bytes);
    pinlore::host::PointStore& Store() { return host_.Store(); }
    // The date every point without its own gets: the file's last-write time as the host was told it.
    pinlore::host::DateTime FileDate();

    pinlore::host::Host host_;
    std::string dir_;
};

std::string TextOf(const Point& p, Field f);  // "<unset>" for a field the point lacks
std::optional<int> IntOf(const Point& p, Field f);

}  // namespace glorie_test
