// A save killed (kill -9, through the fault library) and what the user does before the next command: the next
// command leaves each save whole, old or new, keeps every change the user made after the crash, says in one line
// when a change makes a whole version impossible, and keeps a record of its own beside any file another user
// planted.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "pinhost_outcome.h"

namespace fs = std::filesystem;

namespace {

bool CanRunAsNobody() {
    return ::geteuid() == 0 && std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null") == 0;
}
const std::string kAsNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups env ";

struct PinhostCrash : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = ScratchFolder("pinhost_crash");
        ASSERT_FALSE(dir.empty());
        fs::permissions(dir, fs::perms::all);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Command(const std::string& rules, const std::string& args, const std::string& log = "") const {
        std::string faults;
        if (!rules.empty())
            faults = WithFaults(PINLORE_FAULTS_LIB, rules) + (log.empty() ? "" : "PINLORE_FAULTS_LOG='" + log + "' ");
        return faults + "'" + PINHOST + "' --plugin-dir '" + PINLORE_DATA_DIR + "' --registry '" +
               (dir / "registry.reg").string() + "' " + args;
    }
    Outcome Pinhost(const std::string& rules, const std::string& args) { return RunIn(dir, Command(rules, args)); }

    static void WritePoints(const fs::path& file, const std::string& version, int n) {
        WriteVersionPoints(file, version, n);
    }
    static bool Killed(const Outcome& r) { return r.code == 128 + 9 || r.code == -1; }
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> found;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.path().filename().string().rfind(".pinlore-", 0) == 0 ||
                e.path().filename().string().rfind("pinlore-", 0) == 0)
                found.push_back(e.path().lexically_relative(dir).string());
        return found;
    }
    // How many times the command writes to its record, from a run of it in a copy of the folder: the fault library
    // counts the calls of a rule that never fires.
    int RecordWrites(const std::string& prefix, const std::string& args) {
        const fs::path log = dir / "count.log";
        const Outcome r = RunIn(dir, prefix + Command("write:1000000:EIO@.pinlore-journal", args, log.string()));
        EXPECT_EQ(r.code, 0) << r.err;
        std::ifstream in(log);
        int seen = 0;
        for (std::string call, word; in >> call >> word;) {
            if (call == "write" && word == "seen") in >> seen;
            else in.ignore(1 << 20, '\n');
        }
        fs::remove(log);
        return seen;
    }
    static std::string Stat(const fs::path& p) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) return "missing";
        return std::to_string(st.st_mode & 07777) + " " + std::to_string(st.st_mtim.tv_sec);
    }
};

// ---- a file written in place (a plain user over root's file), killed at a point of its write, then changed

struct InPlaceKill {
    const char* name;
    const char* rule;  // LAST is the record's last write (it marks the save committed), LAST1 the one before
};
const InPlaceKill kInPlaceKills[] = {
    {"BeforeItsFirstByte", "write:1:KILL@shared.csv"},
    {"WholeNotFlushed", "fsync:1:KILL@shared.csv"},
    {"TwoRecordLinesBeforeCommitted", "write:LAST2:KILL@.pinlore-journal"},
    {"OneRecordLineBeforeCommitted", "write:LAST1:KILL@.pinlore-journal"},
};

struct UserChange {
    const char* name;
    const char* shell;  // run as root in the test's folder
};
const UserChange kUserChanges[] = {
    {"None", "true"},
    {"CopiedOver", "cp other.csv ip/shared.csv"},
    // One byte, the size kept: an edit only the content tells.
    {"WrittenInPlace", "sh -c 'printf X | dd of=ip/shared.csv bs=1 seek=40 conv=notrunc 2>/dev/null'"},
    {"Touched", "touch -d @1000000000 ip/shared.csv"},
    {"Chmodded", "chmod 600 ip/shared.csv"},
    {"Removed", "rm ip/shared.csv"},
};

void PrintTo(const InPlaceKill& k, std::ostream* out) { *out << k.name; }
void PrintTo(const UserChange& c, std::ostream* out) { *out << c.name; }

struct PinhostCrashInPlace : PinhostCrash, ::testing::WithParamInterface<std::tuple<InPlaceKill, UserChange>> {};

