// pinhost on storage that fails part-way, through the fault library: a read that fails fails the command with the
// file and the reason and writes nothing; a failed export says why.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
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

struct PinhostFaults : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = ScratchFolder("pinhost_faults");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { fs::remove_all(dir); }

    // pinhost with the build's plug-ins; under the fault library when rules are given.
    Outcome Pinhost(const std::string& rules, const std::string& args) { return PinhostIn(dir, rules, args); }
    // The same with out.txt and err.txt in the folder in (the registry stays the test's).
    Outcome PinhostIn(const fs::path& in, const std::string& rules, const std::string& args,
                      const std::string& env = std::string()) {
        const std::string faults = rules.empty() ? env
                                                 : "ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD='" +
                                                       std::string(PINLORE_FAULTS_LIB) + "' PINLORE_FAULTS='" +
                                                       rules + "' " + env;
        return RunIn(in, faults + "'" + PINHOST + "' --plugin-dir '" + PINLORE_DATA_DIR + "' --registry '" +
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

// A format's re-export over memo files, and a kind of call that fails in it.
struct LookUp {
    const char* plugin;
    const char* file;
    const char* call;
};
void PrintTo(const LookUp& c, std::ostream* out) { *out << c.plugin << " " << c.call; }

struct PinhostFaultsLookUp : PinhostFaults, ::testing::WithParamInterface<LookUp> {};

// A kind of call that fails on one memo of an import, and its error.
struct ReadFailure {
    const char* call;
    const char* err;
};
void PrintTo(const ReadFailure& c, std::ostream* out) { *out << c.call << " " << c.err; }

struct PinhostFaultsRead : PinhostFaults, ::testing::WithParamInterface<ReadFailure> {};

struct PinhostFaultsSweep : PinhostFaults, ::testing::WithParamInterface<const char*> {};

// The build's data plug-ins, by name, sorted.
std::vector<std::string> DataPlugins() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(PINLORE_DATA_DIR)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct PinhostFaultsPlugin : PinhostFaults, ::testing::WithParamInterface<std::string> {};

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

namespace {

// Every entry under a folder but the run's out.txt, err.txt and registry: a file's bytes, "<folder>" or "<link>".
std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> tree;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string name = e.path().lexically_relative(root).string();
        if (name == "out.txt" || name == "err.txt" || name == "registry.reg") continue;
        tree[name] = e.is_symlink() ? "<link>" : e.is_directory() ? "<folder>" : Slurp(e.path());
    }
    return tree;
}

// How many of the n points "memo 0" … the CSV file's comments hold.
int MemosIn(const fs::path& csv, int n) {
    const std::string text = Slurp(csv);
    int found = 0;
    for (int i = 0; i < n; ++i) found += text.find(",memo " + std::to_string(i) + "\r\n") != std::string::npos;
    return found;
}

}  // namespace

