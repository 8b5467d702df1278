// pinhost converts to and from V04 and DAT files: host JSON in, through the format and its memo files, JSON out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

class PinhostNavi : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("navi_pinhost_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Exit code; the output in out.
    int Pinhost(const std::string& args, std::string& out) {
        const std::string cmd = std::string("'") + PINHOST + "' --plugin-dir '" + PINLORE_DATA_DIR + "' --registry '" +
                                (dir_ / "registry.reg").string() + "' " + args + " 2>&1";
        FILE* p = ::popen(cmd.c_str(), "r");
        if (p == nullptr) return -1;
        out.clear();
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        return ::pclose(p);
    }
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    // Exit code, with standard output and standard error going to files of their own.
    int PinhostTo(const std::string& args, const std::string& out, const std::string& err) {
        const std::string cmd = std::string("'") + PINHOST + "' --plugin-dir '" + PINLORE_DATA_DIR + "' --registry '" +
                                (dir_ / "registry.reg").string() + "' " + args + " > '" + out + "' 2> '" + err + "'";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Every entry under the folder, with a file's size, that a refused export must leave as it is.
    std::map<std::string, std::string> Tree() const {
        std::map<std::string, std::string> tree;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir_)) {
            const auto status = e.symlink_status();
            tree[e.path().lexically_relative(dir_).string()] =
                std::filesystem::is_regular_file(status) ? std::to_string(std::filesystem::file_size(e.path())) : "-";
        }
        return tree;
    }

    std::filesystem::path dir_;
};

TEST_F(PinhostNavi, ConvertsToAndFromV04AndDat) {
    std::ofstream(Path("in.json"))
        << U8(u8"{\"points\": [\n"
              u8"{\"Name\": \"ソース表示\", \"Reading\": \"ｿｰｽ\", \"Latitude\": \"35.5\", \"Longitude\": \"139.75\", "
              u8"\"Group\": 2, \"Mark\": 7, \"Sound\": 3, \"Mark3D\": 12, \"Mark3DSize\": 1, \"Mark3DAngle\": 5, "
              u8"\"Direction\": 1, \"DirectionAngle\": \"45\", \"TollRoad\": 1, \"DateTime\": \"2024-04-01 09:00:00\", "
              u8"\"Comment\": \"line\\\\nnext\"}\n]}\n");
    for (const char* target : {"Aspen out.v04", "Hazel out.dat"}) {
        SCOPED_TRACE(target);
        const std::string plugin = std::string(target).substr(0, 5);
        const std::string file = Path(target + 6);
        std::string out;
        ASSERT_EQ(Pinhost("convert --from json '" + Path("in.json") + "' --to " + plugin + " '" + file + "'", out), 0)
            << out;
        ASSERT_EQ(Pinhost("convert --from " + plugin + " '" + file + "' --to json '" + Path("back.json") + "'", out), 0)
            << out;
        std::ifstream in(Path("back.json"));
        std::stringstream s;
        s << in.rdbuf();
        const std::string json = s.str();
        for (const std::string& field :
             {U8(u8"\"Name\": \"ソース表示\""), U8(u8"\"Reading\": \"ソース\""), std::string("\"Group\": 2"),
              std::string("\"Mark\": 7"), std::string("\"Sound\": 3"), std::string("\"Mark3D\": 12"),
              std::string("\"Mark3DSize\": 1"), std::string("\"Mark3DAngle\": 5"), std::string("\"Direction\": 1"),
              std::string("\"DirectionAngle\": \"45\""), std::string("\"TollRoad\": 1"),
              std::string("\"Latitude\": \"35.500000\""), std::string("\"Longitude\": \"139.750000\""),
              std::string("\"DateTime\": \"2024-04-01 09:00:00\""), std::string("\"Comment\": \"line\\\\nnext\"")})
            EXPECT_NE(json.find(field), std::string::npos) << field << "\n" << json;
    }
}

// A plug-in that writes memo files beside its file cannot write to standard output, a device or a pipe: the export
// is refused before anything is written (exit 2, one line), and nothing is made anywhere.
// A plug-in without side files still writes to them.
TEST_F(PinhostNavi, SideFilesRefuseStandardOutputDevicesAndPipes) {
    std::ofstream(Path("in.json")) << "{\"points\": [{\"Name\": \"a\", \"Latitude\": \"35.5\", \"Longitude\": "
                                      "\"139.75\", \"Comment\": \"memo\"}]}\n";
    // The test's own names for standard output, a pipe and a device: nothing outside its folder is ever written.
    std::filesystem::create_symlink("/proc/self/fd/1", Path("stdout"));
    ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
    std::filesystem::create_symlink("pipe", Path("pipe-link"));
    const int reader = ::open(Path("pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // a writer's open never waits
    ASSERT_GE(reader, 0);
    ::fcntl(reader, F_SETPIPE_SZ, 1 << 20);  // room for a whole file written by mistake, so that it cannot wait
    std::vector<std::string> targets = {"stdout", "pipe", "pipe-link"};
    if (::mknod(Path("device").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        targets.push_back("device");
    else
        std::cout << "no device node can be made here: a device is not tried\n";
    std::ofstream(Path("out")).flush();
    std::ofstream(Path("err")).flush();
    const auto before = Tree();
    for (const std::string& target : targets) {
        for (const std::string& verb :
             {std::string("export Aspen '") + Path("in.json") + "'", std::string("export Hazel '") + Path("in.json") + "'",
              std::string("convert --from json '") + Path("in.json") + "' --to Aspen"}) {
            SCOPED_TRACE(verb + " " + target);
            EXPECT_EQ(PinhostTo(verb + " '" + Path(target.c_str()) + "'", Path("out"), Path("err")), 2);
            const std::string err = Slurp(Path("err"));
            EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
            EXPECT_NE(err.find(Path(target.c_str()) + ": its memo files go beside the file it writes"), std::string::npos)
                << err;
            std::ofstream(Path("err")).flush();
            EXPECT_EQ(Tree(), before);
            char buffer[65536];
            size_t piped = 0;
            for (ssize_t got; (got = ::read(reader, buffer, sizeof buffer)) > 0;) piped += static_cast<size_t>(got);
            EXPECT_EQ(piped, 0u);
        }
    }
    ::close(reader);

    EXPECT_EQ(PinhostTo("export Alder '" + Path("in.json") + "' '" + Path("stdout") + "'", Path("out"), Path("err")), 0)
        << Slurp(Path("err"));
    EXPECT_NE(Slurp(Path("out")).find("<?xml"), std::string::npos);
}

}  // namespace
