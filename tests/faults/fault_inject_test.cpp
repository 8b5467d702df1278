// The fault library fails exactly the call a rule names, and only for the file it names: a test that uses it to
// show a fault can trust that the fault it asked for is the one that happened.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status;
    std::string out;
};

struct FaultInject : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("fault_inject_" + std::to_string(::getpid()));
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "a.txt") << std::string(100, 'a');
        std::ofstream(dir / "b.txt") << std::string(100, 'b');
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the probe under the library with the given rules.
    Outcome Run(const std::string& rules, const std::string& args) {
        const std::string cmd = "cd '" + dir.string() + "' && ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD='" +
                                PINLORE_FAULTS_LIB + "' PINLORE_FAULTS='" + rules + "' '" + PINLORE_FAULT_PROBE +
                                "' " + args;
        Outcome o{-1, {}};
        if (std::FILE* p = ::popen(cmd.c_str(), "r")) {
            char buf[256];
            while (std::fgets(buf, sizeof buf, p)) o.out += buf;
            const int status = ::pclose(p);
            o.status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
        }
        return o;
    }
};

TEST_F(FaultInject, FailsTheNthCallOfAKindForTheNamedFileOnly) {
    struct Case {
        const char* rules;
        const char* args;
        int status;
        const char* out;
    } const cases[] = {
        {"read:1:EIO@a.txt", "read a.txt", 1, "0 Input/output error\n"},
        {"read:4:EIO@a.txt", "read a.txt", 1, "30 Input/output error\n"},
        {"read:4:EIO@a.txt", "read b.txt", 0, "100\n"},
        {"read:4:EIO", "read b.txt", 1, "30 Input/output error\n"},
        {"read:12:EIO@a.txt", "read a.txt", 0, "100\n"},  // 10 reads of data, 1 at the end
        {"read:11:EIO@a.txt", "read a.txt", 1, "100 Input/output error\n"},
        {"write:3:ENOSPC@c.txt", "write c.txt", 1, "20 No space left on device\n"},
        {"write:2+:EFBIG@c.txt", "write c.txt", 1, "10 File too large\n"},
        {"write:1:ENOSPC@c.txt", "write d.txt", 0, "50\n"},
        {"close:1:EIO@c.txt", "write c.txt", 1, "50 Input/output error\n"},
        {"rename:1:EXDEV@e.txt", "rename a.txt e.txt", 1, "0 Invalid cross-device link\n"},
        {"rename:2:EXDEV@e.txt", "rename a.txt e.txt", 0, "0\n"},
        {"read:3:EIO@b.txt", "fread b.txt", 1, "20 Input/output error\n"},
        {"stat:1:EIO@a.txt", "stat a.txt", 1, "0 Input/output error\n"},
        {"stat:2:ENOMEM@a.txt", "stat a.txt", 1, "0 Cannot allocate memory\n"},
        {"stat:3:EIO@a.txt", "stat a.txt", 1, "0 Input/output error\n"},
        {"stat:4:EIO@a.txt", "stat a.txt", 0, "100\n"},
        {"stat:1:EIO@b.txt", "stat a.txt", 0, "100\n"},
        {"access:1:EIO@a.txt", "access a.txt", 1, "0 Input/output error\n"},
        {"access:2:EACCES@a.txt", "access a.txt", 1, "0 Permission denied\n"},
        {"access:3:EIO@a.txt", "access a.txt", 0, "1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rules) + " / " + c.args);
        SetUp();
        const Outcome o = Run(c.rules, c.args);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.out, c.out);
    }
}

TEST_F(FaultInject, AFailingCloseStillClosesAndAFailedRenameMovesNothing) {
    EXPECT_EQ(Run("close:1:EIO@c.txt", "write c.txt").status, 1);
    EXPECT_EQ(fs::file_size(dir / "c.txt"), 50u);
    EXPECT_EQ(Run("rename:1:EIO@e.txt", "rename a.txt e.txt").status, 1);
    EXPECT_TRUE(fs::exists(dir / "a.txt"));
    EXPECT_FALSE(fs::exists(dir / "e.txt"));
}

// KILL ends the program at the call, as kill -9 does, before the call is made; TERM sends it SIGTERM there, which
// (not caught by the probe) ends it the same way, and only at the chosen call.
TEST_F(FaultInject, KillAndTermEndTheProgramAtTheChosenCall) {
    struct Case {
        const char* rules;
        int status;
        bool renamed;
    } const cases[] = {
        {"rename:1:KILL@e.txt", 128 + 9, false},
        {"rename:2:KILL@e.txt", 0, true},
        {"rename:1:KILL@f.txt", 0, true},
        {"rename:1:TERM@e.txt", 128 + 15, false},
        {"rename:2:TERM@e.txt", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rules);
        SetUp();
        EXPECT_EQ(Run(c.rules, "rename a.txt e.txt").status, c.status);
        EXPECT_EQ(fs::exists(dir / "e.txt"), c.renamed);
        EXPECT_EQ(fs::exists(dir / "a.txt"), !c.renamed);
    }
}

}  // namespace