// A memo file that cannot be made, checked or written fails the export, with the file and the reason, and leaves
// every file as it was; before, such a point silently lost its memo. One failing call at a time, on a re-export over
// memo files and on a first export that has to make the memo folder.
TEST_F(PinhostFaults, AMemoThatCannotBeWrittenFailsTheExport) {
    WritePoints("p.csv", 40);
    ASSERT_EQ(Pinhost("", "convert --from csv p.csv --to Hazel h.dat").code, 0);
    ASSERT_EQ(Pinhost("", "convert --from csv p.csv --to Aspen a.v04").code, 0);
    struct Case {
        const char* rules;
        const char* args;
        const char* failed;  // the file the message names
        const char* reason;
    } const cases[] = {
        {"open:20:EIO@h/DETAIL/", "export Hazel p.csv h.dat", "h/DETAIL/", "Input/output error"},
        {"open:1:EMFILE@h/DETAIL/", "export Hazel p.csv h.dat", "h/DETAIL/", "Too many open files"},
        {"access:5:EIO@h/DETAIL/", "export Hazel p.csv h.dat", "h/DETAIL/", "Input/output error"},
        {"close:1+:EIO@h/DETAIL/", "export Hazel p.csv h.dat", "h/DETAIL/", "Input/output error"},
        {"mkdir:1:EACCES@DETAIL", "export Hazel p.csv n.dat", "n/DETAIL", "Permission denied"},
        {"mkdir:1:EROFS@n", "export Hazel p.csv n.dat", "n.dat: n (", "Read-only file system"},
        {"open:10:EIO@DETAIL/", "export Aspen p.csv a.v04", "DETAIL/A_", "Input/output error"},
        {"open:1:ENOMEM@DETAIL/", "export Aspen p.csv a.v04", "DETAIL/A_", "Cannot allocate memory"},
        {"open:3:EMFILE@DETAIL/", "export Aspen p.csv b.v04", "DETAIL/B_002.TXT", "Too many open files"},
        {"mkdir:1:ENOSPC@DETAIL", "export Aspen p.csv sub/n.v04", "sub/DETAIL", "No space left on device"},
    };
    fs::create_directory(dir / "sub");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rules) + " / " + c.args);
        const auto before = Tree(dir);
        const Outcome r = Pinhost(c.rules, c.args);
        EXPECT_EQ(r.code, 1);
        // The plug-in failed the export itself, with the memo file.
        const std::string plugin = std::string(c.args).substr(7, 5);
        EXPECT_EQ(r.err.rfind("pinhost: " + plugin + " could not write ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.failed), std::string::npos) << r.err;
        EXPECT_TRUE(r.err.ends_with(std::string(" (") + c.reason + ")\n")) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_EQ(Tree(dir), before);
    }
}

// One failing look-up or open at a time anywhere in a re-export over memo files: every run either writes every memo
// (exit 0) or fails with its reason and leaves every file as it was, never a point without its memo.
TEST_P(PinhostFaultsLookUp, AReExportIsWholeOrFails) {
    const LookUp& c = GetParam();
    const std::string plugin = c.plugin, file = c.file;
    WritePoints("p.csv", 40);
    ASSERT_EQ(Pinhost("", "convert --from csv p.csv --to " + plugin + " " + file).code, 0);
    for (int n : {1, 2, 7, 23, 40}) {
        const std::string rules = std::string(c.call) + ":" + std::to_string(n) + ":EIO@DETAIL/";
        SCOPED_TRACE(rules);
        const auto before = Tree(dir);
        const Outcome r = Pinhost(rules, "export " + plugin + " p.csv " + file);
        if (r.code == 0) {
            ASSERT_EQ(Pinhost("", "convert --from " + plugin + " " + file + " --to csv back.csv").code, 0);
            EXPECT_EQ(MemosIn(dir / "back.csv", 40), 40);
            fs::remove(dir / "back.csv");
            // No memo left behind under a name nothing names.
            size_t memos = 0;
            const fs::path folder = dir / (plugin == "Hazel" ? "h/DETAIL" : "DETAIL");
            for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++memos;
            EXPECT_EQ(memos, 40u);
        } else {
            EXPECT_EQ(r.code, 1);
            EXPECT_TRUE(r.err.ends_with(" (Input/output error)\n")) << r.err;
            EXPECT_EQ(Tree(dir), before);
        }
    }
}

const LookUp kLookUps[] = {
    {"Hazel", "h.dat", "stat"}, {"Hazel", "h.dat", "open"}, {"Hazel", "h.dat", "access"},
    {"Aspen", "a.v04", "stat"}, {"Aspen", "a.v04", "open"}, {"Aspen", "a.v04", "access"},
};
INSTANTIATE_TEST_SUITE_P(EachCall, PinhostFaultsLookUp, ::testing::ValuesIn(kLookUps),
                         [](const ::testing::TestParamInfo<LookUp>& info) {
                             return std::string(info.param.plugin) + "_" + info.param.call;
                         });

