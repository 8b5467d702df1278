// The record a save keeps in its folder, as the next command finds it: a save cut short is undone (or, past its
// commit mark, finished), every leftover goes, and readers wait for a save that is putting files in place.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>

#include "lock_waits.h"
#include "platform/folder_lock.h"
#include "platform/files.h"
#include "platform/write_set.h"
#include "save_journal.h"

namespace fs = std::filesystem;

namespace {

class SaveJournalTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/p2journal.XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root = tmpl;
        dir = root + "/folder";
        fs::create_directory(dir);
    }
    void TearDown() override { fs::remove_all(root); }

    static std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void Put(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Ino(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        return std::to_string(st.st_ino);
    }
    // The bytes this process has read so far, all its threads, as the kernel counts them; -1 when it does not say.
    static long long BytesRead() {
        std::ifstream in("/proc/self/io");
        for (std::string word; in >> word;) {
            long long n = -1;
            if (word == "rchar:" && in >> n) return n;
        }
        return -1;
    }
    // Every name under the folder with its content ("/" for a folder).
    std::map<std::string, std::string> Tree() const {
        std::map<std::string, std::string> tree;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            tree[e.path().lexically_relative(dir).string()] = e.is_directory() ? "/" : Slurp(e.path().string());
        return tree;
    }

    std::string root, dir;
};

// A record as a save of id writes it: its id line first, then each line with its check.
class Record {
public:
    explicit Record(std::string id) : id_(std::move(id)) { Line("I\t" + id_); }
    Record& Line(const std::string& text) {
        text_ += platform::detail::JournalLine(id_, ++lines_, text);
        return *this;
    }
    const std::string& Text() const { return text_; }

private:
    std::string id_, text_;
    unsigned long long lines_ = 0;
};

std::string PrintOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return platform::detail::Fingerprint(st);
}

// A save cut short while putting its files in place, as its record and its files show it: a.txt replaced (old
// version kept), b.txt not yet (its temporary and kept link still there), n.txt and an odd name new and placed,
// x.txt removed (renamed to its kept name), p.txt written in place (its old content in a backup outside the
// folder, its new content staged there), a new folder with a temporary in it, a temporary another save made under a
// name this one tried, and m.txt made by another after a name this save meant for a new file. With userChange, the
// user then chmods u.txt, a new file the save put in place: only its mode tells.
Record CutShortSave(const std::string& root, const std::string& dir, bool userChange) {
    auto put = [](const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; };
    const std::string odd = "we\nird\tname\\.txt";
    put(dir + "/a.txt", "new a");
    put(dir + "/.pinlore-testaaaa.old", "old a");
    put(dir + "/b.txt", "old b");
    ::link((dir + "/b.txt").c_str(), (dir + "/.pinlore-testbbbb.old").c_str());
    put(dir + "/.pinlore-testbbbb.tmp", "new b");
    put(dir + "/n.txt", "new n");
    put(dir + "/m.txt", "made after, by another");
    put(dir + "/" + odd, "new odd");
    put(dir + "/.pinlore-testxxxx.old", "old x");
    put(dir + "/p.txt", "new p, longer than the old");
    put(root + "/pinlore-testpppp.tmp", "old p");
    put(root + "/pinlore-testqqqq.tmp", "new p, longer than the old");
    fs::create_directory(dir + "/sub");
    put(dir + "/sub/.pinlore-testssss.tmp", "new s");
    fs::create_directory(dir + "/other");
    put(dir + "/other/.pinlore-testkkkk.tmp", "another save's");
    Record r("test");
    r.Line("T\t.pinlore-testaaaa.tmp").Line("T\t.pinlore-testbbbb.tmp").Line("T\tother/.pinlore-testkkkk.tmp");
    r.Line("K\tother/.pinlore-testkkkk.tmp").Line("T\t" + root + "/pinlore-testpppp.tmp");
    r.Line("T\t" + root + "/pinlore-testqqqq.tmp");
    r.Line("B\tp.txt\t" + root + "/pinlore-testpppp.tmp\t" + PrintOf(root + "/pinlore-testpppp.tmp") + "\t" +
           PrintOf(dir + "/p.txt"));
    r.Line("D\tsub").Line("T\tsub/.pinlore-testssss.tmp").Line("T\t.pinlore-testaaaa.old").Line("T\t.pinlore-testbbbb.old");
    r.Line("R\ta.txt\t.pinlore-testaaaa.old\t" + PrintOf(dir + "/a.txt") + "\t" + PrintOf(dir + "/.pinlore-testaaaa.old"));
    r.Line("R\tb.txt\t.pinlore-testbbbb.old\t" + PrintOf(dir + "/.pinlore-testbbbb.tmp") + "\t" +
           PrintOf(dir + "/.pinlore-testbbbb.old"));
    r.Line("N\tn.txt\t" + PrintOf(dir + "/n.txt")).Line("N\tm.txt\t" + PrintOf(dir + "/a.txt"));
    r.Line("N\twe\\x0aird\\x09name\\x5c.txt\t" + PrintOf(dir + "/" + odd));
    r.Line("X\tx.txt\t.pinlore-testxxxx.old\t" + PrintOf(dir + "/.pinlore-testxxxx.old"));
    put(dir + "/u.txt", "new u");
    // u.txt's F line lost to a power cut: its print from before the step alone tells a chmod since.
    r.Line("N\tu.txt\t" + PrintOf(dir + "/u.txt")).Line("P");
    r.Line("W\tp.txt\t" + root + "/pinlore-testqqqq.tmp\t" + PrintOf(dir + "/p.txt"));
    r.Line("F\tp.txt\t" + PrintOf(dir + "/p.txt"));
    if (userChange) {
        ::usleep(10000);
        ::chmod((dir + "/u.txt").c_str(), 0600);
    }
    return r;
}

}  // namespace

