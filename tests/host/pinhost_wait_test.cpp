// A command waiting for a folder that another process holds, through pinhost: it says so after about a second,
// naming the folder and the holder, and Ctrl-C, kill or a closed terminal ends it at once with every file as it was.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "pinhost_outcome.h"

namespace fs = std::filesystem;

namespace {

// Seconds on the monotonic clock.
double Now() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Command {
    const char* name;
    const char* args;
    int holderLock;  // how the other process holds the folder: a save (LOCK_EX) keeps out a read, a read a save
};
const Command kCommands[] = {
    {"Import", "import Hazel h.dat --csv", LOCK_EX},
    {"Export", "export Hazel b.csv h.dat", LOCK_SH},
};

struct Signal {
    const char* name;
    int number;
    int code;
};
const Signal kSignals[] = {{"Term", SIGTERM, 143}, {"Int", SIGINT, 130}, {"Hup", SIGHUP, 129}};

struct PinhostWait : ::testing::Test {
    fs::path root, data;  // the run's log and settings in root; the files it reads and writes in data
    std::vector<pid_t> holders;

    void SetUp() override {
        // A signal ignored when pinhost starts stays ignored (nohup): the runs here get them as a terminal gives them.
        for (const Signal& s : kSignals) std::signal(s.number, SIG_DFL);
        root = ScratchFolder("pinhost_wait");
        ASSERT_FALSE(root.empty());
        data = fs::canonical(root) / "data";
        fs::create_directory(data);
        WritePoints("a.csv", "a");
        WritePoints("b.csv", "b");
        const Outcome r = RunIn(root, "'" PINHOST "' " + Options() + "export Hazel data/a.csv data/h.dat");
        ASSERT_EQ(r.code, 0) << r.err;
        fs::remove(root / "out.txt");
        fs::remove(root / "err.txt");
    }
    void TearDown() override {
        Release();
        fs::remove_all(root);
    }

    std::string Options() const {
        return std::string("--plugin-dir '") + PINLORE_DATA_DIR + "' --registry '" + (root / "registry.reg").string() +
               "' ";
    }

    void WritePoints(const std::string& name, const std::string& version) {
        std::ofstream out(data / name, std::ios::binary);
        out << "Name,Latitude,Longitude,Comment\r\n";
        for (int i = 0; i < 20; ++i) out << "point " << i << ",35.1" << i << ",139.2" << i << "," << version << " memo\r\n";
    }

    // Every file and folder under data, with the bytes of each file.
    std::map<std::string, std::string> Snapshot() const {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(data))
            files[e.path().lexically_relative(data).string()] = e.is_directory() ? "(folder)" : Slurp(e.path());
        return files;
    }

    // A process of its own holds folder (the data folder) with flock, as another command or any program may: its
    // pid, which TearDown ends.
    pid_t Hold(int how, const fs::path& folder = {}) {
        int ready[2];
        if (::pipe(ready) != 0) return -1;
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int fd = ::open((folder.empty() ? data : folder).c_str(), O_RDONLY | O_DIRECTORY);
            if (fd < 0 || ::flock(fd, how) != 0) ::_exit(1);
            (void)!::write(ready[1], "x", 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char c = 0;
        const bool held = ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
        holders.push_back(pid);
        return held ? pid : -1;
    }
    void Release() {
        for (const pid_t pid : holders) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        holders.clear();
    }

    // Starts pinhost with args in the data folder, both its streams in root/run.log.
    pid_t Start(const std::string& args) const {
        return StartIn(data, "'" PINHOST "' " + Options() + args, (root / "run.log").string());
    }
    std::string Log() const { return Slurp(root / "run.log"); }

    // Sends signal to process pid and waits for it to end, for as long as only a hang lasts: whether it ended (if
    // not, it is killed). The folder stays held meanwhile, so an end can only be the signal's.
    static bool EndsOn(pid_t pid, int signal) {
        ::kill(pid, signal);
        const double sent = Now();
        while (!Ended(pid) && Now() - sent < kHangSeconds) ::usleep(2000);
        if (Ended(pid)) return true;
        ::kill(pid, SIGKILL);
        return false;
    }

    static std::string WaitLine(const fs::path& folder, pid_t holder) {
        return "pinhost: waiting for " + folder.string() + ": another command is reading or writing it (process " +
               std::to_string(holder) + ")\n";
    }
};

struct PinhostWaitSignal : PinhostWait, ::testing::WithParamInterface<std::tuple<size_t, size_t>> {};
struct PinhostUndoSignal : PinhostWait, ::testing::WithParamInterface<Signal> {};

void PrintTo(const Signal& s, std::ostream* out) { *out << s.name; }

std::string CaseName(const ::testing::TestParamInfo<std::tuple<size_t, size_t>>& info) {
    return std::string(kCommands[std::get<0>(info.param)].name) + kSignals[std::get<1>(info.param)].name;
}

}  // namespace

