// A save cut short, through pinhost: a kill -9 at any step of putting the files in place, a signal while they are put
// in place, and a read while they are. The next command reads one version whole, and the save after it leaves nothing
// of the interrupted one behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <sys/stat.h>

#include <map>

#include "pinhost_outcome.h"

namespace fs = std::filesystem;

namespace {

struct PinhostJournal : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = ScratchFolder("pinhost_journal");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Command(const std::string& rules, const std::string& args) const { return Command(dir, rules, args); }
    static std::string Command(const fs::path& in, const std::string& rules, const std::string& args) {
        const std::string faults = rules.empty() ? std::string()
                                                 : "ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD='" +
                                                       std::string(PINLORE_FAULTS_LIB) + "' PINLORE_FAULTS='" +
                                                       rules + "' ";
        return faults + "'" + PINHOST + "' --plugin-dir '" + PINLORE_DATA_DIR + "' --registry '" +
               (in / "registry.reg").string() + "' " + args;
    }
    Outcome Pinhost(const std::string& rules, const std::string& args) { return RunIn(dir, Command(rules, args)); }
    static Outcome PinhostIn(const fs::path& in, const std::string& rules, const std::string& args) {
        return RunIn(in, Command(in, rules, args));
    }

    void WritePoints(const std::string& name, const std::string& version, int n) {
        WriteVersionPoints(dir / name, version, n);
    }

    // The one record a save left in folder in, whatever its id.
    static fs::path RecordIn(const fs::path& in) {
        for (const auto& e : fs::directory_iterator(in))
            if (e.path().filename().string().rfind(".pinlore-journal", 0) == 0) return e.path();
        return in / ".pinlore-journal";
    }

    // Whether a run was ended by SIGKILL (the shell that ran it, or the run itself).
    static bool Killed(const Outcome& r) { return r.code == 128 + 9 || r.code == -1; }

    // The hidden files of ours anywhere under dir.
    std::vector<std::string> Leftovers() const { return LeftoversIn(dir); }
    static std::vector<std::string> LeftoversIn(const fs::path& in) {
        std::vector<std::string> found;
        for (const auto& e : fs::recursive_directory_iterator(in))
            if (e.path().filename().string().rfind(".pinlore-", 0) == 0)
                found.push_back(e.path().lexically_relative(in).string());
        return found;
    }

    // A command line run under the fault library that holds at its rule until the file go is there; it makes the
    // file held when it stands.
    std::string Held(const std::string& rule, const std::string& args) const {
        return "env PINLORE_FAULTS_HELD='" + (dir / "held").string() + "' PINLORE_FAULTS_RELEASE='" +
               (dir / "go").string() + "' " + Command(rule, args);
    }
    // Waits for a run started with Held to stand at its rule; false when it ended first.
    bool ComesToHold(pid_t pid) const {
        return ComesTo(pid, [this] { return fs::exists(dir / "held"); });
    }

    struct Format {
        const char* plugin;
        const char* file;
        int memos;
    };
};

// A step of a save's commit, and the fault rule that kills the save there. In a rule, KEPT is the number of old
// versions the save keeps, BEFORE and AFTER the flushes of the folders before and after the files are placed (read
// off the save's own record), HALF is half the memos and MAIN the main file.
struct KillStep {
    const char* what;
    const char* rule;
    const char* version;  // what the next import reads whole
};
const KillStep kKillSteps[] = {
    {"flushing the new files", "fsync:1:KILL@DETAIL/.pinlore-", "a"},
    {"keeping the first old version", "link:1:KILL", "a"},
    {"keeping the last old version", "link:KEPT:KILL", "a"},
    {"flushing the record", "fsync:1:KILL@.pinlore-journal", "a"},
    {"flushing the folders before placing", "fsync:BEFORE:KILL", "a"},
    {"placing the first memo", "rename:1:KILL@DETAIL/", "a"},
    {"placing half the memos", "rename:HALF:KILL@DETAIL/", "a"},
    {"placing the main file", "rename:1:KILL@MAIN", "a"},
    {"flushing the fingerprints", "fsync:2:KILL@.pinlore-journal", "a"},
    {"flushing the folders after placing", "fsync:AFTER:KILL", "a"},
    {"marking the record committed", "fsync:3:KILL@.pinlore-journal", "b"},
    {"dropping the first old version", "unlink:1:KILL@.pinlore-", "b"},
    {"removing the record", "unlink:1:KILL@.pinlore-journal", "b"},
};
const PinhostJournal::Format kKillFormats[] = {{"Hazel", "h.dat", 100}, {"Aspen", "a.v04", 200}};