// A re-export of a V04 file with fewer memos removes the ones it no longer names in the same save: one failing look-up
// of such a memo at a time either fails the export, every file as it was, or removes it; it never stays behind.
TEST_F(PinhostFaults, AMemoNoLongerNamedIsRemovedOrTheExportFails) {
    WritePoints("p.csv", 40);
    WritePoints("fewer.csv", 30);
    ASSERT_EQ(Pinhost("", "convert --from csv p.csv --to Aspen a.v04").code, 0);
    int failed = 0;
    for (int n = 1; n <= 8; ++n) {
        const std::string rules = "stat:" + std::to_string(n) + ":EIO@DETAIL/A_035.TXT";
        SCOPED_TRACE(rules);
        fs::remove_all(dir / "keep");
        fs::create_directory(dir / "keep");
        fs::copy(dir / "DETAIL", dir / "keep" / "DETAIL");
        fs::copy_file(dir / "a.v04", dir / "keep" / "a.v04");
        const auto before = Tree(dir);
        const Outcome r = Pinhost(rules, "export Aspen fewer.csv a.v04");
        if (r.code == 0) {
            EXPECT_FALSE(fs::exists(dir / "DETAIL" / "A_035.TXT"));
            size_t memos = 0;
            for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir / "DETAIL")) ++memos;
            EXPECT_EQ(memos, 30u);
        } else {
            ++failed;
            EXPECT_EQ(r.code, 1);
            EXPECT_TRUE(r.err.ends_with("A_035.TXT (Input/output error)\n")) << r.err;
            EXPECT_EQ(Tree(dir), before);
        }
        // The 40 memos back for the next run.
        fs::remove_all(dir / "DETAIL");
        fs::rename(dir / "keep" / "DETAIL", dir / "DETAIL");
        fs::rename(dir / "keep" / "a.v04", dir / "a.v04");
    }
    EXPECT_GT(failed, 0);
}

// Where the memo folder cannot be one, the export is refused before anything is made: a DAT file without an extension
// (its memo folder would be the file itself), a DETAIL that is a file or a link to nothing. Points without a memo
// need no folder.
TEST_F(PinhostFaults, AMemoFolderThatCannotBeOneIsRefused) {
    WritePoints("p.csv", 5);
    std::ofstream(dir / "bare.csv") << "Name,Latitude,Longitude\r\nx,35.5,139.5\r\n";
    struct Case {
        const char* what;
        void (*setup)(const fs::path& dir);
        const char* args;
        const char* failed;
    } const cases[] = {
        {"no extension, over a file", [](const fs::path& d) { std::ofstream(d / "route2") << "old"; },
         "export Hazel p.csv route2", "route2/DETAIL"},
        {"no extension, a new file", [](const fs::path&) {}, "export Hazel p.csv route3", "route3/DETAIL"},
        {"Hazel: DETAIL is a file",
         [](const fs::path& d) {
             fs::create_directory(d / "h");
             std::ofstream(d / "h" / "DETAIL") << "a file";
         },
         "export Hazel p.csv h.dat", "h/DETAIL"},
        {"Hazel: DETAIL is a link to nothing",
         [](const fs::path& d) {
             fs::create_directory(d / "g");
             fs::create_symlink("nowhere", d / "g" / "DETAIL");
         },
         "export Hazel p.csv g.dat", "g/DETAIL"},
        {"Aspen: DETAIL is a file", [](const fs::path& d) { std::ofstream(d / "DETAIL") << "a file"; },
         "export Aspen p.csv a.v04", "DETAIL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setup(dir);
        const auto before = Tree(dir);
        const Outcome r = Pinhost("", c.args);
        EXPECT_EQ(r.code, 1);
        const std::string plugin = std::string(c.args).substr(7, 5);
        EXPECT_EQ(r.err.rfind("pinhost: " + plugin + " could not write ", 0), 0u) << r.err;
        EXPECT_TRUE(r.err.ends_with(std::string(": ") + c.failed + " (Not a directory)\n")) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_EQ(Tree(dir), before);
    }
    fs::remove(dir / "DETAIL");
    fs::create_symlink("nowhere", dir / "DETAIL");
    const auto before = Tree(dir);
    EXPECT_EQ(Pinhost("", "export Aspen p.csv a.v04").code, 1);
    EXPECT_EQ(Tree(dir), before);
    // Without memos there is nothing to put there.
    EXPECT_EQ(Pinhost("", "export Aspen bare.csv a.v04").code, 0);
    EXPECT_EQ(Pinhost("", "export Hazel bare.csv route2").code, 0);
    EXPECT_EQ(Slurp(dir / "h" / "DETAIL"), "a file");
}

// A re-export of a V04 file learns which memo files are its own by reading it and every other V04 file of its
// folder: one of them that cannot be read fails the export instead of counting as naming nothing (its memos would
// be taken over), and so does the replaced file itself (its memos would be left behind).
TEST_F(PinhostFaults, AV04FileThatCannotBeReadFailsTheReExport) {
    WritePoints("p.csv", 30);
    ASSERT_EQ(Pinhost("", "convert --from csv p.csv --to Aspen a.v04").code, 0);
    fs::copy_file(dir / "a.v04", dir / "c.v04");
    for (const char* file : {"c.v04", "a.v04"}) {
        SCOPED_TRACE(file);
        const auto before = Tree(dir);
        const Outcome r = Pinhost(std::string("read:1:EIO@") + file, "export Aspen p.csv a.v04");
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.ends_with(std::string(file) + " (Input/output error)\n")) << r.err;
        EXPECT_EQ(Tree(dir), before);
    }
    // One failing open at a time (the files' reads, the memos' creation): each run fails, every file as it was, or
    // leaves c.v04 its own memos.
    const std::string absolute = (dir / "a.v04").string();
    for (int n = 1; n <= 6; ++n) {
        const std::string rules = "open:" + std::to_string(n) + ":EIO@" + dir.filename().string() + "/";
        SCOPED_TRACE(rules);
        const auto before = Tree(dir);
        const Outcome r = Pinhost(rules, "export Aspen p.csv '" + absolute + "'");
        if (r.code != 0) {
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(Tree(dir), before);
            continue;
        }
        ASSERT_EQ(Pinhost("", "convert --from Aspen c.v04 --to csv c.csv").code, 0);
        EXPECT_EQ(MemosIn(dir / "c.csv", 30), 30);
    }
    // Readable again, c.v04 keeps its memos and the re-export takes new names.
    ASSERT_EQ(Pinhost("", "export Aspen p.csv a.v04").code, 0);
    ASSERT_EQ(Pinhost("", "convert --from Aspen c.v04 --to csv c.csv").code, 0);
    EXPECT_EQ(MemosIn(dir / "c.csv", 30), 30);
    size_t memos = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir / "DETAIL")) ++memos;
    EXPECT_EQ(memos, 60u);
}

