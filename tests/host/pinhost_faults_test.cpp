// pinhost on storage that fails part-way, through the fault library: a read that fails fails the command with the
// file and the reason and writes nothing; a failed export says why.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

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
    void WritePoints(const std::string& name, int n, const std::string& memo = "memo ") {
        std::ofstream out(dir / name, std::ios::binary);
        out << "Name,Latitude,Longitude,Comment\r\n";
        for (int i = 0; i < n; ++i)
            out << "point number " << i << ",35." << 100000 + i << ",139." << 200000 + i << "," << memo << i << "\r\n";
    }
};

// Every file under root with its bytes, so that any change shows.
std::map<std::string, std::string> Files(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) files[e.path().lexically_relative(root).string()] = Slurp(e.path());
    return files;
}

// Runs pinhost as the unprivileged user nobody; false when this machine cannot (not root, or no setpriv).
bool CanRunAsNobody() {
    return ::geteuid() == 0 && std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null") == 0;
}
const char* const kAsNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups env ";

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

// A 100-memo Hazel re-export where one open, look-up, access check, write, flush or close of the export's files
// fails (EIO, ENOMEM, EMFILE): every run is all new with exit 0, or all old with exit 1 and one line with the
// reason. Positions spread over all the calls of each kind, up to one past the last.
TEST_F(PinhostFaults, AHazelReExportIsAllNewOrAllOldWhicheverCallFails) {
    WritePoints("p.csv", 100);
    WritePoints("q.csv", 100, "changed ");
    const fs::path old_dir = dir / "old", new_dir = dir / "new", run = dir / "run";
    fs::create_directories(old_dir);
    ASSERT_EQ(Pinhost("", "export Hazel p.csv old/h.dat").code, 0);
    fs::copy(old_dir, new_dir, fs::copy_options::recursive);
    ASSERT_EQ(Pinhost("", "export Hazel q.csv new/h.dat").code, 0);
    auto old_files = Files(old_dir), new_files = Files(new_dir);
    const std::string old_main = old_files["h.dat"];
    old_files.erase("h.dat");  // the main file holds the time of its export: compared on its own
    new_files.erase("h.dat");
    ASSERT_NE(old_files, new_files);
    const std::string log = (dir / "faults.log").string();
    ::setenv("PINLORE_FAULTS_LOG", log.c_str(), 1);  // for the runs below
    struct Unset {
        ~Unset() { ::unsetenv("PINLORE_FAULTS_LOG"); }
    } unset;
    const char* const errors[] = {"EIO", "ENOMEM", "EMFILE"};
    const char* const reasons[] = {"(Input/output error)", "(Cannot allocate memory)", "(Too many open files)"};
    for (const char* kind : {"open", "stat", "access", "write", "fsync", "close"}) {
        unsigned calls = 0;
        for (unsigned n = 1, step = 0;; n += 1 + n / 2, ++step) {
            const std::string rule = std::string(kind) + ":" + std::to_string(n) + ":" + errors[step % 3] + "@" +
                                     run.string() + "/";
            SCOPED_TRACE(rule);
            fs::remove_all(run);
            fs::copy(old_dir, run, fs::copy_options::recursive);
            fs::remove(log);
            const Outcome r = Pinhost(rule, "export Hazel q.csv '" + run.string() + "/h.dat'");
            auto files = Files(run);
            const std::string main = files["h.dat"];
            files.erase("h.dat");
            if (r.code == 0) {
                EXPECT_EQ(files, new_files);
                EXPECT_NE(main, old_main);
            } else {
                EXPECT_EQ(r.code, 1);
                EXPECT_EQ(r.err.rfind("pinhost: ", 0), 0u) << r.err;
                EXPECT_TRUE(r.err.ends_with(std::string(" ") + reasons[step % 3] + "\n")) << r.err;
                EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
                EXPECT_EQ(files, old_files);
                EXPECT_EQ(main, old_main);
            }
            // The log's last line counts the calls of the kind; a run past the last one made none fail.
            const std::string said = Slurp(log);
            const size_t seen = said.rfind(" seen ");
            ASSERT_NE(seen, std::string::npos) << said;
            calls = static_cast<unsigned>(std::stoul(said.substr(seen + 6)));
            if (n > calls) break;
        }
        EXPECT_GT(calls, 0u) << kind;
    }
}