void Replace(std::string& s, const std::string& what, const std::string& with) {
    if (const size_t at = s.find(what); at != std::string::npos) s.replace(at, what.size(), with);
}

}  // namespace

// root's 0666 file in a 0777 folder, converted into by nobody (who cannot make a file there owned by root, so it is
// written in place), killed at each point of that write; then the file is copied over, edited, touched, chmodded or
// removed. nobody's next command in the folder keeps the change, and otherwise puts the old content back.
TEST_P(PinhostCrashInPlace, TheUsersChangeAfterTheCrashStays) {
    if (!CanRunAsNobody()) GTEST_SKIP() << "needs root and setpriv to run as another user";
    const InPlaceKill& kill = std::get<0>(GetParam());
    const UserChange& change = std::get<1>(GetParam());
    for (const char* sub : {"ip", "tmp", "count", "count/ip"}) {
        fs::create_directory(dir / sub);
        fs::permissions(dir / sub, fs::perms::all);
    }
    WritePoints(dir / "b.csv", "b", 60);
    WritePoints(dir / "ip/shared.csv", "a", 40);
    WritePoints(dir / "other.csv", "c", 30);
    std::ofstream(dir / "ip/probe.csv") << "Name,Latitude,Longitude\r\nx,35.1,139.1\r\n";
    fs::permissions(dir / "ip/shared.csv", fs::perms(0666));
    fs::copy_file(dir / "ip/shared.csv", dir / "count/ip/shared.csv");
    fs::permissions(dir / "count/ip/shared.csv", fs::perms(0666));
    const std::string old = Slurp(dir / "ip/shared.csv");
    const std::string nobody = "TMPDIR='" + (dir / "tmp").string() + "' " + kAsNobody;
    const std::string save = "convert --from csv b.csv --to csv ip/shared.csv";
    std::string rule = kill.rule;
    if (rule.find("LAST") != std::string::npos) {
        const int writes = RecordWrites("cd count && " + nobody, "convert --from csv ../b.csv --to csv ip/shared.csv");
        ASSERT_GT(writes, 3);
        Replace(rule, "LAST2", std::to_string(writes - 2));
        Replace(rule, "LAST1", std::to_string(writes - 1));
    }
    SCOPED_TRACE(rule);
    ASSERT_TRUE(Killed(RunIn(dir, nobody + Command(rule, save))));
    ASSERT_EQ(RunIn(dir, change.shell).code, 0);
    const std::string changed = fs::exists(dir / "ip/shared.csv") ? Slurp(dir / "ip/shared.csv") : "missing";
    const std::string attributes = Stat(dir / "ip/shared.csv");
    const Outcome r = RunIn(dir, nobody + Command("", "convert --from csv ip/probe.csv --to json o.json"));
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string now = fs::exists(dir / "ip/shared.csv") ? Slurp(dir / "ip/shared.csv") : "missing";
    const std::string name = change.name;
    if (name == "None") {
        EXPECT_EQ(now, old);
    } else if (name == "CopiedOver" || name == "WrittenInPlace" || name == "Removed") {
        EXPECT_EQ(now, changed);
    } else {
        // Only the times or the bits changed: they stay, and the content is one version whole.
        EXPECT_EQ(Stat(dir / "ip/shared.csv"), attributes);
        EXPECT_TRUE(now == old || VersionOf(now, 60) == "b") << now;
    }
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
    std::vector<std::string> left = Leftovers();
    left.erase(std::remove_if(left.begin(), left.end(), [](const std::string& p) { return p.rfind("count", 0) == 0; }),
               left.end());
    EXPECT_EQ(left, std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(EachPointAndChange, PinhostCrashInPlace,
                         ::testing::Combine(::testing::ValuesIn(kInPlaceKills), ::testing::ValuesIn(kUserChanges)),
                         [](const ::testing::TestParamInfo<std::tuple<InPlaceKill, UserChange>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

namespace {

// ---- a Hazel save (a main file and 100 memos) killed with every file in place, before it is marked committed

struct WholeCase {
    const char* name;
    bool firstExport;
    const char* change;  // run in the test's folder
};
const WholeCase kWholeCases[] = {
    {"ReExportMainTouched", false, "touch -d @1000000000 c/h.dat"},
    {"ReExportMainChmodded", false, "chmod 600 c/h.dat"},
    {"ReExportMemoTouched", false, "touch -d @1000000000 c/h/DETAIL/17.TXT"},
    {"FirstExportMainTouched", true, "touch -d @1000000000 c/h.dat"},
    {"FirstExportMainChmodded", true, "chmod 600 c/h.dat"},
};

void PrintTo(const WholeCase& c, std::ostream* out) { *out << c.name; }

struct PinhostCrashWhole : PinhostCrash, ::testing::WithParamInterface<WholeCase> {};

}  // namespace

// Every file was in place when the save was killed; the user then touched or chmodded one of them. Putting the rest
// back would leave that one new among old ones: the save is finished instead, every file new, and the change stays.
TEST_P(PinhostCrashWhole, ATouchAfterTheLastStepKeepsTheSaveWhole) {
    const WholeCase& c = GetParam();
    const int memos = 100;
    fs::create_directories(dir / "c");
    fs::create_directories(dir / "count/c");
    WritePoints(dir / "a.csv", "a", memos);
    WritePoints(dir / "b.csv", "b", memos);
    if (!c.firstExport) {
        ASSERT_EQ(Pinhost("", "export Hazel a.csv c/h.dat").code, 0);
        ASSERT_EQ(Pinhost("", "export Hazel a.csv count/c/h.dat").code, 0);
    }
    const int writes = RecordWrites("", "export Hazel b.csv count/c/h.dat");
    ASSERT_GT(writes, memos);
    ASSERT_TRUE(Killed(Pinhost("write:" + std::to_string(writes - 1) + ":KILL@.pinlore-journal",
                               "export Hazel b.csv c/h.dat")));
    fs::remove_all(dir / "count");
    ASSERT_EQ(RunIn(dir, c.change).code, 0);
    const std::string changedFile = std::string(c.change).substr(std::string(c.change).rfind(' ') + 1);
    const std::string attributes = Stat(dir / changedFile);
    const Outcome r = Pinhost("", "import Hazel c/h.dat --csv");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(VersionOf(r.out, memos), "b");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Stat(dir / changedFile), attributes);
    EXPECT_EQ(Leftovers(), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(EachChange, PinhostCrashWhole, ::testing::ValuesIn(kWholeCases),
                         [](const ::testing::TestParamInfo<WholeCase>& info) { return std::string(info.param.name); });

// Killed half-way through putting the memos in place, then every memo touched: the new ones the save put in place
// and the old ones it had not reached are both the user's now, so no whole version can be had. Nothing of the user's
// is touched, the save's spare copies go, and one line names the folder and the files that stay mixed.
TEST_F(PinhostCrash, AChangeOnBothSidesLeavesTheFilesAndSaysSo) {
    const int memos = 100;
    WritePoints(dir / "a.csv", "a", memos);
    WritePoints(dir / "b.csv", "b", memos);
    fs::create_directory(dir / "c");
    ASSERT_EQ(Pinhost("", "export Hazel a.csv c/h.dat").code, 0);
    ASSERT_TRUE(Killed(Pinhost("rename:50:KILL@DETAIL/", "export Hazel b.csv c/h.dat")));
    ASSERT_EQ(RunIn(dir, "touch -d @1000000000 c/h/DETAIL/*.TXT").code, 0);
    std::map<std::string, std::string> before;
    for (const auto& e : fs::recursive_directory_iterator(dir / "c"))
        if (e.is_regular_file() && e.path().filename().string().rfind(".pinlore-", 0) != 0)
            before[e.path().string()] = Slurp(e.path()) + Stat(e.path());
    const Outcome r = Pinhost("", "import Hazel c/h.dat --csv");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(VersionOf(r.out, memos), "mixed");
    std::map<std::string, std::string> after;
    for (const auto& e : fs::recursive_directory_iterator(dir / "c"))
        if (e.is_regular_file() && e.path().filename().string().rfind(".pinlore-", 0) != 0)
            after[e.path().string()] = Slurp(e.path()) + Stat(e.path());
    EXPECT_EQ(after, before);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(fs::canonical(dir / "c").string() + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("h/DETAIL/"), std::string::npos) << r.err;
    EXPECT_EQ(Leftovers(), std::vector<std::string>());
}

// ---- another user's files under the names of records, beside and above a save

// nobody's files planted beside root's save under the record's names, the old one and ones of the new form: root's
// save keeps its own record all the same, so that a kill -9 is undone by the next command; nobody's files stay, and
// get one warning line.
TEST_F(PinhostCrash, AKilledSaveBesideAnothersRecordIsUndone) {
    if (!CanRunAsNobody()) GTEST_SKIP() << "needs root and setpriv to run as another user";
    WritePoints(dir / "a.csv", "a", 100);
    WritePoints(dir / "b.csv", "b", 100);
    ASSERT_EQ(Pinhost("", "export Hazel a.csv h.dat").code, 0);
    std::string plant = "true";
    for (const char* name : {".pinlore-journal", ".pinlore-journal-0000", ".pinlore-journal-zzzz"})
        plant += std::string(" && echo planted >") + name;
    ASSERT_EQ(RunIn(dir, kAsNobody + std::string("sh -c '") + plant + "'").code, 0);
    ASSERT_TRUE(Killed(Pinhost("rename:50:KILL@DETAIL/", "export Hazel b.csv h.dat")));
    const Outcome r = Pinhost("", "import Hazel h.dat --csv");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(VersionOf(r.out, 100), "a");
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("nobody"), std::string::npos) << r.err;
    std::vector<std::string> left = Leftovers();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".pinlore-journal", ".pinlore-journal-0000", ".pinlore-journal-zzzz"}));
    // And the next save there is whole too, also where its first record name turns out taken.
    ASSERT_TRUE(Killed(Pinhost("open:1:EEXIST@.pinlore-journal-;rename:20:KILL@DETAIL/", "export Hazel b.csv h.dat")));
    EXPECT_EQ(VersionOf(Pinhost("", "import Hazel h.dat --csv").out, 100), "a");
}

// A record in a folder above (anyone's, or anything under that name) does not keep this user's unnamed leftovers
// below: only a leftover of the very save whose record is above, by its id, stays.
TEST_F(PinhostCrash, ARecordAboveDoesNotStopTheSweepBelow) {
    fs::create_directories(dir / "sub/deeper");
    std::ofstream(dir / ".pinlore-journal") << "planted";
    std::ofstream(dir / "sub/.pinlore-journal-abcd") << "planted";
    std::ofstream(dir / "sub/deeper/.pinlore-0123wxyz.tmp") << "left";
    std::ofstream(dir / "sub/deeper/.pinlore-0123wxyz.old") << "left";
    std::ofstream(dir / "sub/deeper/.pinlore-abcdwxyz.tmp") << "a live save's, above";
    WritePoints(dir / "a.csv", "a", 3);
    const Outcome r = Pinhost("", "convert --from csv a.csv --to csv sub/deeper/o.csv");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(fs::exists(dir / "sub/deeper/.pinlore-0123wxyz.tmp"));
    EXPECT_FALSE(fs::exists(dir / "sub/deeper/.pinlore-0123wxyz.old"));
    EXPECT_TRUE(fs::exists(dir / "sub/deeper/.pinlore-abcdwxyz.tmp"));
}

// A record of the user's own under the name older versions gave it (an upgrade after a crash) is still undone.
TEST_F(PinhostCrash, ARecordUnderTheOldNameIsStillUndone) {
    WritePoints(dir / "a.csv", "a", 20);
    WritePoints(dir / "b.csv", "b", 20);
    ASSERT_EQ(Pinhost("", "export Hazel a.csv h.dat").code, 0);
    ASSERT_TRUE(Killed(Pinhost("rename:10:KILL@DETAIL/", "export Hazel b.csv h.dat")));
    ASSERT_EQ(RunIn(dir, "for r in .pinlore-journal-*; do mv \"$r\" .pinlore-journal; done").code, 0);
    ASSERT_TRUE(fs::exists(dir / ".pinlore-journal"));
    const Outcome r = Pinhost("", "import Hazel h.dat --csv");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(VersionOf(r.out, 20), "a");
    EXPECT_EQ(Leftovers(), std::vector<std::string>());
}

// A record that turns out to be a link when it is opened (swapped between the look and the open) is not to be
// trusted: the warning, and the command goes on.
TEST_F(PinhostCrash, ARecordThatIsALinkWhenOpenedGetsTheWarning) {
    WritePoints(dir / "a.csv", "a", 20);
    WritePoints(dir / "b.csv", "b", 20);
    ASSERT_EQ(Pinhost("", "export Hazel a.csv h.dat").code, 0);
    ASSERT_TRUE(Killed(Pinhost("rename:10:KILL@DETAIL/", "export Hazel b.csv h.dat")));
    const Outcome r = Pinhost("open:1+:ELOOP@.pinlore-journal", "import Hazel h.dat --csv");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("not acted on"), std::string::npos) << r.err;
    EXPECT_EQ(VersionOf(Pinhost("", "import Hazel h.dat --csv").out, 20), "a");
}