TEST_F(SaveJournalTest, ASaveCutShortIsUndoneOrFinishedByTheNextCommand) {
    using Files = std::map<std::string, std::string>;
    const Files old{{"a.txt", "old a"}, {"b.txt", "old b"}, {"m.txt", "made after, by another"}, {"other", "/"}, {"other/.pinlore-testkkkk.tmp", "another save's"},
                   {"p.txt", "old p"}, {"x.txt", "old x"}};
    const Files committed{{"other", "/"},
                         {"other/.pinlore-testkkkk.tmp", "another save's"},
                         {"a.txt", "new a"},
                         {"b.txt", "old b"},  // never placed: a committed record names no such file
                         {"m.txt", "made after, by another"},
                         {"n.txt", "new n"},
                         {"p.txt", "new p, longer than the old"},
                         {"sub", "/"},
                         {"u.txt", "new u"},
                         {"we\nird\tname\\.txt", "new odd"}};
    // A change on the new side (u.txt) and files not yet placed (b.txt): neither version can be had whole, and every
    // file stays as the crash left it; only the save's spare copies go.
    const Files mixed = committed;
    struct Case {
        const char* end;  // what follows the record's plan
        const char* how;  // the next command: a read or a save
        bool userChange;
        const Files* want;
    } const cases[] = {
        {"", "read", false, &old},
        {"", "save", false, &old},
        {"C", "read", false, &old},  // the commit mark torn: never written
        {"C\n", "read", false, &committed},
        {"C\n", "save", false, &committed},
        {"", "read", true, &mixed},
        {"", "save", true, &mixed},
        {"C\n", "read", true, &committed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + " after \"" + c.end + "\"" + (c.userChange ? ", u.txt chmodded" : ""));
        fs::remove_all(dir);
        fs::create_directory(dir);
        Record saved = CutShortSave(root, dir, c.userChange);
        if (std::string(c.end) == "C\n") saved.Line("C");
        const std::string record = saved.Text() + (std::string(c.end) == "C" ? "C" : "");
        Put(dir + "/.pinlore-journal-test", record);
        if (std::string(c.how) == "read") {
            const platform::FolderReadLock lock(dir + "/a.txt");
            EXPECT_EQ(lock.Refusal(), "");
        } else {
            platform::WriteSet set(dir + "/a.txt");
            EXPECT_EQ(set.Refusal(), "");
        }
        EXPECT_EQ(Tree(), *c.want);
        EXPECT_FALSE(fs::exists(root + "/pinlore-testpppp.tmp"));
        EXPECT_FALSE(fs::exists(root + "/pinlore-testqqqq.tmp"));
        if (c.userChange && *c.end == '\0') {
            EXPECT_EQ(fs::status(dir + "/u.txt").permissions() & fs::perms::all, fs::perms(0600));
        }
        // Each step may be done again: the record found once more changes nothing.
        const Files after = Tree();
        Put(dir + "/.pinlore-journal-test", record);
        { const platform::FolderReadLock again(dir + "/a.txt"); }
        EXPECT_EQ(Tree(), after);
    }
}

