// Where an export that writes files beside its own may go: a file, or a place for a new one, never standard output,
// a device or a pipe.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/file_save.h"

namespace {

namespace fs = std::filesystem;
using pinlore::host::CanHoldSideFiles;
using pinlore::host::WritesSideFiles;

TEST(SideFiles, OnlyAFileOrANewOneHasAFolderBesideIt) {
    char tmpl[] = "/tmp/host_side_files.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    std::ofstream(dir / "file.v04") << "x";
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    const int open_file = ::open((dir / "file.v04").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(open_file, 0);
    const std::string own = "/proc/self/fd/" + std::to_string(open_file);
    fs::create_symlink("file.v04", dir / "to-file");
    fs::create_symlink("none.v04", dir / "to-missing");
    fs::create_symlink("to-pipe", dir / "to-to-pipe");
    fs::create_symlink("pipe", dir / "to-pipe");
    fs::create_symlink(own, dir / "stdout");
    fs::create_symlink("loop", dir / "loop");
    const bool device = ::mknod((dir / "device").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    const struct {
        std::string path;
        bool can;
    } cases[] = {
        {"file.v04", true}, {"none.v04", true}, {"to-file", true}, {"to-missing", true},
        {"folder", true},  // the export fails there on its own
        {"loop", true},    // so it does here
        {"pipe", false},    {"to-pipe", false},  {"to-to-pipe", false}, {"stdout", false},
        {own, false},       {device ? "device" : "pipe", false},
    };
    for (const auto& c : cases) {
        const std::string path = c.path[0] == '/' ? c.path : (dir / c.path).string();
        EXPECT_EQ(CanHoldSideFiles(path), c.can) << c.path;
    }
    ::close(open_file);
    fs::remove_all(dir);

    EXPECT_TRUE(WritesSideFiles("0D784444-25F0-417C-9860-ADCBC1D8580C"));  // Aspen
    EXPECT_TRUE(WritesSideFiles("d84d901e-9994-4229-ae46-8f13a6b0a2a6"));  // Hazel, in any case
    EXPECT_FALSE(WritesSideFiles("BEA22920-DAFF-4836-8C34-10BE26655897"));  // Alder
    EXPECT_FALSE(WritesSideFiles(""));
}

}  // namespace
