// pinhost on storage that fails part-way, through the fault library: a read that fails fails the command with the
// file and the reason and writes nothing; a failed export says why.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pinhost_outcome.h"

namespace fs = std::filesystem;

namespace {

struct PinhostFaults : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "pinhost_faults_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    // pinhost with the build's plug-ins; under the fault library when rules are given.
    Outcome Pinhost(const std::string& rules, const std::string& args) {
        const std::string faults = rules.empty() ? std::string()
                                                 : "ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD='" +
                                                       std::string(PINLORE_FAULTS_LIB) + "' PINLORE_FAULTS='" +
                                                       rules + "' ";
        return RunIn(dir, faults + "'" + PINHOST + "' --plugin-dir '" + PINLORE_DATA_DIR + "' --registry '" +
                              (dir / "registry.reg").string() + "' " + args);
    }

    // n points in the host's CSV, with a memo each: several of the host's reads long.
    void WritePoints(const std::string& name, int n) {
        std::ofstream out(dir / name, std::ios::binary);
        out << "Name,Latitude,Longitude,Comment\r\n";
        for (int i = 0; i < n; ++i)
            out << "point number " << i << ",35." << 100000 + i << ",139." << 200000 + i << ",memo " << i << "\r\n";
    }
};

}  // namespace

TEST_F(PinhostFaults, AReadThatFailsFailsTheCommandAndWritesNothing) {
    WritePoints("p.csv", 3000);
    ASSERT_EQ(Pinhost("", "convert --from csv p.csv --to json p.json").code, 0);
    ASSERT_EQ(Pinhost("", "convert --from csv p.csv --to Sequoia s.csv").code, 0);
    WritePoints("p100.csv", 100);
    ASSERT_EQ(Pinhost("", "convert --from csv p100.csv --to Hazel h.dat").code, 0);
    ASSERT_TRUE(fs::is_directory(dir / "h" / "DETAIL"));
    std::string text = "[INFORMATION]\r\nGuid=X\r\n";  // the plug-in's text form, read through stdio
    for (int i = 1; i <= 300; ++i) text += "[POINT" + std::to_string(i) + "]\r\nNB=point " + std::to_string(i) + "\r\n";
    std::ofstream(dir / "t.plr", std::ios::binary) << text;
    ASSERT_EQ(Pinhost("", "convert --from PinloreMapmaker t.plr --to csv t.csv").code, 0);

    struct Case {
        const char* rules;
        const char* args;
        const char* err;  // the whole of standard error; a trailing '*' stands for the rest of the line
    } const cases[] = {
        {"read:2:EIO@p.csv", "convert --from csv p.csv --to csv o.csv",
         "pinhost: p.csv: read failed (Input/output error)\n"},
        {"read:2:EIO@p.json", "convert --from json p.json --to csv o.csv",
         "pinhost: p.json: read failed (Input/output error)\n"},
        {"read:2:EIO@p.csv", "export Hazel p.csv o.csv", "pinhost: p.csv: read failed (Input/output error)\n"},
        {"read:2:EIO@s.csv", "convert --from Sequoia s.csv --to csv o.csv",
         "pinhost: Sequoia could not read s.csv (Input/output error)\n"},
        {"read:2:EIO@s.csv", "import Sequoia s.csv --csv", "pinhost: Sequoia could not read s.csv (Input/output error)\n"},
        {"read:1:EIO@DETAIL", "convert --from Hazel h.dat --to csv o.csv", "pinhost: Hazel could not read h.dat: h/DETAIL/*"},
        {"read:3+:EIO@t.plr", "convert --from PinloreMapmaker t.plr --to csv o.csv",
         "pinhost: PinloreMapmaker could not read t.plr (Input/output error)\n"},
        {"open:1:EACCES@s.csv", "import Sequoia s.csv", "pinhost: s.csv: cannot open (Permission denied)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rules) + " / " + c.args);
        std::ofstream(dir / "o.csv") << "old";
        const Outcome r = Pinhost(c.rules, c.args);
        EXPECT_EQ(r.code, 1);
        const std::string want = c.err;
        if (want.back() == '*') {
            EXPECT_EQ(r.err.rfind(want.substr(0, want.size() - 1), 0), 0u) << r.err;
            EXPECT_TRUE(r.err.ends_with(" (Input/output error)\n")) << r.err;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        } else {
            EXPECT_EQ(r.err, want);
        }
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(Slurp(dir / "o.csv"), "old");
    }
}

// The reason of a failed export reaches the person: a full disk while the plug-in writes, a failed rename as the
// file is put in place. The old file stays.
TEST_F(PinhostFaults, AFailedExportSaysWhy) {
    WritePoints("p.csv", 50);
    struct Case {
        const char* rules;
        const char* err_end;
    } const cases[] = {
        {"write:1+:ENOSPC@.pinlore-", " (No space left on device)\n"},
        {"rename:1:EIO@o.xml", " (Input/output error)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rules);
        std::ofstream(dir / "o.xml") << "old";
        const Outcome r = Pinhost(c.rules, "export Alder p.csv o.xml");
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err.rfind("pinhost: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("o.xml"), std::string::npos) << r.err;
        EXPECT_TRUE(r.err.ends_with(c.err_end)) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_EQ(Slurp(dir / "o.xml"), "old");
    }
}