// Hidden files of ours that no record names are an earlier interrupted save's, unless a save locking a folder above
// may own them: the next save in the folder removes them, and only them.
TEST_F(SaveJournalTest, TheNextSaveRemovesLeftoversNoRecordNames) {
    fs::create_directory(dir + "/DETAIL");
    for (const char* name : {"/.pinlore-12345678.tmp", "/.pinlore-abcdefgh.old", "/.pinlore-other", "/keep.txt",
                             "/DETAIL/.pinlore-12345678.tmp", "/DETAIL/.pinlore-abcdefgh.old"})
        Put(dir + name, "left");
    fs::create_directory(dir + "/.pinlore-87654321.tmp");  // not a file of ours
    Put(dir + "/.pinlore-journal-1234", "");  // a save above, live or cut short, which owns what it made below
    {
        platform::WriteSet set(dir + "/DETAIL/x.txt");
        set.Abort();
    }
    EXPECT_TRUE(fs::exists(dir + "/DETAIL/.pinlore-12345678.tmp"));
    {
        const platform::FolderReadLock read(dir + "/keep.txt");  // undoes that save, yet a read removes nothing else
    }
    EXPECT_FALSE(fs::exists(dir + "/.pinlore-journal-1234"));
    EXPECT_TRUE(fs::exists(dir + "/.pinlore-12345678.tmp"));
    {
        platform::WriteSet set(dir + "/keep.txt");
        set.Abort();
    }
    {
        platform::WriteSet set(dir + "/DETAIL/x.txt");
        set.Abort();
    }
    EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{".pinlore-87654321.tmp", "/"},
                                                          {".pinlore-other", "left"},
                                                          {"DETAIL", "/"},
                                                          {"keep.txt", "left"}}));
}

// A reader waits while a save holds the folder, a save while a reader does; what is no file in a folder (a pipe)
// is read without a lock.
TEST_F(SaveJournalTest, AReaderWaitsForTheSaveInItsFolder) {
    Put(dir + "/a.txt", "old");
    ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0600), 0);
    std::atomic<bool> read{false};
    std::string seen;
    std::thread reader;
    {
        platform::WriteSet set(dir + "/a.txt");
        std::FILE* f = platform::FOpen((dir + "/a.txt").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("new", f);
        std::fclose(f);
        { const platform::FolderReadLock pipe(dir + "/pipe"); }  // would wait for ever if it took the lock
        reader = std::thread([&] {
            const platform::FolderReadLock lock(dir + "/a.txt");
            seen = Slurp(dir + "/a.txt");
            read = true;
        });
        ASSERT_TRUE(ComesToWaitOrDone(::getpid(), [&] { return read.load(); }));
        EXPECT_FALSE(read);
        ASSERT_TRUE(set.Commit(nullptr));
    }
    reader.join();
    EXPECT_EQ(seen, "new");

    // And a save waits while a reader holds the folder.
    std::atomic<bool> saved{false};
    std::thread saver;
    {
        const platform::FolderReadLock lock(dir + "/a.txt");
        saver = std::thread([&] {
            platform::WriteSet set(dir + "/a.txt");
            saved = true;
        });
        ASSERT_TRUE(ComesToWaitOrDone(::getpid(), [&] { return saved.load(); }));
        EXPECT_FALSE(saved);
    }
    saver.join();
    EXPECT_TRUE(saved);
}

