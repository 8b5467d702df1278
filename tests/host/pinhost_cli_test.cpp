// pinhost as a person runs it: verbs, exit codes and one-line reasons, with the stand-in plug-in.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pinhost_outcome.h"

namespace fs = std::filesystem;

namespace {

struct PinhostCli : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("pinhost_cli_" + std::to_string(::getpid()));
    void SetUp() override {
        fs::create_directories(dir);
        std::ofstream(dir / "in.fake") << "x";
    }
    void TearDown() override { fs::remove_all(dir); }

    Outcome Pinhost(const std::string& args) {
        std::string cmd = "cd '" + dir.string() + "' && PINHOST_PLUGIN_DIR='" + FAKE_PLUGIN_DIR + "' '" + PINHOST +
                          "' --registry '" + (dir / "registry.reg").string() + "' " + args + " >out.txt 2>err.txt";
        int status = std::system(cmd.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(dir / "out.txt"), Slurp(dir / "err.txt")};
    }
};

}  // namespace

TEST_F(PinhostCli, VerbsAnswerWithExitCodeAndReason) {
    struct Case {
        const char* args;
        int code;
        const char* out;  // expected in stdout
        const char* err;  // expected in stderr; a failure is one line "pinhost: <reason>"
    } cases[] = {
        {"--help", 0, "verbs:", ""},
        {"", 2, "", "usage: pinhost"},
        {"frobnicate", 2, "", "pinhost: unknown verb \"frobnicate\""},
        {"import --help", 0, "usage: pinhost import PLUGIN FILE", ""},
        {"convert --help", 0, "usage: pinhost convert --from A IN --to B OUT", ""},
        {"import fake_plugin", 2, "", "pinhost: missing arguments"},
        {"import fake_plugin in.fake --yaml", 2, "", "pinhost: unknown option --yaml"},
        {"import fake_plugin missing.fake", 1, "", "pinhost: cannot open missing.fake\n"},
        {"import NoSuchPlugin in.fake", 1, "", "pinhost: no plug-in \"NoSuchPlugin\""},
        {"import fake_plugin in.fake", 0, "2 points, navigation identity FAKE\n#  Id  Name\n0  1   in.fake\n1  2\n", ""},
        {"import Fake in.fake --csv", 0, "Id,Name\r\n1,in.fake\r\n2,\r\n", ""},
        {"import fake_plugin in.fake --json", 0, "\"naviGuid\": \"FAKE\"", ""},
        {"export fake_plugin nothing.csv out.fake", 1, "", "pinhost: nothing.csv: cannot open\n"},
        {"plugins", 1, "fake_plugin  Fake", "pinhost: "},  // the two broken stand-ins are reported
        {"info fake_plugin", 0, "Display name:   Fake\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Outcome r = Pinhost(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        if (c.code == 1) {
            EXPECT_EQ(r.err.rfind("pinhost: ", 0), 0u) << r.err;
        }
    }
}

// The call log is printed only when asked for; output that is no terminal never gets a progress line.
TEST_F(PinhostCli, TraceListsTheCallsIntoTheHost) {
    Outcome plain = Pinhost("convert --from fake_plugin in.fake --to csv out.csv");
    EXPECT_EQ(plain.code, 0);
    EXPECT_EQ(plain.err, "");
    Outcome traced = Pinhost("--trace convert --from fake_plugin in.fake --to csv out.csv");
    EXPECT_EQ(traced.code, 0);
    EXPECT_EQ(traced.out, plain.out);
    EXPECT_NE(traced.err.find("SetPointName(\"in.fake\")\nCommitPoint()\n"), std::string::npos) << traced.err;
    EXPECT_EQ(traced.err.find('\r'), std::string::npos);
}

TEST_F(PinhostCli, ConvertThroughTheHostsOwnFiles) {
    Outcome r = Pinhost("convert --from fake_plugin in.fake --to json points.json");
    ASSERT_EQ(r.code, 0) << r.err;
    r = Pinhost("convert --from JSON points.json --to csv points.csv");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Slurp(dir / "points.csv"), "Id,Name\r\n1,in.fake\r\n2,\r\n");
    // The stand-in cannot export: refused with the reason, nothing written.
    r = Pinhost("convert --from csv points.csv --to fake_plugin out.fake");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "pinhost: fake_plugin cannot export\n");
    EXPECT_FALSE(fs::exists(dir / "out.fake"));
    r = Pinhost("convert points.csv out.csv");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("needs --from and --to"), std::string::npos);
}

TEST_F(PinhostCli, UnreadableRegistryFileIsRefused) {
    std::ofstream(dir / "registry.reg") << "this is not a registry file\n[unterminated";
    Outcome r = Pinhost("import fake_plugin in.fake");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cannot read the registry file"), std::string::npos) << r.err;
    EXPECT_EQ(Slurp(dir / "registry.reg"), "this is not a registry file\n[unterminated");
}