// Another owner's memo files are written in place, their old content kept in $TMPDIR meanwhile; without that
// copy ($TMPDIR missing or full) nothing is written, and the reason names the folder.
TEST_F(PinhostFaults, InPlaceWithoutARoomForTheOldContentWritesNothing) {
    if (!CanRunAsNobody()) GTEST_SKIP() << "needs root and setpriv to run as another user";
    WritePoints("p.csv", 20);
    WritePoints("q.csv", 20, "changed ");
    ASSERT_EQ(Pinhost("", "export Hazel p.csv h.dat").code, 0);
    for (const auto& e : fs::recursive_directory_iterator(dir))
        fs::permissions(e.path(), e.is_directory() ? fs::perms(0755) : fs::perms(0666));
    fs::permissions(dir, fs::perms(0777));  // for out.txt; h/DETAIL stays closed to nobody's temporaries
    fs::create_directories(dir / "full");
    fs::permissions(dir / "full", fs::perms(0777));
    const auto before = Files(dir / "h");
    const std::string main = Slurp(dir / "h.dat");
    struct Case {
        std::string tmpdir, rules, reason;
    } const cases[] = {
        {(dir / "none").string(), "", (dir / "none").string() + " (No such file or directory)"},
        {(dir / "full").string(), "open:1+:ENOSPC@full/pinlore-", (dir / "full").string() + " (No space left on device)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tmpdir);
        const std::string faults = c.rules.empty() ? "" : WithFaults(PINLORE_FAULTS_LIB, c.rules);
        const Outcome r = RunIn(dir, std::string(kAsNobody) + faults + "TMPDIR='" + c.tmpdir + "' '" + PINHOST +
                                         "' --plugin-dir '" + PINLORE_DATA_DIR + "' --registry nobody.reg export Hazel q.csv h.dat");
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "pinhost: Hazel could not write h.dat: " + c.reason + "\n");
        EXPECT_EQ(Files(dir / "h"), before);
        EXPECT_EQ(Slurp(dir / "h.dat"), main);
        EXPECT_TRUE(fs::is_empty(dir / "full"));
    }
}

// A plain user's own Hazel folder whose memo folder was made read-only after an earlier export: the memos that
// cannot be made fail the export, and every comment stays.
TEST_F(PinhostFaults, AMemoFolderMadeReadOnlyFailsTheExport) {
    if (!CanRunAsNobody()) GTEST_SKIP() << "needs root and setpriv to run as another user";
    WritePoints("p.csv", 100);
    WritePoints("q.csv", 150, "changed ");
    fs::permissions(dir, fs::perms(0777));
    const std::string as_nobody = std::string(kAsNobody) + "'" + PINHOST + "' --plugin-dir '" + PINLORE_DATA_DIR +
                                  "' --registry nobody.reg export Hazel ";
    ASSERT_EQ(RunIn(dir, as_nobody + "p.csv h.dat").code, 0);
    fs::permissions(dir / "h" / "DETAIL", fs::perms(0555));
    const auto before = Files(dir / "h");
    const std::string main = Slurp(dir / "h.dat");
    const Outcome r = RunIn(dir, as_nobody + "q.csv h.dat");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.rfind("pinhost: h/DETAIL/", 0), 0u) << r.err;
    EXPECT_TRUE(r.err.ends_with(": cannot create (Permission denied)\n")) << r.err;
    EXPECT_EQ(Files(dir / "h"), before);
    EXPECT_EQ(Slurp(dir / "h.dat"), main);
}