namespace {

// A line planted in a folder's record, as a hand-made or another user's record would have it. In a line, ROOT is the
// case's folder, {FP:name} the fingerprint of ROOT/name, and the record's id is "test".
struct PlantedLine {
    const char* name;
    const char* line;
    bool ownToo;  // whether it is planted in the user's own record too, not only in another user's
};
const PlantedLine kPlantedLines[] = {
    {"DotDotTemporary", "T\t../victim/a.txt", true},
    {"AbsoluteTemporary", "T\tROOT/victim/b.txt", true},
    {"TemporaryThroughALink", "T\tlnk/c.txt", true},
    {"OwnNameThroughALink", "T\tlnk/.pinlore-testcccc.tmp", true},
    {"PlainFileAsTemporary", "T\treport.txt", true},
    {"DotDotReplaced", "R\t../victim/d.txt\t.pinlore-testdddd.old\t{FP:victim/d.txt}\t{FP:nb/.pinlore-testdddd.old}", true},
    {"ReplacedThroughALink", "R\tlnk/d.txt\tlnk/.pinlore-testeeee.old\t{FP:victim/d.txt}\t{FP:victim/.pinlore-testeeee.old}", true},
    {"PlainFileAsKept", "R\t../victim/d.txt\tevil\t{FP:victim/d.txt}\t{FP:nb/evil}", true},
    {"DotDotNew", "N\t../victim/e.txt\t{FP:victim/e.txt}", true},
    {"NewThroughALink", "N\tlnk/e.txt\t{FP:victim/e.txt}", true},
    {"DotDotInPlace", "B\t../victim/f.txt\tROOT/nb/pinlore-testffff.tmp\t{FP:nb/pinlore-testffff.tmp}\t{FP:victim/f.txt}", true},
    {"InPlaceThroughALinkAtTheTarget", "B\trootlink\tROOT/nb/pinlore-testffff.tmp\t{FP:nb/pinlore-testffff.tmp}\t{FP:victim/cfg.txt}", true},
    {"InPlaceWithABackupNotOfTheSave", "B\treport.txt\tROOT/nb/evil\t{FP:nb/evil}\t{FP:nb/report.txt}", true},
    {"DotDotRemoved", "X\t../victim/gone.txt\t.pinlore-testgggg.old\t{FP:nb/.pinlore-testgggg.old}", true},
    {"DotDotFolder", "D\t../victim/empty", true},
    {"FolderThroughALink", "D\tlnk/empty", true},
    {"DotComponent", "N\t./report.txt\t{FP:nb/report.txt}", true},
    {"EmptyComponent", "N\tsub//r.txt\t{FP:nb/sub/r.txt}", true},
    // Well-formed lines a save of the user's could have written: only another's record must leave them undone.
    {"AnothersNewFile", "N\treport.txt\t{FP:nb/report.txt}", false},
    {"AnothersTemporary", "T\t.pinlore-testrrrr.tmp", false},
    {"AnothersReplaced", "R\treport.txt\t.pinlore-testdddd.old\t{FP:nb/report.txt}\t{FP:nb/.pinlore-testdddd.old}", false},
    {"AnothersFolder", "D\tsub/made", false},
};

struct PlantedCase {
    size_t line;
    bool anothers;  // planted by another user in a shared sticky folder, else in the user's own record
    bool save;      // the next command saves into the folder, else reads from it
};

std::vector<PlantedCase> PlantedCases() {
    std::vector<PlantedCase> cases;
    for (size_t i = 0; i < std::size(kPlantedLines); ++i)
        for (const bool anothers : {false, true})
            for (const bool save : {false, true})
                if (anothers || kPlantedLines[i].ownToo) cases.push_back({i, anothers, save});
    return cases;
}

std::string PlantedName(const ::testing::TestParamInfo<PlantedCase>& info) {
    return std::string(kPlantedLines[info.param.line].name) + (info.param.anothers ? "_Anothers" : "_Own") +
           (info.param.save ? "_Save" : "_Read");
}

constexpr uid_t kNobody = 65534;

struct PlantedRecord : SaveJournalTest, ::testing::WithParamInterface<PlantedCase> {
    // Everything under root but the record and the command's own output: type, owner, inode and content.
    std::map<std::string, std::string> Everything(bool withLeftovers) const {
        std::map<std::string, std::string> all;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            const std::string rel = e.path().lexically_relative(root).string();
            if (rel == "nb/.pinlore-journal" || rel == "nb/out.txt") continue;
            // The save's own spare copies, which the user's own record may name.
            if (!withLeftovers && (rel.rfind("nb/.pinlore-", 0) == 0 || rel.rfind("nb/pinlore-", 0) == 0)) continue;
            struct stat st {};
            ::lstat(e.path().c_str(), &st);
            all[rel] = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + " " + std::to_string(st.st_ino) +
                       " " + (S_ISREG(st.st_mode) ? Slurp(e.path().string()) : std::string());
        }
        return all;
    }
};