// On import only a memo file that is not there is no memo: any failure to open, check or read one fails the import
// with the memo's name and the reason. Each call of a kind on one memo fails in turn: every run gives all memos, or
// fails naming that memo, and at least one fails.
TEST_P(PinhostFaultsRead, AMemoThatCannotBeReadFailsTheImport) {
    WritePoints("p.csv", 20);
    ASSERT_EQ(Pinhost("", "convert --from csv p.csv --to Hazel h.dat").code, 0);
    int failed = 0;
    for (int n = 1; n <= 4; ++n) {
        const std::string rules =
            std::string(GetParam().call) + ":" + std::to_string(n) + ":" + GetParam().err + "@DETAIL/15.TXT";
        SCOPED_TRACE(rules);
        fs::remove(dir / "o.csv");
        const Outcome r = Pinhost(rules, "convert --from Hazel h.dat --to csv o.csv");
        if (r.code == 0) {
            EXPECT_EQ(MemosIn(dir / "o.csv", 20), 20);
            continue;
        }
        ++failed;
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err.rfind("pinhost: Hazel could not read h.dat: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("h/DETAIL/15.TXT ("), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / "o.csv"));
    }
    EXPECT_GT(failed, 0);
}

const ReadFailure kReadFailures[] = {
    {"open", "EIO"}, {"open", "EMFILE"}, {"open", "ENOMEM"}, {"stat", "EIO"}, {"stat", "EMFILE"},
    {"stat", "ENOMEM"}, {"read", "EIO"}, {"read", "EMFILE"}, {"read", "ENOMEM"},
};
INSTANTIATE_TEST_SUITE_P(EachCall, PinhostFaultsRead, ::testing::ValuesIn(kReadFailures),
                         [](const ::testing::TestParamInfo<ReadFailure>& info) {
                             return std::string(info.param.call) + "_" + info.param.err;
                         });

// A memo that is no regular file (a pipe) fails the import at once instead of waiting on it.
TEST_F(PinhostFaults, AMemoThatIsAPipeFailsTheImportAtOnce) {
    WritePoints("p.csv", 20);
    ASSERT_EQ(Pinhost("", "convert --from csv p.csv --to Hazel h.dat").code, 0);
    fs::remove(dir / "h" / "DETAIL" / "15.TXT");
    ASSERT_EQ(::mkfifo((dir / "h" / "DETAIL" / "15.TXT").c_str(), 0600), 0);
    // A run that waited would be ended by the guard (exit 124).
    const Outcome r = RunIn(dir, "timeout " + std::to_string(kHangSeconds) + " '" + std::string(PINHOST) + "' --plugin-dir '" + PINLORE_DATA_DIR +
                                     "' --registry '" + (dir / "registry.reg").string() +
                                     "' convert --from Hazel h.dat --to csv o.csv");
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.ends_with("h/DETAIL/15.TXT (not a regular file)\n")) << r.err;
    fs::remove(dir / "h" / "DETAIL" / "15.TXT");
    ASSERT_EQ(Pinhost("", "convert --from Hazel h.dat --to csv o.csv").code, 0);
    EXPECT_EQ(MemosIn(dir / "o.csv", 20), 19);
}

// A 100-memo Hazel re-export where one call of a kind (open, look-up, access check, write, flush or close) of the
// export's files fails (EIO, ENOMEM, EMFILE): every run is all new with exit 0, or all old with exit 1 and one line
// with the reason. Positions spread over all the calls of the kind, up to one past the last.
TEST_P(PinhostFaultsSweep, AHazelReExportIsAllNewOrAllOld) {
    const std::string kind = GetParam();
    WritePoints("p.csv", 100);
    WritePoints("q.csv", 100, "changed ");
    const fs::path old_dir = dir / "old", new_dir = dir / "new", run = dir / "run", out = dir / "out";
    fs::create_directories(old_dir);
    fs::create_directories(out);
    ASSERT_EQ(Pinhost("", "export Hazel p.csv old/h.dat").code, 0);
    fs::copy(old_dir, new_dir, fs::copy_options::recursive);
    ASSERT_EQ(Pinhost("", "export Hazel q.csv new/h.dat").code, 0);
    auto old_files = Files(old_dir), new_files = Files(new_dir);
    const std::string old_main = old_files["h.dat"];
    old_files.erase("h.dat");  // the main file holds the time of its export: compared on its own
    new_files.erase("h.dat");
    ASSERT_NE(old_files, new_files);
    ::usleep(1100000);  // the runs' main files then hold another second than the old one
    const char* const errors[] = {"EIO", "ENOMEM", "EMFILE"};
    const char* const reasons[] = {"(Input/output error)", "(Cannot allocate memory)", "(Too many open files)"};
    const std::string log = (out / "faults.log").string();
    unsigned calls = 0;
    for (unsigned n = 1, step = 0;; n += 1 + n / 2, ++step) {
        const std::string rule = kind + ":" + std::to_string(n) + ":" + errors[step % 3] + "@" + run.string() + "/";
        SCOPED_TRACE(rule);
        fs::remove_all(run);
        fs::copy(old_dir, run, fs::copy_options::recursive);
        fs::remove(log);
        const Outcome r = PinhostIn(out, rule, "export Hazel '" + (dir / "q.csv").string() + "' '" + run.string() +
                                                   "/h.dat'",
                                    "PINLORE_FAULTS_LOG='" + log + "' ");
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
    EXPECT_GT(calls, 0u);
}

INSTANTIATE_TEST_SUITE_P(EachCall, PinhostFaultsSweep,
                         ::testing::Values("open", "stat", "access", "write", "fsync", "close"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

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
    EXPECT_EQ(r.err.rfind("pinhost: Hazel could not write h.dat: h/DETAIL/", 0), 0u) << r.err;
    EXPECT_TRUE(r.err.ends_with(" (Permission denied)\n")) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_EQ(Files(dir / "h"), before);
    EXPECT_EQ(Slurp(dir / "h.dat"), main);
}

// Every failure says why, with the system's own error where a file operation failed, and the kind of file where a
// plug-in refused one.
TEST_F(PinhostFaults, EveryFailureSaysWhy) {
    WritePoints("p.csv", 3000);
    ASSERT_EQ(Pinhost("", "convert --from csv p.csv --to PinloreMapmaker t.plr").code, 0);
    struct Case {
        std::string rules, args, err;
    } cases[] = {
        // The errno through to the message, not the Windows code's "Input/output error".
        {"write:1:EROFS@.tmp", "export Alder p.csv o.xml --points 1-600", "pinhost: Alder could not write o.xml (Read-only file system)\n"},
        {"write:1:EDQUOT@.tmp", "export Alder p.csv o.xml --points 1-600", "pinhost: Alder could not write o.xml (Disk quota exceeded)\n"},
        {"write:1:EFBIG@.tmp", "export Sequoia p.csv o.csv", "pinhost: Sequoia could not write o.csv (File too large)\n"},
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
                                           "' --registry registry.reg export Alder p.csv o.xml --points 1-600");
    EXPECT_EQ(limited.code, 1);
    EXPECT_EQ(limited.err, "pinhost: Alder could not write o.xml (File too large)\n");
}

// Each data plug-in that reads, given an empty file or one of another format (Dogwood reads any text), says which.
TEST_P(PinhostFaultsPlugin, ARefusedFileSaysWhatItIs) {
    const std::string name = GetParam();
    std::ofstream(dir / "empty.dat");
    std::ofstream(dir / "other.dat") << "\x89PNG\r\n\x1a\n";
    for (const char* file : {"empty.dat", "other.dat"}) {
        SCOPED_TRACE(file);
        const Outcome r = Pinhost("", "import " + name + " " + file);
        if (r.err == "pinhost: " + name + " cannot import\n") continue;
        if (name == "Dogwood" && std::string(file) == "other.dat") continue;
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "pinhost: " + name + " could not read " + file +
                             (std::string(file) == "empty.dat" ? " (empty file)\n" : " (not a file " + name + " reads)\n"));
    }
}

INSTANTIATE_TEST_SUITE_P(EachDataPlugin, PinhostFaultsPlugin, ::testing::ValuesIn(DataPlugins()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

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

namespace {

// A command run under address-space limits, and the file it writes (its memo folder too, when it has one); its
// input holds that many points, in the host's CSV p.csv and as a plug-in writes it.
struct MemoryCase {
    const char* convert;
    const char* out;
    int points;
    const char* input_writer;
    const char* input;
};
constexpr size_t kMemoryShards = 8;  // each case's limits, dealt to this many tests that run side by side

struct PinhostFaultsMemory : PinhostFaults, ::testing::WithParamInterface<std::tuple<MemoryCase, size_t>> {};

// Starts pinhost with args in folder at, its address space limited to kilobytes (as ulimit -v does) and, when given,
// its stack to stack_kilobytes (ulimit -s), its output in out.txt and err.txt there.
pid_t StartLimited(const fs::path& at, size_t kilobytes, const std::vector<std::string>& args,
                   size_t stack_kilobytes = 0) {
    std::vector<std::string> words = {PINHOST, "--plugin-dir", PINLORE_DATA_DIR, "--registry", "registry.reg"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const int out = ::open((at / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open((at / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const rlimit limit{kilobytes * 1024, kilobytes * 1024}, stack{stack_kilobytes * 1024, stack_kilobytes * 1024};
    if (out < 0 || err < 0 || ::chdir(at.c_str()) != 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
        ::setrlimit(RLIMIT_AS, &limit) != 0 || (stack_kilobytes != 0 && ::setrlimit(RLIMIT_STACK, &stack) != 0))
        ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(126);
}

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Whether a run failed in the dynamic loader, before pinhost ran at all.
bool FailedToLoad(int code, const std::string& err) {
    return code == 127 && (err.find("error while loading shared libraries") != std::string::npos ||
                           err.rfind("cannot allocate TLS data structures", 0) == 0);
}

}  // namespace

// Out of memory, in pinhost, the host, a host function a plug-in calls back, or inside a plug-in's entry, is never
// success and never an abort: under every address-space limit from the lowest at which the program loads to well
// past the one it needs, a run either writes every point (exit 0) or says "pinhost: out of memory" (exit 1) and
// writes nothing. The limits go in fine steps just past the lowest that loads, where the C++ library's own start
// may have found no room for the exceptions it throws (with a small stack, which pinhost leaves as it is), and in
// coarser ones on; a plug-in that reads and writes thousands of points makes the point store's growth, inside the
// host's callback, the step that runs out across a wide band.
TEST_P(PinhostFaultsMemory, EveryLimitWritesAllOrSaysOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than the limits here";
#endif
    const auto& [c, shard] = GetParam();
    WritePoints("p.csv", c.points);
    ASSERT_EQ(Pinhost("", "convert --from csv p.csv --to " + std::string(c.input_writer) + " " + c.input).code, 0);
    const std::vector<std::string> args = Words(std::string("convert ") + c.convert);
    const std::string& writer = args[5];
    // What a file written holds, as the host's CSV read back from it; the reader dates points by the file's time.
    auto read_back = [&](const fs::path& file) {
        fs::last_write_time(file, fs::file_time_type());
        const fs::path csv = file.parent_path() / "back.csv";
        const Outcome r = Pinhost("", "convert --from " + writer + " '" + file.string() + "' --to csv '" + csv.string() + "'");
        EXPECT_EQ(r.code, 0) << r.err;
        return Slurp(csv);
    };
    ASSERT_EQ(Pinhost("", std::string("convert ") + c.convert).code, 0);
    const std::string want = read_back(dir / c.out);
    ASSERT_EQ(std::count(want.begin(), want.end(), '\n'), c.points + 1);

    constexpr size_t kFrom = 4096, kUpTo = size_t{512} * 1024, kParallel = 4, kStep = 128;
    // Runs pinhost under each of the limits, side by side, and checks what each did. Counts the runs that got past
    // the loader, those that ran out, and the kilobytes of limits in a row that succeeded (step a run).
    size_t started = 0, out_of_memory = 0, steady = 0;
    auto run = [&](const std::vector<size_t>& limits, size_t step, size_t stack_kilobytes) {
        std::map<pid_t, size_t> running;
        for (const size_t k : limits) {
            const fs::path at = dir / std::to_string(k);
            fs::create_directory(at);
            for (const char* input : {"p.csv", c.input}) fs::create_hard_link(dir / input, at / input);
            running[StartLimited(at, k, args, stack_kilobytes)] = k;
        }
        std::map<size_t, int> codes;
        while (!running.empty()) {
            int status = 0;
            const pid_t pid = ::waitpid(-1, &status, 0);
            ASSERT_GT(pid, 0);
            codes[running.at(pid)] = ExitCode(status);
            running.erase(pid);
        }
        for (const auto& [k, code] : codes) {
            const fs::path at = dir / std::to_string(k);
            SCOPED_TRACE(std::to_string(k) + " KB");
            const std::string out = Slurp(at / "out.txt"), err = Slurp(at / "err.txt");
            if (FailedToLoad(code, err)) {
                // In the fine steps right at the edge, the loader's needs may vary from run to run.
                EXPECT_TRUE(started == 0 || step < kStep) << "the program did load under a lower limit";
            } else if (++started, code == 0) {
                steady += step;
                EXPECT_EQ(err, "");
                EXPECT_TRUE(read_back(at / c.out) == want) << "a success that lost points";
            } else {
                steady = 0;
                ++out_of_memory;
                EXPECT_EQ(code, 1) << err;
                EXPECT_EQ(err, "pinhost: out of memory\n");
                EXPECT_EQ(out, "");
                EXPECT_EQ(NamesIn(at), (std::vector<std::string>{"p.csv", c.input})) << "a failure that wrote";
            }
            fs::remove_all(at);
        }
    };

    // The lowest limit at which the program loads, to 4 KB.
    auto loads = [&](size_t k) {
        const fs::path at = dir / "probe";
        fs::create_directory(at);
        int status = 0;
        ::waitpid(StartLimited(at, k, {"--help"}), &status, 0);
        const bool loaded = !FailedToLoad(ExitCode(status), Slurp(at / "err.txt"));
        fs::remove_all(at);
        return loaded;
    };
    size_t low = kFrom, high = kUpTo;
    ASSERT_TRUE(loads(high)) << "the program does not load under 512 MB";
    while (high - low > 4) {
        const size_t mid = (low + high) / 2 / 4 * 4;
        (loads(mid) ? high : low) = mid;
    }
    // Past it in steps of 4 KB, this shard's share, with a stack of 1 MB.
    constexpr size_t kFineStep = 4, kFineBand = 512, kSmallStack = 1024;
    std::vector<size_t> fine;
    for (size_t k = high + shard * kFineStep; k < high + kFineBand; k += kFineStep * kMemoryShards) fine.push_back(k);
    for (size_t i = 0; i < fine.size(); i += kParallel) {
        const size_t end = std::min(i + kParallel, fine.size());
        run(std::vector<size_t>(fine.begin() + i, fine.begin() + end), kFineStep, kSmallStack);
        if (HasFailure()) return;
    }

    // On from the lowest in steps of 128 KB until the run has succeeded over 2 MB of limits.
    started = steady = 0;
    constexpr size_t kSteadyKilobytes = 2048;
    for (size_t i = 0; steady < kSteadyKilobytes; i += kParallel) {
        std::vector<size_t> limits;
        for (size_t j = i; j < i + kParallel; ++j) limits.push_back(kFrom + (j * kMemoryShards + shard) * kStep);
        ASSERT_LT(limits.back(), kUpTo) << "no limit under 512 MB lets the run succeed";
        run(limits, kStep * kMemoryShards, 0);
        if (HasFailure()) return;
    }
    EXPECT_GT(out_of_memory, 4u);  // the limits do run out past the start
}

INSTANTIATE_TEST_SUITE_P(
    EachPath, PinhostFaultsMemory,
    ::testing::Combine(::testing::Values(MemoryCase{"--from Alder p.xml --to csv o.csv", "o.csv", 50, "Alder", "p.xml"},
                                         MemoryCase{"--from csv p.csv --to Larch o.pnt", "o.pnt", 50, "Alder", "p.xml"},
                                         MemoryCase{"--from csv p.csv --to Hazel o.dat", "o.dat", 50, "Alder", "p.xml"},
                                         MemoryCase{"--from Sequoia s.csv --to Sequoia o.csv", "o.csv", 20000,
                                                    "Sequoia", "s.csv"}),
                       ::testing::Range(size_t{0}, kMemoryShards)),
    [](const ::testing::TestParamInfo<std::tuple<MemoryCase, size_t>>& info) {
        const std::vector<std::string> words = Words(std::get<0>(info.param).convert);
        return words[1] + "To" + words[4] + "_" + std::to_string(std::get<1>(info.param));
    });

// A V04 export looks each memo name up a few times, however many memos come before it: the name search of the next
// memo goes on from the last name taken instead of from the first number (200 memos once took 40,000 look-ups).
TEST_F(PinhostFaults, AV04ExportLooksEachMemoUpAFewTimes) {
    WritePoints("p.csv", 200);
    WritePoints("q.csv", 200, "changed ");
    const std::string log = (dir / "faults.log").string();
    for (const char* args : {"export Aspen q.csv a.v04", "export Aspen p.csv a.v04"}) {
        SCOPED_TRACE(args);
        fs::remove(log);
        const Outcome r = PinhostIn(dir, "stat:1000000:EIO@DETAIL/", args, "PINLORE_FAULTS_LOG='" + log + "' ");
        ASSERT_EQ(r.code, 0) << r.err;
        const std::string said = Slurp(log);
        const size_t seen = said.rfind("stat seen ");
        ASSERT_NE(seen, std::string::npos) << said;
        const unsigned long lookups = std::stoul(said.substr(seen + 10));
        EXPECT_GT(lookups, 200u);
        EXPECT_LT(lookups, 20u * 200u);
    }
    ASSERT_EQ(Pinhost("", "convert --from Aspen a.v04 --to csv back.csv").code, 0);
    EXPECT_EQ(MemosIn(dir / "back.csv", 200), 200);
}