// A format killed at one step: each pair is a test of its own, so that they run side by side.
// The format, the step, and whether the first command after the kill is a convert out of the folder (else an import).
struct PinhostJournalKill : PinhostJournal, ::testing::WithParamInterface<std::tuple<size_t, size_t, bool>> {};

std::string KillName(const ::testing::TestParamInfo<std::tuple<size_t, size_t, bool>>& info) {
    std::string name = kKillFormats[std::get<0>(info.param)].plugin;
    bool upper = true;
    for (const char* p = kKillSteps[std::get<1>(info.param)].what; *p; ++p) {
        if (*p != ' ') name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
        upper = *p == ' ';
    }
    return name + (std::get<2>(info.param) ? "_ThenConvert" : "_ThenImport");
}

void Replace(std::string& rule, const std::string& what, const std::string& with) {
    if (const size_t at = rule.find(what); at != std::string::npos) rule.replace(at, what.size(), with);
}

}  // namespace

// Kills a re-export from a.csv to b.csv at one step of its commit, then reads the folder (an import there, or a
// convert out of it run from another folder) and exports again: the read sees one version whole and leaves nothing
// of the killed save behind, and the export after it is whole.
TEST_P(PinhostJournalKill, AtOneStepOfItsCommit) {
    const Format& f = kKillFormats[std::get<0>(GetParam())];
    const KillStep& s = kKillSteps[std::get<1>(GetParam())];
    const bool convertFirst = std::get<2>(GetParam());
    WritePoints("a.csv", "a", f.memos);
    WritePoints("b.csv", "b", f.memos);
    const std::string exportA = std::string("export ") + f.plugin + " a.csv " + f.file;
    const std::string exportB = std::string("export ") + f.plugin + " b.csv " + f.file;
    const std::string import = std::string("import ") + f.plugin + " " + f.file + " --csv";
    ASSERT_EQ(Pinhost("", exportA).code, 0);
    std::string rule = s.rule;
    Replace(rule, "HALF", std::to_string(f.memos / 2));
    Replace(rule, "MAIN", f.file);
    if (rule.find("KEPT") != std::string::npos || rule.find("BEFORE") != std::string::npos ||
        rule.find("AFTER") != std::string::npos) {
        // How many files the save puts in place and how many old versions it keeps, from its record once every file
        // is placed, in a folder of its own: every file's write-back is started and then waited for, two flushes a
        // file, before the record's; after placing, the record is flushed before the folders.
        const fs::path count = dir / "count";
        fs::create_directory(count);
        for (const char* csv : {"a.csv", "b.csv"}) fs::copy_file(dir / csv, count / csv);
        ASSERT_EQ(PinhostIn(count, "", exportA).code, 0);
        ASSERT_TRUE(Killed(PinhostIn(count, "fsync:2:KILL@.pinlore-journal", exportB)));
        int placed = 0, kept = 0;
        std::ifstream record(RecordIn(count));
        for (std::string line; std::getline(record, line);) {
            placed += line[0] == 'R' || line[0] == 'N';
            kept += line[0] == 'R';
        }
        ASSERT_GT(kept, f.memos);
        Replace(rule, "KEPT", std::to_string(kept));
        Replace(rule, "BEFORE", std::to_string(2 * placed + 2));
        Replace(rule, "AFTER", std::to_string(2 * placed + 5));
        fs::remove_all(count);
    }
    SCOPED_TRACE(std::string(f.plugin) + ", killed " + s.what + " (" + rule + ")");
    ASSERT_EQ(Leftovers(), std::vector<std::string>());
    Outcome r = Pinhost(rule, exportB);
    ASSERT_TRUE(Killed(r)) << "not killed: " << r.code << " " << r.err;
    if (convertFirst) {
        const fs::path elsewhere = dir / "elsewhere";
        fs::create_directory(elsewhere);
        r = PinhostIn(elsewhere, "", std::string("convert --from ") + f.plugin + " ../" + f.file + " --to csv out.csv");
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(VersionOf(Slurp(elsewhere / "out.csv"), f.memos), s.version);
        EXPECT_EQ(Leftovers(), std::vector<std::string>());
        fs::remove_all(elsewhere);
    }
    r = Pinhost("", import);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(VersionOf(r.out, f.memos), s.version);
    EXPECT_EQ(Leftovers(), std::vector<std::string>());
    r = Pinhost("", exportB);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(VersionOf(Pinhost("", import).out, f.memos), "b");
    EXPECT_EQ(Leftovers(), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(EachStep, PinhostJournalKill,
                         ::testing::Combine(::testing::Range<size_t>(0, std::size(kKillFormats)),
                                            ::testing::Range<size_t>(0, std::size(kKillSteps)),
                                            ::testing::Bool()),
                         KillName);

// Killed while putting the files in place, then the next command is an export: it undoes the cut-short save before
// it writes, and leaves nothing of it.
TEST_F(PinhostJournal, TheNextExportUndoesAKilledOne) {
    WritePoints("a.csv", "a", 100);
    WritePoints("b.csv", "b", 100);
    ASSERT_EQ(Pinhost("", "export Hazel a.csv h.dat").code, 0);
    ASSERT_TRUE(Killed(Pinhost("rename:50:KILL@DETAIL/", "export Hazel b.csv h.dat")));
    ASSERT_FALSE(Leftovers().empty());
    // A save from before the record was kept: its leftover beside the main file goes too.
    std::ofstream(dir / ".pinlore-0123abcd.old") << "left";
    // Into another file of that folder: the interrupted save there is undone all the same.
    Outcome r = Pinhost("", "export Alder a.csv other.xml");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Leftovers(), std::vector<std::string>());
    EXPECT_EQ(VersionOf(Pinhost("", "import Hazel h.dat --csv").out, 100), "a");
}

// An old version that cannot be dropped after the commit (its unlink fails): the save stands, and its record stays
// so that the next command in the folder drops it, even inside a memo folder where no sweep looks.
TEST_F(PinhostJournal, AnOldVersionThatCannotBeDroppedGoesWithTheNextCommand) {
    WritePoints("a.csv", "a", 20);
    WritePoints("b.csv", "b", 20);
    for (const char* rule : {"unlink:1:EIO@DETAIL/.pinlore-", "unlink:20:EIO@DETAIL/.pinlore-", "unlink:1:EIO@/.pinlore-"}) {
        SCOPED_TRACE(rule);
        ASSERT_EQ(Pinhost("", "export Hazel a.csv h.dat").code, 0);
        const Outcome r = Pinhost(rule, "export Hazel b.csv h.dat");
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_FALSE(Leftovers().empty());
        EXPECT_EQ(VersionOf(Pinhost("", "import Hazel h.dat --csv").out, 20), "b");
        EXPECT_EQ(Leftovers(), std::vector<std::string>());
    }
}

// A first export killed before its main file is in place: the memo folders it made go with the next command there.
TEST_F(PinhostJournal, AKilledFirstExportLeavesNoFolderBehind) {
    WritePoints("a.csv", "a", 10);
    ASSERT_TRUE(Killed(Pinhost("rename:5:KILL@DETAIL/", "export Hazel a.csv h.dat")));
    ASSERT_TRUE(fs::exists(dir / "h" / "DETAIL"));
    const Outcome r = Pinhost("", "export Alder a.csv other.xml");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(fs::exists(dir / "h"));
    EXPECT_FALSE(fs::exists(dir / "h.dat"));
    EXPECT_EQ(Leftovers(), std::vector<std::string>());
}

// Another user's file, written in place by a user who may write it but could not give a new file its owner, killed
// part-way: the next command writes its old content back from the copy in $TMPDIR.
TEST_F(PinhostJournal, AFileWrittenInPlaceIsWrittenBack) {
    if (::geteuid() != 0 || std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null") != 0)
        GTEST_SKIP() << "needs root and setpriv to run as another user";
    fs::permissions(dir, fs::perms::all);
    fs::create_directory(dir / "tmp");
    fs::permissions(dir / "tmp", fs::perms::all);
    WritePoints("b.csv", "b", 50);
    WritePoints("shared.csv", "a", 50);
    const std::string old = Slurp(dir / "shared.csv");
    fs::permissions(dir / "shared.csv", fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                                            ~fs::perms::others_exec);
    const std::string nobody = "TMPDIR='" + (dir / "tmp").string() +
                               "' setpriv --reuid=65534 --regid=65534 --clear-groups env ";
    // Where the record of the file cannot be written, the file is not touched: a kill while it was written would
    // leave nothing to write it back from.
    const Outcome unrecorded = RunIn(dir, nobody + Command("write:1+:EIO@.pinlore-journal;write:1:KILL@shared.csv",
                                                           "convert --from csv b.csv --to csv shared.csv"));
    EXPECT_EQ(unrecorded.code, 1);
    EXPECT_EQ(unrecorded.err, "pinhost: shared.csv: cannot open (Input/output error)\n");
    EXPECT_EQ(Slurp(dir / "shared.csv"), old);
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
    EXPECT_EQ(Leftovers(), std::vector<std::string>());
    // Killed with the whole new content written over it, longer than the old, before and after it is flushed: the
    // old bytes come back exactly, nothing of the new after them.
    WritePoints("b.csv", "b", 80);
    for (const char* rule : {"truncate:1:KILL@shared.csv", "fsync:1:KILL@shared.csv"}) {
        SCOPED_TRACE(rule);
        ASSERT_TRUE(Killed(RunIn(dir, nobody + Command(rule, "convert --from csv b.csv --to csv shared.csv"))));
        ASSERT_NE(Slurp(dir / "shared.csv"), old);
        const Outcome r = RunIn(dir, nobody + Command("", "convert --from csv shared.csv --to json o.json"));
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(Slurp(dir / "shared.csv"), old);
        EXPECT_TRUE(fs::is_empty(dir / "tmp"));
        EXPECT_EQ(Leftovers(), std::vector<std::string>());
    }
    // Killed once the file was whole and on record (flushing the line with its fingerprint), then edited by its
    // owner: the edit is the owner's, and stays.
    ASSERT_TRUE(Killed(RunIn(dir, nobody + Command("fsync:4:KILL@.pinlore-journal",
                                                   "convert --from csv b.csv --to csv shared.csv"))));
    std::ofstream(dir / "shared.csv", std::ios::app) << "edited,,,\r\n";  // a whole row: a cut one is refused
    const std::string edited = Slurp(dir / "shared.csv");
    ASSERT_NE(edited, old);
    const Outcome r = RunIn(dir, nobody + Command("", "convert --from csv shared.csv --to json o.json"));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Slurp(dir / "shared.csv"), edited);
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
    EXPECT_EQ(Leftovers(), std::vector<std::string>());
}

// SIGTERM while the files are put in place: every file old, exit 143, nothing left.
TEST_F(PinhostJournal, ASignalWhileFilesArePutInPlaceUndoesTheSave) {
    WritePoints("a.csv", "a", 100);
    WritePoints("b.csv", "b", 100);
    ASSERT_EQ(Pinhost("", "export Hazel a.csv h.dat").code, 0);
    for (const char* rule : {"rename:3:TERM@DETAIL/", "rename:1:TERM@h.dat"}) {
        SCOPED_TRACE(rule);
        const Outcome r = Pinhost(rule, "export Hazel b.csv h.dat");
        EXPECT_EQ(r.code, 143) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(Leftovers(), std::vector<std::string>());
        EXPECT_EQ(VersionOf(Pinhost("", "import Hazel h.dat --csv").out, 100), "a");
    }
}

// A record that cannot be acted on (its folder may not be changed, or the storage fails part-way through) stops the
// next command, read or write, with one line naming the folder; once it can be, the save is undone from where the
// last try stopped.
TEST_F(PinhostJournal, AnInterruptedSaveThatCannotBeUndoneIsRefused) {
    WritePoints("a.csv", "a", 20);
    WritePoints("b.csv", "b", 20);
    std::ofstream(dir / "h.csv") << "Name\r\nx\r\n";
    struct Case {
        const char* rules;
        const char* reason;
        std::vector<const char*> commands;
    } const cases[] = {
        {"rename:1+:EACCES;unlink:1+:EACCES", "Permission denied",
         {"import Hazel h.dat --csv", "export Hazel b.csv h.dat", "convert --from csv h.csv --to csv o.csv"}},
        {"unlink:10:EIO", "Input/output error", {"import Hazel h.dat --csv"}},
        {"rename:3:EIO", "Input/output error", {"import Hazel h.dat --csv"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rules);
        ASSERT_EQ(Pinhost("", "export Hazel a.csv h.dat").code, 0);
        ASSERT_TRUE(Killed(Pinhost("rename:8:KILL@DETAIL/", "export Hazel b.csv h.dat")));
        for (const char* args : c.commands) {
            SCOPED_TRACE(args);
            const Outcome r = Pinhost(c.rules, args);
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.err, "pinhost: " + fs::canonical(dir).string() +
                                 ": an interrupted save must be undone here first, and cannot be (" + c.reason + ")\n");
            EXPECT_EQ(r.out, "");
            EXPECT_TRUE(fs::exists(RecordIn(dir)) && RecordIn(dir) != dir / ".pinlore-journal");
        }
        const Outcome r = Pinhost("", "import Hazel h.dat --csv");
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(VersionOf(r.out, 20), "a");
        EXPECT_EQ(Leftovers(), std::vector<std::string>());
    }
}

// The record names files by bytes that would break its lines (a line break, a tab, a backslash) all the same.
TEST_F(PinhostJournal, ANameWithALineBreakIsUndoneToo) {
    WritePoints("a.csv", "a", 3);
    WritePoints("b.csv", "b", 3);
    const std::string named = "n=$(printf 'odd\\n\\tname\\\\.csv'); ";
    const fs::path file = dir / "odd\n\tname\\.csv";
    ASSERT_EQ(RunIn(dir, named + Command("", "convert --from csv a.csv --to csv \"$n\"")).code, 0);
    const std::string old = Slurp(file);
    ASSERT_NE(old.find("a memo"), std::string::npos);
    // Killed with the new file in place, before the record is marked committed: the file's write-back started and
    // waited for, the record flushed, the folder flushed, the rename, and the folder's second flush.
    ASSERT_TRUE(Killed(RunIn(dir, named + Command("fsync:5:KILL", "convert --from csv b.csv --to csv \"$n\""))));
    ASSERT_NE(Slurp(file).find("b memo"), std::string::npos);
    // The read itself puts the old version back before it reads.
    const Outcome r = RunIn(dir, named + Command("", "convert --from csv \"$n\" --to json check.json"));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Slurp(file), old);
    EXPECT_NE(Slurp(dir / "check.json").find("a memo"), std::string::npos);
    EXPECT_EQ(Leftovers(), std::vector<std::string>());
}