// What a planted record names outside the save (above its folder, through a link, not one of the save's own names,
// or a record of another user's) is never touched, by a read or a save; the command goes on.
TEST_P(PlantedRecord, LeavesEveryFileOutsideTheSaveAlone) {
    const PlantedCase& c = GetParam();
    if (c.anothers && ::geteuid() != 0) GTEST_SKIP() << "needs root to plant as another user";
    const std::string nb = root + "/nb", victim = root + "/victim";
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    fs::create_directory(nb);
    fs::create_directories(victim + "/empty");
    fs::create_directories(nb + "/sub/made");
    if (c.anothers) fs::permissions(nb, fs::perms::all | fs::perms::sticky_bit);
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt", "cfg.txt", ".pinlore-testcccc.tmp",
                             ".pinlore-testeeee.old"})
        Put(victim + "/" + name, std::string("the victim's ") + name + " with some length to it");
    for (const char* name : {"x.csv", "report.txt", "sub/r.txt", ".pinlore-testrrrr.tmp"})
        Put(nb + "/" + name, std::string("the user's ") + name);
    fs::create_directory_symlink("../victim", nb + "/lnk");
    fs::create_symlink("../victim/cfg.txt", nb + "/rootlink");
    // The planter's own files: a kept version, a backup, a file of its own.
    const auto plant = [&] {
        for (const char* name : {".pinlore-testdddd.old", ".pinlore-testgggg.old", "pinlore-testffff.tmp", "evil"})
            Put(nb + "/" + name, "the planter's bytes");
        std::string line = kPlantedLines[c.line].line;
        for (size_t at; (at = line.find("ROOT")) != std::string::npos;) line.replace(at, 4, root);
        for (size_t at; (at = line.find("{FP:")) != std::string::npos;) {
            const size_t end = line.find('}', at);
            line.replace(at, end + 1 - at, PrintOf(root + "/" + line.substr(at + 4, end - at - 4)));
        }
        Put(nb + "/.pinlore-journal", Record("test").Line(line).Line("P").Text());
    };
    if (c.anothers) {
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setresgid(kNobody, kNobody, kNobody) != 0 || ::setresuid(kNobody, kNobody, kNobody) != 0) ::_exit(2);
            plant();
            ::_exit(::testing::Test::HasFailure() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "planting as nobody failed";
    } else {
        plant();
    }
    const std::string record = Slurp(nb + "/.pinlore-journal");
    const auto before = Everything(c.anothers);
    if (c.save) {
        platform::WriteSet set(nb + "/out.txt");
        EXPECT_EQ(set.Refusal(), "");
        std::FILE* f = platform::FOpen((nb + "/out.txt").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("written", f);
        ASSERT_EQ(std::fclose(f), 0);
        std::string error;
        EXPECT_TRUE(set.Commit(&error)) << error;
        EXPECT_EQ(Slurp(nb + "/out.txt"), "written");
    } else {
        const platform::FolderReadLock lock(nb + "/x.csv");
        EXPECT_EQ(lock.Refusal(), "");
    }
    EXPECT_EQ(Everything(c.anothers), before);
    // Another's record stays as it was; the user's own, once acted on, goes.
    if (c.anothers) EXPECT_EQ(Slurp(nb + "/.pinlore-journal"), record);
    else EXPECT_FALSE(fs::exists(nb + "/.pinlore-journal"));
}

INSTANTIATE_TEST_SUITE_P(EachLine, PlantedRecord, ::testing::ValuesIn(PlantedCases()), PlantedName);

}  // namespace