// A first export undone by the next read of its file: the file is gone, and the line says why.
TEST_F(PinhostCrash, AReadOfAFirstExportUndoneSaysWhy) {
    WritePoints(dir / "a.csv", "a", 10);
    fs::create_directory(dir / "count");
    const int writes = RecordWrites("", "export Hazel a.csv count/h.dat");
    ASSERT_TRUE(Killed(Pinhost("write:" + std::to_string(writes - 1) + ":KILL@.pinlore-journal",
                               "export Hazel a.csv h.dat")));
    ASSERT_TRUE(fs::exists(dir / "h.dat"));
    for (const char* args : {"import Hazel h.dat --csv", "convert --from Hazel h.dat --to csv o.csv"}) {
        SCOPED_TRACE(args);
        if (!fs::exists(dir / "h.dat")) {
            ASSERT_TRUE(Killed(Pinhost("write:" + std::to_string(writes - 1) + ":KILL@.pinlore-journal",
                                       "export Hazel a.csv h.dat")));
        }
        const Outcome r = Pinhost("", args);
        EXPECT_EQ(r.code, 1);
        EXPECT_FALSE(fs::exists(dir / "h.dat"));
        EXPECT_NE(r.err.find("interrupted"), std::string::npos) << r.err;
    }
}

// root saving over nobody's file gives the new file nobody's owner and the file's extended attribute. Where a step
// of that is refused for want of permission or support (chown EPERM, setxattr ENOTSUP or EPERM), the file is written
// in place, the same file; any other error (EIO) fails the save and leaves the file as it was.
TEST_F(PinhostCrash, AnOwnerOrAttributeThatCannotBeGivenMeansInPlace) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
    const struct {
        const char* rule;
        bool inPlace;
    } cases[] = {
        {"chown:1:EPERM", true},  {"setxattr:1:ENOTSUP", true}, {"setxattr:1:EPERM", true},
        {"chown:1:EIO", false},   {"setxattr:1:EIO", false},
    };
    WritePoints(dir / "b.csv", "b", 20);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        const fs::path sub = dir / ("case" + std::to_string(++n)), tmp = sub / "tmp";
        fs::create_directories(tmp);
        WritePoints(sub / "o.csv", "a", 10);
        const std::string old = Slurp(sub / "o.csv");
        ASSERT_EQ(::chown((sub / "o.csv").c_str(), 65534, 65534), 0);
        ASSERT_EQ(::setxattr((sub / "o.csv").c_str(), "user.pinlore", "1", 1, 0), 0);
        struct stat before {}, after {};
        ASSERT_EQ(::stat((sub / "o.csv").c_str(), &before), 0);
        const Outcome r = RunIn(dir, "TMPDIR='" + tmp.string() + "' " +
                                         Command(c.rule, "convert --from csv b.csv --to csv " +
                                                             sub.filename().string() + "/o.csv"));
        ASSERT_EQ(::stat((sub / "o.csv").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, 65534u);
        if (c.inPlace) {
            EXPECT_EQ(r.code, 0) << r.err;
            EXPECT_EQ(VersionOf(Slurp(sub / "o.csv"), 20), "b");
        } else {
            EXPECT_EQ(r.code, 1);
            EXPECT_NE(r.err.find("Input/output error"), std::string::npos) << r.err;
            EXPECT_EQ(Slurp(sub / "o.csv"), old);
        }
        EXPECT_TRUE(fs::is_empty(tmp));
        for (const auto& e : fs::directory_iterator(sub))
            EXPECT_NE(e.path().filename().string().rfind(".pinlore-", 0), 0u) << e.path();
    }
}