namespace {

// The fault rule that holds an export from a.csv to b.csv at one of its steps, start to end.
struct HeldStep {
    const char* name;
    const char* rule;
};
const HeldStep kHeldSteps[] = {
    {"WritingTheFirstMemo", "write:1:HOLD@DETAIL/.pinlore-"},
    {"PlacingTheFirstMemo", "rename:1:HOLD@DETAIL/"},
    {"PlacingHalfTheMemos", "rename:50:HOLD@DETAIL/"},
    {"PlacingTheMainFile", "rename:1:HOLD@h.dat"},
    {"DroppingTheFirstOldVersion", "unlink:1:HOLD@.pinlore-"},
};

void PrintTo(const HeldStep& step, std::ostream* out) { *out << step.rule; }

struct PinhostJournalHeld : PinhostJournal, ::testing::WithParamInterface<HeldStep> {};

}  // namespace

// An export held at any step, from its first memo to dropping the old versions: an import started meanwhile waits for
// the folder, and once the export ends reads the new version whole.
TEST_P(PinhostJournalHeld, AnImportDuringAnExportWaitsAndReadsTheNewVersion) {
    const int memos = 100;
    WritePoints("a.csv", "a", memos);
    WritePoints("b.csv", "b", memos);
    ASSERT_EQ(Pinhost("", "export Hazel a.csv h.dat").code, 0);
    const pid_t exporter = StartIn(dir, Held(GetParam().rule, "export Hazel b.csv h.dat"), "export.log");
    ASSERT_TRUE(ComesToHold(exporter)) << Slurp(dir / "export.log");
    const pid_t importer = StartIn(dir, "env " + Command("", "import Hazel h.dat --csv"), "import.csv");
    EXPECT_TRUE(ComesToWaitForALock(importer))
        << "the import " << (Ended(importer) ? "ended" : "never waited") << " while the export stood";
    std::ofstream(dir / "go") << "";
    EXPECT_EQ(WaitFor(exporter), 0) << Slurp(dir / "export.log");
    EXPECT_EQ(WaitFor(importer), 0);
    EXPECT_EQ(VersionOf(Slurp(dir / "import.csv"), memos), "b");
    EXPECT_EQ(Leftovers(), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(EachStep, PinhostJournalHeld, ::testing::ValuesIn(kHeldSteps),
                         [](const ::testing::TestParamInfo<HeldStep>& info) { return std::string(info.param.name); });

// An import held in the middle of reading the memos: an export started meanwhile waits for it, the import reads the
// old version whole, and the export then writes the new one.
TEST_F(PinhostJournal, AnExportDuringAnImportWaitsForIt) {
    const int memos = 100;
    WritePoints("a.csv", "a", memos);
    WritePoints("b.csv", "b", memos);
    ASSERT_EQ(Pinhost("", "export Hazel a.csv h.dat").code, 0);
    const pid_t importer = StartIn(dir, Held("read:1:HOLD@DETAIL/50.TXT", "import Hazel h.dat --csv"), "import.csv");
    ASSERT_TRUE(ComesToHold(importer)) << Slurp(dir / "import.csv");
    const pid_t exporter = StartIn(dir, "env " + Command("", "export Hazel b.csv h.dat"), "export.log");
    EXPECT_TRUE(ComesToWaitForALock(exporter))
        << "the export " << (Ended(exporter) ? "ended" : "never waited") << " while the import stood";
    std::ofstream(dir / "go") << "";
    EXPECT_EQ(WaitFor(importer), 0);
    EXPECT_EQ(WaitFor(exporter), 0) << Slurp(dir / "export.log");
    EXPECT_EQ(VersionOf(Slurp(dir / "import.csv"), memos), "a");
    EXPECT_EQ(VersionOf(Pinhost("", "import Hazel h.dat --csv").out, memos), "b");
    EXPECT_EQ(Leftovers(), std::vector<std::string>());
}

namespace {

// What the user does after a save into the folder was killed, before the next command there.
struct AfterCrash {
    const char* name;
    const char* killedBy;   // the fault rule that kills the export of b.csv (after one of a.csv unless firstExport)
    bool firstExport;
    const char* change;     // a shell line run in the folder
    const char* next;       // the next command
    const char* mine;       // the file the user changed, or "" for every file (the rest may be put back)
};
const AfterCrash kAfterCrash[] = {
    // Another export copied over every file in place, as cp -a does: the same inodes, the user's bytes.
    {"CopiedOverInPlace", "rename:50:KILL@DETAIL/", false, "cp -a c/h.dat c/h . && rm -r c", "import Hazel h.dat --csv",
     ""},
    // Every memo edited in place, those the save had put in place and those it had not.
    {"EditedInPlace", "rename:50:KILL@DETAIL/", false, "for f in h/DETAIL/*; do echo edited >>\"$f\"; done && rm -r c",
     "import Hazel h.dat --csv", ""},
    {"DeletedThenASave", "rename:50:KILL@DETAIL/", false, "rm h.dat && rm -r c", "export Alder a.csv other.xml",
     "h.dat"},
    {"FirstExportReplaced", "rename:5:KILL@DETAIL/", true, "cp c/h.dat h.dat && rm -r c", "import Hazel h.dat --csv",
     "h.dat"},
};

void PrintTo(const AfterCrash& c, std::ostream* out) { *out << c.name; }

struct PinhostJournalAfterCrash : PinhostJournal, ::testing::WithParamInterface<AfterCrash> {
    // The user's files: every name under dir but the save's hidden ones and the runs' own output, with its bytes.
    std::map<std::string, std::string> UserFiles() const {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            const std::string rel = e.path().lexically_relative(dir).string();
            if (e.path().filename().string().rfind(".pinlore-", 0) == 0 || rel == "out.txt" || rel == "err.txt" ||
                rel == "other.xml")
                continue;
            files[rel] = e.is_directory() ? "/" : Slurp(e.path());
        }
        return files;
    }
};

}  // namespace

// A change the user made after a crash (files copied over in place, edited, deleted, a first export's file replaced)
// is the user's: the next command keeps the user's bytes, brings nothing back, and leaves nothing of the save.
TEST_P(PinhostJournalAfterCrash, KeepsTheUsersChange) {
    const AfterCrash& c = GetParam();
    const int memos = 100;
    WritePoints("a.csv", "a", memos);
    WritePoints("b.csv", "b", memos);
    WritePoints("c.csv", "c", memos);
    fs::create_directory(dir / "c");
    ASSERT_EQ(PinhostIn(dir / "c", "", "export Hazel ../c.csv h.dat").code, 0);
    if (!c.firstExport) {
        ASSERT_EQ(Pinhost("", "export Hazel a.csv h.dat").code, 0);
    }
    ASSERT_TRUE(Killed(Pinhost(c.killedBy, "export Hazel b.csv h.dat")));
    ASSERT_FALSE(Leftovers().empty());
    ASSERT_EQ(RunIn(dir, c.change).code, 0);
    const auto mine = UserFiles();
    const Outcome r = Pinhost("", c.next);
    EXPECT_EQ(r.code, 0) << r.err;
    if (*c.mine) {
        const auto it = mine.find(c.mine);
        EXPECT_EQ(fs::exists(dir / c.mine), it != mine.end());
        if (it != mine.end()) {
            EXPECT_EQ(Slurp(dir / c.mine), it->second);
        }
    } else {
        EXPECT_EQ(UserFiles(), mine);
    }
    EXPECT_EQ(Leftovers(), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(EachChange, PinhostJournalAfterCrash, ::testing::ValuesIn(kAfterCrash),
                         [](const ::testing::TestParamInfo<AfterCrash>& info) { return std::string(info.param.name); });

namespace {

// A record that is not one the user's own save wrote, made in place of a killed save's.
struct RecordKind {
    const char* name;
    const char* make;  // a shell line run in the folder, where the killed save's record is
    bool root;         // needs root
    const char* why;   // what the warning says of it
};
// In a shell line, $r is the name of the killed save's record.
const RecordKind kRecordKinds[] = {
    {"Pipe", "rm $r && mkfifo $r", false, "a pipe, not a record"},
    {"Folder", "rm $r && mkdir $r", false, "a folder, not a record"},
    {"LinkToAPipe", "rm $r && mkfifo pipe && ln -s pipe $r", false, "a link, not a record"},
    {"Anothers", "chown 65534:65534 $r", true, "the record of an interrupted save of nobody's"},
    {"BadCheck", "sed -i '3s/.$/x/' $r", false, "its line 3 fails its check"},
    {"TooLarge", "truncate -s 70M $r", false, "it is larger than any save writes"},
    {"TwoLinks", "ln $r second-link", false, "it has 2 links"},
};

void PrintTo(const RecordKind& k, std::ostream* out) { *out << k.name; }

struct PinhostJournalRecordKind : PinhostJournal, ::testing::WithParamInterface<std::tuple<RecordKind, bool>> {};

std::string Describe(const fs::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return "missing";
    return std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + " " + std::to_string(st.st_ino) + " " +
           std::to_string(st.st_size) + (S_ISREG(st.st_mode) && st.st_size < 1000000 ? " " + Slurp(p) : "");
}

}  // namespace

// A record that is no regular file, not the user's, has more than one link, is larger than any save writes or fails
// its check is never opened or never acted on, and never removed: an import and an export go on at once, with one
// warning line naming the folder (and the owner), and the killed save's files stay as they were.
TEST_P(PinhostJournalRecordKind, IsLeftAsItIsAndTheCommandGoesOn) {
    const RecordKind& k = std::get<0>(GetParam());
    const bool save = std::get<1>(GetParam());
    if (k.root && ::geteuid() != 0) GTEST_SKIP() << "needs root to give the record to another user";
    WritePoints("a.csv", "a", 10);
    WritePoints("b.csv", "b", 10);
    ASSERT_EQ(Pinhost("", "export Hazel a.csv h.dat").code, 0);
    ASSERT_TRUE(Killed(Pinhost("rename:3:KILL@DETAIL/", "export Hazel b.csv h.dat")));
    const fs::path name = RecordIn(dir);
    ASSERT_EQ(RunIn(dir, "r=" + name.filename().string() + " && " + k.make).code, 0);
    const std::string record = Describe(name);
    const auto left = Leftovers();
    // A record opened as a pipe's reader, or a wait for anything, would stand still: only a hang outlasts the guard.
    const Outcome r = RunIn(dir, "timeout -s KILL " + std::to_string(kHangSeconds) + " " +
                                     Command("", save ? "export Alder b.csv other.xml" : "import Hazel h.dat --csv"));
    ASSERT_FALSE(Killed(r)) << "still running after " << kHangSeconds << " s";
    EXPECT_EQ(r.code, 0) << r.err;
    // One line, the warning: nothing waited for (a wait of a second or more is told).
    const std::string head = "pinhost: " + fs::canonical(dir).string() + ": " + name.filename().string() +
                             " there is not acted on: ";
    EXPECT_EQ(r.err.compare(0, head.size(), head), 0) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(head + k.why), std::string::npos) << r.err;
    EXPECT_EQ(Describe(name), record);
    EXPECT_EQ(Leftovers(), left);
    if (save) {
        EXPECT_TRUE(fs::exists(dir / "other.xml"));
    }
}

INSTANTIATE_TEST_SUITE_P(EachKind, PinhostJournalRecordKind,
                         ::testing::Combine(::testing::ValuesIn(kRecordKinds), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<RecordKind, bool>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_Export" : "_Import");
                         });
