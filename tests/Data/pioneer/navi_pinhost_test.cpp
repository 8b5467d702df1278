// pinhost converts to and from V04 and DAT files: host JSON in, through the format and its memo files, JSON out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

}  // namespace
