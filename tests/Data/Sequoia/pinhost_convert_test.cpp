// pinhost converting to and from MioMap CSV files, as a person runs it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pinhost_outcome.h"

namespace fs = std::filesystem;

namespace {

// Terminal and host-file text is UTF-8, whatever the execution character set of this file.
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Each process gets its own folder, removed whole afterwards. Every run points pinhost at the
// plug-in folder and at a registry file inside that folder.
struct Convert : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("sequoia_convert_" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    // The paths are wrapped in single quotes for the shell, so they must not contain one.
    int Pinhost(const std::string& args) {
        return RunIn(dir, "'" + std::string(PINHOST) + "' --plugin-dir '" + PINLORE_DATA_DIR + "' --registry '" +
                              (dir / "registry.reg").string() + "' " + args)
            .code;
    }
};

TEST_F(Convert, HostCsvToSequoiaAndBack) {
    std::ofstream(dir / "points.csv", std::ios::binary)
        << U8(u8"Name,Sound,Distance,Latitude,Longitude,Comment\r\n"
              u8"\"東京タワー \"\"展望台\"\"\",2,155,35.658581,139.745433,\"高さ, 333m\"\r\n"
              u8"ソ表,0,,35.5,139.25,\r\n");
    ASSERT_EQ(Pinhost("convert --from csv points.csv --to Sequoia mio.csv"), 0) << Slurp(dir / "err.txt");
    // 139.745433 × 3,600,000 = 503083558.8, which gives 503083559. Sound 2 is written as 1,
    // distance 155 as 150, and the empty distance as 0.
    EXPECT_EQ(Slurp(dir / "mio.csv"),
              "0,503083559,128370892,\"東京タワー \"\"展望台\"\"\",\"高さ, 333m\",1,150,\"\"\r\n"
              "0,501300000,127800000,\"ソ表\",\"\",0,0,\"\"\r\n");

    ASSERT_EQ(Pinhost("convert --from Sequoia mio.csv --to json back.json"), 0) << Slurp(dir / "err.txt");
    const std::string json = Slurp(dir / "back.json");
    EXPECT_NE(json.find("\"naviGuid\": \"CBA4E957-0277-4E38-8D3C-66BC5A8FC463\""), std::string::npos) << json;
    EXPECT_NE(json.find(U8(u8"\"Name\": \"東京タワー \\\"展望台\\\"\", \"Sound\": 1, \"Distance\": \"150\", "
                           u8"\"Latitude\": \"35.658581\", \"Longitude\": \"139.745433\"")),
              std::string::npos)
        << json;
    // A radius of 0 with no alarm reads back as 100.
    EXPECT_NE(json.find(U8(u8"\"Name\": \"ソ表\", \"Sound\": 0, \"Distance\": \"100\"")), std::string::npos) << json;

    // And Sequoia to Sequoia: the file comes back as it was, but for the default radius.
    ASSERT_EQ(Pinhost("convert --from Sequoia mio.csv --to Sequoia again.csv"), 0);
    std::string want = Slurp(dir / "mio.csv");
    // rfind hits the second line, the only one with alarm 0 and radius 0. That line is read back
    // as radius 100 and written so.
    want.replace(want.rfind(",0,0,"), 5, ",0,100,");
    EXPECT_EQ(Slurp(dir / "again.csv"), want);
}

TEST_F(Convert, OliveBookmarkToHostFiles) {
    std::ofstream(dir / "tower.llx", std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<MapShortcut>\r\n\t<Name>東京タワー</Name>\r\n"
           "\t<Longitude>128779200</Longitude>\r\n\t<Latitude>32725800</Latitude>\r\n"
           "\t<Address>東京都港区芝公園4-2-8</Address>\r\n</MapShortcut>\r\n";
    ASSERT_EQ(Pinhost("convert --from Olive tower.llx --to json tower.json"), 0) << Slurp(dir / "err.txt");
    const std::string json = Slurp(dir / "tower.json");
    EXPECT_NE(json.find(U8(u8"\"Name\": \"東京タワー\"")), std::string::npos) << json;
    // These degrees equal the file's integers divided by 921600.
    EXPECT_NE(json.find("\"Latitude\": \"35.509766\", \"Longitude\": \"139.734375\""), std::string::npos) << json;
    EXPECT_NE(json.find(U8(u8"\"Area\": \"関東\", \"Prefecture\": \"東京都\"")), std::string::npos) << json;
    // Straight on into a MioMap file.
    ASSERT_EQ(Pinhost("convert --from Olive tower.llx --to Sequoia tower.csv"), 0) << Slurp(dir / "err.txt");
    // The latitude passes through the six-decimal text: 35.509766 × 3,600,000 = 127835157.6, which
    // gives 127835158.
    EXPECT_EQ(Slurp(dir / "tower.csv"), "0,503043750,127835158,\"東京タワー\",\"\",0,0,\"\"\r\n");
}

}  // namespace