// A command stands waiting for the held folder: after about a second (not at once) it prints one line naming the
// folder and the holder's pid; the signal then ends it while the folder is still held, with its exit code, every file as it was and
// nothing left beside them.
TEST_P(PinhostWaitSignal, AWaitForAHeldFolderIsToldAndEndsOnTheSignal) {
    const Command& c = kCommands[std::get<0>(GetParam())];
    const Signal& s = kSignals[std::get<1>(GetParam())];
    const auto before = Snapshot();
    const pid_t held = Hold(c.holderLock);
    ASSERT_GT(held, 0);
    // A lock on another folder: its holder is no one the command waits for.
    fs::create_directory(root / "other");
    ASSERT_GT(Hold(LOCK_EX, root / "other"), 0);
    // The wait begins after the start: a second after it at the soonest, the line, however loaded the machine.
    const double started = Now();
    const pid_t run = Start(c.args);
    ASSERT_TRUE(ComesToWaitForALock(run)) << "never waited: " << Log();
    const std::string line = WaitLine(data, held);
    ASSERT_TRUE(ComesTo(run, [this] { return Log().find('\n') != std::string::npos; })) << "never told: " << Log();
    EXPECT_GE(Now() - started, 1.0) << "told at once";
    EXPECT_EQ(Log(), line);
    EXPECT_TRUE(EndsOn(run, s.number)) << "the signal did not end the wait";
    EXPECT_EQ(WaitFor(run), s.code);
    EXPECT_EQ(Log(), line);
    Release();
    EXPECT_EQ(Snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(EachCommandAndSignal, PinhostWaitSignal,
                         ::testing::Combine(::testing::Range<size_t>(0, std::size(kCommands)),
                                            ::testing::Range<size_t>(0, std::size(kSignals))),
                         CaseName);

// A wait shorter than a second is the usual turn-taking of two commands: nothing is said, and the command goes on.
TEST_F(PinhostWait, AShortWaitGoesUnsaid) {
    const pid_t held = Hold(LOCK_SH);
    ASSERT_GT(held, 0);
    const pid_t run = Start("export Hazel b.csv h.dat");
    ASSERT_TRUE(ComesToWaitForALock(run)) << "never waited: " << Log();
    Release();
    EXPECT_EQ(WaitFor(run), 0) << Log();
    EXPECT_EQ(Log(), "wrote h.dat from 20 points\n");
    const Outcome r = RunIn(root, "'" PINHOST "' " + Options() + "import Hazel data/h.dat --csv");
    EXPECT_NE(r.out.find("b memo"), std::string::npos) << r.out;
}

// An export held while it undoes a save cut short before (its first step of putting an old memo file back: the
// undoing names a memo file by itself, below its folder, where the commit names it by its path): the signal
// ends it at once all the same, and the next command finishes the undoing.
TEST_P(PinhostUndoSignal, ASignalEndsAnExportWhileItUndoesAnInterruptedSave) {
    const std::string faults = std::string("ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD='") + PINLORE_FAULTS_LIB +
                               "' PINLORE_FAULTS=";
    const Outcome killed =
        RunIn(root, faults + "'rename:8:KILL@DETAIL/' '" PINHOST "' " + Options() + "export Hazel data/b.csv data/h.dat");
    ASSERT_TRUE(killed.code == 137 || killed.code == -1) << killed.code << " " << killed.err;
    const std::string held = "env PINLORE_FAULTS_HELD='" + (root / "held").string() + "' PINLORE_FAULTS_RELEASE='" +
                             (root / "go").string() + "' " + faults + "'rename:1:HOLD@.TXT' ";
    // Read from another folder, so that the export's own write set, not a read, finds the interrupted save.
    fs::copy_file(data / "b.csv", root / "b.csv");
    const pid_t run = StartIn(data, held + "'" PINHOST "' " + Options() + "export Hazel ../b.csv h.dat",
                              (root / "run.log").string());
    ASSERT_TRUE(ComesTo(run, [this] { return fs::exists(root / "held"); })) << Log();
    EXPECT_TRUE(EndsOn(run, GetParam().number)) << "the signal did not end the export";
    EXPECT_EQ(WaitFor(run), GetParam().code);
    EXPECT_EQ(Log(), "");
    const Outcome next = RunIn(root, "'" PINHOST "' " + Options() + "import Hazel data/h.dat --csv");
    EXPECT_EQ(next.code, 0) << next.err;
    EXPECT_EQ(next.out.find("b memo"), std::string::npos);
    EXPECT_NE(next.out.find("a memo"), std::string::npos);
    for (const auto& [name, bytes] : Snapshot())
        EXPECT_NE(fs::path(name).filename().string().rfind(".pinlore-", 0), 0u) << "left: " << name;
}

INSTANTIATE_TEST_SUITE_P(EachSignal, PinhostUndoSignal, ::testing::ValuesIn(kSignals),
                         [](const ::testing::TestParamInfo<Signal>& info) { return std::string(info.param.name); });