// The user's own record names files it may act on only by their own names: never through a link inside the folder
// (inlnk -> sub), never a link to another file of the folder as the file itself (nlink -> report.txt), and never
// waits on what is no file (the new content staged, found a pipe). Run in a child, so that a wait shows as a hang
// the parent ends.
TEST_F(SaveJournalTest, TheRecordActsThroughNoLinkAndWaitsOnNoPipe) {
    fs::create_directory(dir + "/sub");
    Put(dir + "/report.txt", "the user's report");
    Put(dir + "/sub/.pinlore-testcccc.tmp", "the user's, in sub");
    fs::create_directory_symlink("sub", dir + "/inlnk");
    fs::create_symlink("report.txt", dir + "/nlink");
    Put(root + "/pinlore-testffff.tmp", "old report");
    ASSERT_EQ(::mkfifo((root + "/pinlore-testqqqq.tmp").c_str(), 0600), 0);
    Record r("test");
    r.Line("T\tinlnk/.pinlore-testcccc.tmp");
    r.Line("N\tnlink\t" + PrintOf(dir + "/report.txt"));
    r.Line("B\treport.txt\t" + root + "/pinlore-testffff.tmp\t" + PrintOf(root + "/pinlore-testffff.tmp") + "\t" +
           PrintOf(dir + "/report.txt"));
    r.Line("P").Line("W\treport.txt\t" + root + "/pinlore-testqqqq.tmp\t" + PrintOf(dir + "/report.txt"));
    Put(dir + "/.pinlore-journal-test", r.Text());
    const auto before = Tree();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const platform::FolderReadLock lock(dir + "/report.txt");
        ::_exit(lock.Refusal().empty() ? 0 : 1);
    }
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 3000 && ended == 0; ++i, ::usleep(10000)) ended = ::waitpid(child, &status, WNOHANG);
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the recovery waited on the pipe";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    auto want = before;
    want.erase(".pinlore-journal-test");
    EXPECT_EQ(Tree(), want);
    EXPECT_TRUE(fs::is_symlink(dir + "/nlink"));
    EXPECT_EQ(Slurp(dir + "/sub/.pinlore-testcccc.tmp"), "the user's, in sub");
}

// The backup of a file written in place is read only in the one temporary folder the save used (the first its record
// names), reached through no link: one named through a link to that folder, or in another folder, is not the save's,
// and nothing of it is written over the file.
TEST_F(SaveJournalTest, ABackupOutsideTheSavesTemporaryFolderIsNotTheSaves) {
    fs::create_directory(root + "/real");
    fs::create_directory_symlink("real", root + "/blink");
    for (const char* first : {"", "T\tROOT/pinlore-testzzzz.tmp"}) {
        SCOPED_TRACE(*first ? "in another folder" : "through a link");
        Put(dir + "/p.txt", "the user's p");
        Put(root + "/real/pinlore-testgggg.tmp", "not the save's");
        Put(root + "/real/pinlore-testhhhh.tmp", "the user's p");
        const std::string via = root + (*first ? "/real/" : "/blink/");
        Record r("test");
        if (*first) r.Line("T\t" + root + "/pinlore-testzzzz.tmp");
        r.Line("B\tp.txt\t" + via + "pinlore-testgggg.tmp\t" + PrintOf(via + "pinlore-testgggg.tmp") + "\t" +
               PrintOf(dir + "/p.txt"));
        r.Line("P").Line("W\tp.txt\t" + via + "pinlore-testhhhh.tmp\t" + PrintOf(dir + "/p.txt"));
        r.Line("F\tp.txt\t" + PrintOf(dir + "/p.txt"));
        Put(dir + "/.pinlore-journal-test", r.Text());
        { const platform::FolderReadLock lock(dir + "/p.txt"); }
        EXPECT_EQ(Slurp(dir + "/p.txt"), "the user's p");
        EXPECT_FALSE(fs::exists(dir + "/.pinlore-journal-test"));
    }
}

