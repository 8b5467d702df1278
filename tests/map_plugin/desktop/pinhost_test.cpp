// pinhost driving Crane and Dunlin against the stand-in desktop map programs, as a person runs it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pinhost_outcome.h"

namespace fs = std::filesystem;

namespace {

// pinhost prints UTF-8; this source's plain literals are CP932.
std::string Utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

struct PinhostDesktop : ::testing::Test {
    // The process id in the name keeps two runs of this test binary at the same time from sharing
    // a directory; SetUp creates it and TearDown removes it with everything pinhost left in it.
    fs::path dir = fs::temp_directory_path() / ("pinhost_desktop_" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    // Builds one command text: the plug-in directory in the PINHOST_MAP_PLUGIN_DIR environment
    // variable, the pinhost binary, and --registry pointing into dir, so any product keys a run
    // writes land in the fixture's directory. MAP_PLUGIN_DIR and PINHOST are string literals
    // joined by the preprocessor, and each path is single-quoted before the text goes to RunIn
    // with dir.
    Outcome Pinhost(const std::string& args) {
        return RunIn(dir, "PINHOST_MAP_PLUGIN_DIR='" MAP_PLUGIN_DIR "' '" PINHOST "' --registry '" +
                              (dir / "registry.reg").string() + "' " + args);
    }
};

}  // namespace

// The Crane cases show the COM calls the Crane program logged. Started by the plug-in, it gets
// Visible, zoom, map class, window placement and a Move. Attached to a running program, it gets
// only Visible. The processor clock is read as many times as --program-window-after gives, and 0
// times when attached.
TEST_F(PinhostDesktop, DrivesBothAdaptersAgainstTheStandInPrograms) {
    // In the Dunlin SV2 case, 35.658581° is 35°39′30.8916″, written as 35/39/30892 in milliseconds
    // of arc, and reads back as 35 + 39/60 + 30.892/3600 = 35.65858111111111. 139.767125° is
    // exactly 139°46′1.650″, so it comes back unchanged.
    struct Case {
        std::string args;
        // Expected exit status: 0 on success. The last two cases name no --program, so no map
        // program answers and pinhost ends with 1 after printing its message box.
        int code;
        std::vector<std::string> out;  // each found in the output
    } cases[] = {
        {"--program crane maps", 0, {"Crane     Crane         show, read, write"}},
        {"--program crane --program-log gotopoint Crane 35.5 139.25 --read",
         0,
         {"Moved: the map of Crane to latitude 35.5, longitude 139.25\n",
          "Mapple.Document (started by the plug-in), window shown:\n",
          "  put Visible = I4 2\n  SetZoom(I4 5)\n  SetMapClass(I2 1)\n  MoveWindow(I4 100, I4 80, I4 900, I4 680)\n"
          "  Move(I4 501300000, I4 127800000)\n",
          "Map centre: latitude 35.5, longitude 139.25\n"}},
        // Attached to the running program: its window, no wait, no view read.
        {"--program crane:running --program-log showmap Crane",
         0,
         {"Shown: the map of Crane\n",
          "Mapple.Document (already running), window shown:\n  put Visible = I4 2\nProcessor clock read 0 times\n"}},
        {"--program crane --program-window-after 30 --program-log showmap Crane", 0, {"Processor clock read 30 times\n"}},
        {"--program dunlin-w2 --program-window-after 40 --program-log showmap Dunlin",
         0,
         {"Shown: the map of Dunlin\n", "DunlinW2.Map (started by the plug-in), window shown:\n",
          "Processor clock read 40 times\n"}},
        // Newest first; the MoveTo texts; the map read back, as the program's milliseconds of arc give it.
        {"--program dunlin-w2 --program dunlin-sv2 --program-log gotopoint Dunlin 35.658581 139.767125 --read",
         0,
         {"DunlinSV2.Map (started by the plug-in)", "  MoveTo(BSTR \"35/39/30892\", BSTR \"139/46/1650\")\n",
          "Map centre: latitude 35.65858111111111, longitude 139.767125\n"}},
        {"--program-log readpoint Dunlin", 1, {Utf8(u8"Message box: 取り込みに失敗しました。\n")}},
        {"--program-log gotopoint Crane 35 135",
         1,
         {Utf8(u8"Message box: Crane からの応答がありません。\nしばらくしてから再度実行してみてください。\n")}},
    };
    // Each case starts a fresh pinhost process; SCOPED_TRACE tags any failure with its arguments,
    // and a wrong exit status prints standard error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Outcome o = Pinhost(c.args);
        EXPECT_EQ(o.code, c.code) << o.err;
        // A plain substring search: the expected texts may come in any order and with other output
        // between them, and a failure prints the whole output.
        for (const std::string& want : c.out) EXPECT_NE(o.out.find(want), std::string::npos) << want << "\nin:\n" << o.out;
    }
    // Checked once, after every case has run, including those that ended with a message box.
    EXPECT_FALSE(fs::exists(dir / "registry.reg"));  // the product keys are never kept
}

// Exit status 2 marks a usage error, either an unknown --program name or a --program-window-after
// value that is not a number. --help prints the option synopsis on standard output.
TEST_F(PinhostDesktop, RefusesUnknownProgramsAndBadCounts) {
    Outcome bad = Pinhost("--program heron maps");
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("--program heron: no stand-in program of that name"), std::string::npos) << bad.err;
    Outcome count = Pinhost("--program crane --program-window-after soon showmap Crane");
    EXPECT_EQ(count.code, 2);
    EXPECT_NE(count.err.find("expected a count of readings"), std::string::npos) << count.err;
    Outcome help = Pinhost("--help");
    EXPECT_NE(help.out.find("--program NAME[:OPTION...]"), std::string::npos);
}