// Every failure says why, with the system's own error where a file operation failed, and the kind of file where a
// plug-in refused one.
TEST_F(PinhostFaults, EveryFailureSaysWhy) {
    WritePoints("p.csv", 3000);
    std::ofstream(dir / "empty.dat");
    std::ofstream(dir / "other.dat") << "\x89PNG\r\n\x1a\n";
    ASSERT_EQ(Pinhost("", "convert --from csv p.csv --to PinloreMapmaker t.plr").code, 0);
    struct Case {
        std::string rules, args, err;
    } cases[] = {
        // The errno through to the message, not the Windows code's "Input/output error".
        {"write:1:EROFS@.pinlore-", "export Alder p.csv o.xml", "pinhost: Alder could not write o.xml (Read-only file system)\n"},
        {"write:1:EDQUOT@.pinlore-", "export Alder p.csv o.xml", "pinhost: Alder could not write o.xml (Disk quota exceeded)\n"},
        {"write:1:EFBIG@.pinlore-", "export Sequoia p.csv o.csv", "pinhost: Sequoia could not write o.csv (File too large)\n"},
        // A plug-in's own open of its input, through stdio (the host's check opened it first).
        {"open:2:EIO@t.plr", "import PinloreMapmaker t.plr", "pinhost: PinloreMapmaker could not read t.plr (Input/output error)\n"},
        {"open:2:EMFILE@t.plr", "import PinloreMapmaker t.plr", "pinhost: PinloreMapmaker could not read t.plr (Too many open files)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rules + " / " + c.args);
        const Outcome r = Pinhost(c.rules, c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(fs::exists(dir / "o.xml") || fs::exists(dir / "o.csv"));
    }
    // Giving the temporary the old file's attributes fails otherwise than by a permission: no writing in place.
    std::ofstream(dir / "x.csv") << "old";
    if (::setxattr((dir / "x.csv").c_str(), "user.note", "kept", 4, 0) == 0) {
        const Outcome r = Pinhost("setxattr:1:EIO@.pinlore-", "export Sequoia p.csv x.csv");
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "pinhost: Sequoia could not write x.csv (Input/output error)\n");
        EXPECT_EQ(Slurp(dir / "x.csv"), "old");
    }
    // A size limit of the process, as ulimit -f sets it.
    const Outcome limited = RunIn(dir, "ulimit -f 8 && '" + std::string(PINHOST) + "' --plugin-dir '" + PINLORE_DATA_DIR +
                                           "' --registry registry.reg export Alder p.csv o.xml");
    EXPECT_EQ(limited.code, 1);
    EXPECT_EQ(limited.err, "pinhost: Alder could not write o.xml (File too large)\n");
    // Each data plug-in that reads, given an empty file or one of another format (Dogwood reads any text).
    for (const auto& e : fs::directory_iterator(PINLORE_DATA_DIR)) {
        const std::string name = e.path().filename().string();
        for (const char* file : {"empty.dat", "other.dat"}) {
            SCOPED_TRACE(name + " " + file);
            const Outcome r = Pinhost("", "import " + name + " " + file);
            if (r.err == "pinhost: " + name + " cannot import\n") continue;
            if (name == "Dogwood" && std::string(file) == "other.dat") continue;
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.err, "pinhost: " + name + " could not read " + file +
                                 (std::string(file) == "empty.dat" ? " (empty file)\n" : " (not a file " + name + " reads)\n"));
        }
    }
}

// A plain user's export into a folder it may not write says so.
TEST_F(PinhostFaults, AnExportIntoAReadOnlyFolderSaysPermissionDenied) {
    if (!CanRunAsNobody()) GTEST_SKIP() << "needs root and setpriv to run as another user";
    WritePoints("p.csv", 10);
    fs::create_directories(dir / "ro");
    fs::permissions(dir, fs::perms(0777));
    fs::permissions(dir / "ro", fs::perms(0555));
    const Outcome r = RunIn(dir, std::string(kAsNobody) + "'" + PINHOST + "' --plugin-dir '" + PINLORE_DATA_DIR +
                                     "' --registry nobody.reg export Hazel p.csv ro/o.dat");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "pinhost: Hazel could not write ro/o.dat (Permission denied)\n");
    EXPECT_TRUE(fs::is_empty(dir / "ro"));
}

// Out of memory, in pinhost, the host or inside a plug-in's entry, gives one line and exit 1, writes nothing and
// never aborts. Under a lowered address-space limit at a few sizes: each run either succeeds or says so.
TEST_F(PinhostFaults, OutOfMemoryGivesOneLineAndWritesNothing) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than the limits here";
#endif
    WritePoints("big.csv", 30000);
    ASSERT_EQ(Pinhost("", "convert --from csv big.csv --to Alder big.xml").code, 0);
    int out_of_memory = 0;
    // Limits that run out in pinhost's own reading, and in the Alder plug-in's entry.
    const struct {
        const char* convert;
        int kilobytes;
    } runs[] = {{"--from csv big.csv --to Hazel o.dat", 20000}, {"--from csv big.csv --to csv o.csv", 21000},
                {"--from Alder big.xml --to csv o.csv", 30000}, {"--from Alder big.xml --to Hazel o.dat", 38000}};
    for (const auto& [convert, kilobytes] : runs) {
        {
            SCOPED_TRACE(std::string(convert) + " under " + std::to_string(kilobytes) + " KB");
            std::ofstream(dir / "o.csv") << "old";
            fs::remove_all(dir / "o");
            fs::remove(dir / "o.dat");
            const Outcome r = RunIn(dir, "ulimit -v " + std::to_string(kilobytes) + " && '" + PINHOST +
                                             "' --plugin-dir '" + PINLORE_DATA_DIR + "' --registry registry.reg convert " + convert);
            if (r.code == 0) continue;
            ++out_of_memory;
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.err, "pinhost: out of memory\n");
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(Slurp(dir / "o.csv"), "old");
            EXPECT_FALSE(fs::exists(dir / "o.dat") || fs::exists(dir / "o"));
            for (const auto& e : fs::directory_iterator(dir))
                EXPECT_NE(e.path().filename().string().rfind(".pinlore-", 0), 0u) << e.path();
        }
    }
    EXPECT_GE(out_of_memory, 3);  // the limits do run out
}