// The user's own record, every line of it whole, yet longer than any save writes: it is not read, let alone acted
// on; it is refused at once from its size, with the warning, and stays.
TEST_F(SaveJournalTest, ARecordLargerThanAnySaveWritesIsNotRead) {
    // Long lines keep the count of checks down: a name deep in memo folders of long names.
    std::string rel;
    for (int i = 0; i < 12; ++i) {
        rel += std::string(250, static_cast<char>('a' + i)) + "/";
        fs::create_directory(dir + "/" + rel);
    }
    rel += ".pinlore-testaaaa.tmp";
    Put(dir + "/" + rel, "a spare copy the record names");
    Put(dir + "/.pinlore-testbbbb.tmp", "another it names");
    Put(dir + "/x.csv", "read");
    {
        std::ofstream out(dir + "/.pinlore-journal", std::ios::binary);
        unsigned long long n = 0;
        off_t size = 0;
        std::string chunk = platform::detail::JournalLine("test", 1, "I\ttest");
        chunk += platform::detail::JournalLine("test", 2, "T\t.pinlore-testbbbb.tmp");
        n = 2;
        while (size + static_cast<off_t>(chunk.size()) <= platform::detail::kJournalLimit) {
            size += static_cast<off_t>(chunk.size());
            out << chunk;
            chunk = platform::detail::JournalLine("test", ++n, "T\t" + rel);
        }
        out << chunk << platform::detail::JournalLine("test", ++n, "P");
    }
    const std::string record = dir + "/.pinlore-journal";
    ASSERT_GT(static_cast<off_t>(fs::file_size(record)), platform::detail::kJournalLimit);
    const auto recordTime = fs::last_write_time(record);
    ::testing::internal::CaptureStderr();
    const long long readBefore = BytesRead();
    {
        const platform::FolderReadLock lock(dir + "/x.csv");
        EXPECT_EQ(lock.Refusal(), "");
    }
    const long long readMeanwhile = BytesRead() - readBefore;
    const std::string warned = ::testing::internal::GetCapturedStderr();
    ASSERT_GE(readBefore, 0);
    EXPECT_LT(readMeanwhile, 1 << 20) << "the record was read";
    EXPECT_NE(warned.find(".pinlore-journal there is not acted on: it is larger than any save writes"),
              std::string::npos)
        << warned;
    EXPECT_TRUE(fs::exists(dir + "/" + rel));
    EXPECT_TRUE(fs::exists(dir + "/.pinlore-testbbbb.tmp"));
    ASSERT_TRUE(fs::exists(record));
    EXPECT_GT(static_cast<off_t>(fs::file_size(record)), platform::detail::kJournalLimit);
    EXPECT_EQ(fs::last_write_time(record), recordTime);
}

// In a shared sticky folder, another user's files under the save's own hidden names (a temporary, a kept old
// version, an in-place backup) are never the save's: recovering its record leaves them as they are, and writes
// nothing of the backup over the file it names; the user's own spare copy goes.
TEST_F(SaveJournalTest, AnothersFileUnderTheSavesOwnNamesIsLeftAlone) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to own files as another user";
    constexpr uid_t kOther = 65534;
    fs::permissions(dir, fs::perms::all | fs::perms::sticky_bit);
    Put(dir + "/x.csv", "read");
    Put(dir + "/p.txt", "the user's p");
    Put(dir + "/.pinlore-testuuuu.tmp", "the user's own spare copy");
    for (const char* name : {".pinlore-testaaaa.tmp", ".pinlore-testbbbb.old", ".pinlore-testcccc.old",
                             "pinlore-testdddd.tmp"}) {
        Put(dir + "/" + name, std::string("another's ") + name);
        ASSERT_EQ(::lchown((dir + "/" + name).c_str(), kOther, kOther), 0);
    }
    Record r("test");
    r.Line("T\t.pinlore-testaaaa.tmp").Line("T\t.pinlore-testbbbb.old").Line("T\t.pinlore-testuuuu.tmp");
    // Removed by renaming it to its kept name: a gone file whose kept version is not what the save left.
    r.Line("X\tgone.txt\t.pinlore-testcccc.old\t" + PrintOf(dir + "/x.csv"));
    r.Line("B\tp.txt\tpinlore-testdddd.tmp\t" + PrintOf(dir + "/pinlore-testdddd.tmp") + "\t" + PrintOf(dir + "/p.txt"));
    Put(dir + "/.pinlore-journal", r.Line("P").Text());
    auto want = Tree();
    want.erase(".pinlore-journal");
    want.erase(".pinlore-testuuuu.tmp");
    {
        const platform::FolderReadLock lock(dir + "/x.csv");
        EXPECT_EQ(lock.Refusal(), "");
    }
    EXPECT_EQ(Tree(), want);
    for (const char* name : {".pinlore-testaaaa.tmp", ".pinlore-testbbbb.old", ".pinlore-testcccc.old",
                             "pinlore-testdddd.tmp"}) {
        struct stat st {};
        EXPECT_EQ(::lstat((dir + "/" + name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_uid, kOther) << name;
    }
}
