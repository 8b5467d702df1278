#include "device_codecs/memo_files.h"
#include "platform/files.h"
#include "platform/write_set.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/paths.h"

namespace {

using namespace device_codecs;
namespace fs = std::filesystem;

// The host's byte limit as the tests assume it: a plain cut, recorded.
HostTextServices CuttingHost() {
    HostTextServices host;
    host.isValidTelNumber = [](const CString&) { return true; };
    host.limitBytes = [](CString& text, int n) {
        if (text.GetLength() > n) text = text.Left(n);
    };
    return host;
}

class MemoFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/dc_memo.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // The plug-in's view of the folder: Windows separators.
        win = dir;
        for (char& c : win)
            if (c == '/') c = '\\';
    }
    void TearDown() override {
        if (!oldCwd.empty()) {
            EXPECT_EQ(chdir(oldCwd.c_str()), 0);
        }
        fs::remove_all(dir);
    }
    void EnterDir() {
        oldCwd = fs::current_path().string();
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    static std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void Put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

    std::string dir;  // OS form
    std::string win;  // the same with '\'
    std::string oldCwd;
    HostTextServices host = CuttingHost();
};

TEST(MemoFolders, BesideTheFileOrNamedAfterIt) {
    struct Case {
        const char* path;
        MemoFormat format;
        const char* folder;
    };
    const Case cases[] = {
        {"D:\\data\\tokyo.v04", MemoFormat::V04, "D:\\data\\DETAIL\\"},
        {"D:\\data\\tokyo.dat", MemoFormat::Dat, "D:\\data\\tokyo\\DETAIL\\"},
        {"D:\\tokyo.v04", MemoFormat::V04, "D:\\DETAIL\\"},
        {"tokyo.v04", MemoFormat::V04, "DETAIL\\"},  // a bare name: the current folder, not the root
        {"tokyo.dat", MemoFormat::Dat, "tokyo\\DETAIL\\"},
        {"C:tokyo.v04", MemoFormat::V04, "C:DETAIL\\"},
        {"表\\a.v04", MemoFormat::V04, "表\\DETAIL\\"},  // 95 5C is one character
        {"x/表.dat", MemoFormat::Dat, "x/表\\DETAIL\\"},
    };
    for (const Case& c : cases) EXPECT_EQ(MemoFolder(c.path, c.format).str(), c.folder) << c.path;
}

TEST(MemoNames, OnlyBareFileNamesAreUsed) {
    for (const char* name : {"TOKYO_001.TXT", "10.TXT", "表.TXT", "ソ", "a..b"})
        EXPECT_TRUE(IsBareFileName(name)) << name;
    for (const char* name : {"", ".", "..", "..\\x.txt", "../x.txt", "a\\b", "a/b", "C:x.txt", "\\etc", "x:y", "DETAIL\\"})
        EXPECT_FALSE(IsBareFileName(name)) << name;
}

TEST(MemoNames, V04SearchTakesTheFirstFreeNumber) {
    const HostTextServices host = CuttingHost();
    std::vector<std::string> asked;
    auto takenBelow = [&](int limit) {
        return [&asked, limit](const CString& path) {
            asked.push_back(path.str());
            return static_cast<int>(asked.size()) < limit;
        };
    };

    asked.clear();
    EXPECT_EQ(FindFreeMemoName("x\\dir\\", "C:\\in\\tokyo.v04", host, takenBelow(1)).str(), "TOKYO_001.TXT");
    EXPECT_EQ(asked, (std::vector<std::string>{"x\\dir\\TOKYO_001.TXT"}));  // the folder keeps its case

    asked.clear();
    EXPECT_EQ(FindFreeMemoName("F\\", "tokyo.v04", host, takenBelow(2)).str(), "TOKYO_002.TXT");

    // Only ASCII letters change case; ソ (83 5C) keeps its trail byte.
    asked.clear();
    EXPECT_EQ(FindFreeMemoName("F\\", "\x83\x5C" "ab.v04", host, takenBelow(1)).str(), "\x83\x5C" "AB_001.TXT");

    // A 30-byte base is cut to 21 bytes; the 1000th name has a 20-byte base and four digits.
    const char* longName = "D:\\abcdefghijklmnopqrstuvwxyz1234.v04";
    asked.clear();
    EXPECT_EQ(FindFreeMemoName("F\\", longName, host, takenBelow(1)).str(), "ABCDEFGHIJKLMNOPQRSTU_001.TXT");
    asked.clear();
    const CString thousandth = FindFreeMemoName("F\\", longName, host, takenBelow(1000));
    EXPECT_EQ(thousandth.str(), "ABCDEFGHIJKLMNOPQRST_1000.TXT");
    EXPECT_EQ(thousandth.GetLength(), 29);
    EXPECT_EQ(asked[998], "F\\ABCDEFGHIJKLMNOPQRSTU_999.TXT");

    // There is no 2000th.
    asked.clear();
    EXPECT_EQ(FindFreeMemoName("F\\", longName, host, takenBelow(1 << 30)).str(), "");
    EXPECT_EQ(asked.size(), 1999u);
    EXPECT_EQ(asked.back(), "F\\ABCDEFGHIJKLMNOPQRST_1999.TXT");
}

TEST_F(MemoFilesTest, V04MemosNeverReplaceWhatIsThere) {
    const std::string v04 = win + "\\tokyo.v04";
    ASSERT_EQ(WriteMemoFile(v04.c_str(), "first\r\nline", MemoFormat::V04, 0, host).str(), "TOKYO_001.TXT");
    EXPECT_EQ(Slurp(dir + "/DETAIL/TOKYO_001.TXT"), "first\r\nline");

    // A second export over the same folder moves on and leaves the first memo whole.
    ASSERT_EQ(WriteMemoFile(v04.c_str(), "second", MemoFormat::V04, 0, host).str(), "TOKYO_002.TXT");
    EXPECT_EQ(Slurp(dir + "/DETAIL/TOKYO_001.TXT"), "first\r\nline");
    EXPECT_EQ(Slurp(dir + "/DETAIL/TOKYO_002.TXT"), "second");

    // Taken: a file in another case, a directory, and a dangling link that only exclusive creation sees.
    Put(dir + "/DETAIL/tokyo_003.txt", "keep");
    ASSERT_TRUE(fs::create_directory(dir + "/DETAIL/TOKYO_004.TXT"));
    fs::create_symlink(dir + "/victim", dir + "/DETAIL/TOKYO_005.TXT");
    ASSERT_EQ(WriteMemoFile(v04.c_str(), "third", MemoFormat::V04, 0, host).str(), "TOKYO_006.TXT");
    EXPECT_EQ(Slurp(dir + "/DETAIL/tokyo_003.txt"), "keep");
    EXPECT_FALSE(fs::exists(dir + "/victim"));
    EXPECT_EQ(Slurp(dir + "/DETAIL/TOKYO_006.TXT"), "third");

    // What was written reads back in the host's form.
    EXPECT_EQ(ReadMemoFile(v04.c_str(), "TOKYO_001.TXT", MemoFormat::V04).str(), "first\\nline");
    EXPECT_EQ(ReadMemoFile(v04.c_str(), "tokyo_001.txt", MemoFormat::V04).str(), "first\\nline");
}

// Replacing a V04 file: the memo names it had are free again and overwritten in order; those no point takes are
// removed. A name nobody had, a folder, a link and a name outside DETAIL are never touched.
TEST_F(MemoFilesTest, V04MemosOfTheReplacedFileAreTakenAgainOrRemoved) {
    ASSERT_TRUE(fs::create_directories(dir + "/DETAIL/TOKYO_005.TXT"));
    for (const char* name : {"TOKYO_001.TXT", "TOKYO_002.TXT", "tokyo_003.txt", "OLD_007.TXT", "TOKYO_009.TXT"})
        Put(dir + "/DETAIL/" + name, std::string("old ") + name);
    Put(dir + "/victim", "victim");
    fs::create_symlink(dir + "/victim", dir + "/DETAIL/TOKYO_004.TXT");
    fs::create_symlink(dir + "/victim", dir + "/DETAIL/LINK_008.TXT");

    MemoFiles memos((win + "\\tokyo.v04").c_str(), MemoFormat::V04);
    // TOKYO_002 is not the old file's: it stays as it is.
    memos.SetReplaceable({"TOKYO_001.TXT", "tokyo_003.txt", "TOKYO_004.TXT", "TOKYO_005.TXT", "OLD_007.TXT",
                          "LINK_008.TXT", "..\\victim", "../victim", ""});
    EXPECT_EQ(memos.Write("a", 0, host).str(), "TOKYO_001.TXT");
    EXPECT_EQ(memos.Write("b", 0, host).str(), "TOKYO_003.TXT");
    EXPECT_EQ(memos.Write("c", 0, host).str(), "TOKYO_006.TXT");
    memos.RemoveUntaken();

    std::map<std::string, std::string> got;
    for (const auto& e : fs::directory_iterator(dir + "/DETAIL"))
        got[e.path().filename().string()] = e.is_symlink() ? "<link>" : e.is_directory() ? "<folder>" : Slurp(e.path());
    const std::map<std::string, std::string> want = {
        {"TOKYO_001.TXT", "a"}, {"TOKYO_002.TXT", "old TOKYO_002.TXT"}, {"tokyo_003.txt", "b"},
        {"TOKYO_004.TXT", "<link>"}, {"TOKYO_005.TXT", "<folder>"}, {"TOKYO_006.TXT", "c"},
        {"LINK_008.TXT", "<link>"}, {"TOKYO_009.TXT", "old TOKYO_009.TXT"}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(Slurp(dir + "/victim"), "victim");
}

// An export that fails after the old memos were taken or removed leaves all of them as they were: the removal is
// part of the same all-or-nothing save (this needs DeleteFileA to go through the open write set).
TEST_F(MemoFilesTest, AnAbortedSaveKeepsTheReplacedMemos) {
    ASSERT_TRUE(fs::create_directory(dir + "/DETAIL"));
    for (const char* name : {"TOKYO_001.TXT", "TOKYO_002.TXT"}) Put(dir + "/DETAIL/" + name, name);
    {
        platform::WriteSet set;
        MemoFiles memos((win + "\\tokyo.v04").c_str(), MemoFormat::V04);
        memos.SetReplaceable({"TOKYO_001.TXT", "TOKYO_002.TXT"});
        EXPECT_EQ(memos.Write("new", 0, host).str(), "TOKYO_001.TXT");
        memos.RemoveUntaken();
        set.Abort();
    }
    EXPECT_EQ(Slurp(dir + "/DETAIL/TOKYO_001.TXT"), "TOKYO_001.TXT");
    EXPECT_EQ(Slurp(dir + "/DETAIL/TOKYO_002.TXT"), "TOKYO_002.TXT");
}

// Through a link, memo files are written and read beside the file the link finally names, named after it.
TEST_F(MemoFilesTest, MemosGoBesideTheLinksTarget) {
    ASSERT_TRUE(fs::create_directories(dir + "/A"));
    ASSERT_TRUE(fs::create_directories(dir + "/B"));
    fs::create_symlink("../B/real.v04", dir + "/A/h.v04");
    fs::create_symlink("h.v04", dir + "/A/chain.v04");
    fs::create_symlink("../B/real.dat", dir + "/A/h.dat");
    const std::string v04 = win + "\\A\\chain.v04", dat = win + "\\A\\h.dat";
    EXPECT_EQ(MemoFiles(v04.c_str(), MemoFormat::V04).PointFile().str(), dir + "/A/../B/real.v04");
    EXPECT_EQ(WriteMemoFile(v04.c_str(), "v", MemoFormat::V04, 0, host).str(), "REAL_001.TXT");
    EXPECT_EQ(WriteMemoFile(dat.c_str(), "d", MemoFormat::Dat, 10, host).str(), "10.TXT");
    EXPECT_EQ(Slurp(dir + "/B/DETAIL/REAL_001.TXT"), "v");
    EXPECT_EQ(Slurp(dir + "/B/real/DETAIL/10.TXT"), "d");
    EXPECT_FALSE(fs::exists(dir + "/A/DETAIL"));
    EXPECT_FALSE(fs::exists(dir + "/A/h"));
    EXPECT_EQ(ReadMemoFile(v04.c_str(), "REAL_001.TXT", MemoFormat::V04).str(), "v");
    EXPECT_EQ(ReadMemoFile(dat.c_str(), "10.TXT", MemoFormat::Dat).str(), "d");
}

TEST_F(MemoFilesTest, DatMemosAreNamedByRecordAndReplaced) {
    const std::string dat = win + "\\tokyo.dat";
    ASSERT_EQ(WriteMemoFile(dat.c_str(), "a\r\nb", MemoFormat::Dat, 10, host).str(), "10.TXT");
    EXPECT_EQ(Slurp(dir + "/tokyo/DETAIL/10.TXT"), "a\r\nb");
    ASSERT_EQ(WriteMemoFile(dat.c_str(), "c", MemoFormat::Dat, 10, host).str(), "10.TXT");
    EXPECT_EQ(Slurp(dir + "/tokyo/DETAIL/10.TXT"), "c");
    ASSERT_EQ(WriteMemoFile(dat.c_str(), "d", MemoFormat::Dat, 11, host).str(), "11.TXT");
    EXPECT_EQ(ReadMemoFile(dat.c_str(), "11.TXT", MemoFormat::Dat).str(), "d");
    EXPECT_EQ(ReadMemoFile(dat.c_str(), "10.TXT", MemoFormat::Dat).str(), "c");
}

// The failure noted since the last ClearFileFailure, its path in OS form, and the system's error.
std::pair<std::string, int> Noted() {
    const auto noted = platform::FirstFileFailure();
    if (!noted) return {"<none>", 0};
    return {platform::ToOsPath(noted->path.c_str()), noted->errnum};
}

// Every entry under a folder: a file's bytes, "<folder>" or "<link>".
std::map<std::string, std::string> Tree(const std::string& root) {
    std::map<std::string, std::string> tree;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        std::ifstream in(e.path(), std::ios::binary);
        tree[e.path().lexically_relative(root).string()] =
            e.is_symlink() ? "<link>" : e.is_directory() ? "<folder>"
                                                         : std::string(std::istreambuf_iterator<char>(in), {});
    }
    return tree;
}

// A memo that cannot be written is a failure with its path and reason, never a point without its memo; the writer
// learns it (Failed) and writes nothing more. Where the folder cannot be one (a file or a link to nothing where it
// goes, a DAT file without an extension whose memo folder would be the file itself) nothing is made at all.
TEST_F(MemoFilesTest, AMemoThatCannotBeWrittenFailsTheWriter) {
    struct Case {
        const char* what;
        const char* file;
        MemoFormat format;
        void (*setup)(const std::string& dir);
        const char* noted;  // below the folder
        int err;
    };
    const Case cases[] = {
        {"V04: DETAIL is a file", "t.v04", MemoFormat::V04,
         [](const std::string& d) { std::ofstream(d + "/DETAIL") << "not a folder"; }, "DETAIL", ENOTDIR},
        {"V04: DETAIL is a link to nothing", "t.v04", MemoFormat::V04,
         [](const std::string& d) { fs::create_symlink(d + "/nowhere", d + "/DETAIL"); }, "DETAIL", ENOTDIR},
        {"DAT: DETAIL is a file", "h.dat", MemoFormat::Dat,
         [](const std::string& d) {
             fs::create_directory(d + "/h");
             std::ofstream(d + "/h/DETAIL") << "not a folder";
         },
         "h/DETAIL", ENOTDIR},
        {"DAT: DETAIL is a link to nothing", "h.dat", MemoFormat::Dat,
         [](const std::string& d) {
             fs::create_directory(d + "/h");
             fs::create_symlink(d + "/nowhere", d + "/h/DETAIL");
         },
         "h/DETAIL", ENOTDIR},
        {"DAT: a file where its folder goes", "h.dat", MemoFormat::Dat,
         [](const std::string& d) { std::ofstream(d + "/h") << "a file"; }, "h", ENOTDIR},
        {"DAT: no extension, over a file", "route2", MemoFormat::Dat,
         [](const std::string& d) { std::ofstream(d + "/route2") << "old"; }, "route2/DETAIL", ENOTDIR},
        {"DAT: no extension, a new file", "route2", MemoFormat::Dat, [](const std::string&) {}, "route2/DETAIL",
         ENOTDIR},
        {"DAT: a folder where the memo goes", "x.dat", MemoFormat::Dat,
         [](const std::string& d) { fs::create_directories(d + "/x/DETAIL/10.TXT"); }, "x/DETAIL/10.TXT", EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directory(dir);
        c.setup(dir);
        const auto before = Tree(dir);
        platform::ClearFileFailure();
        MemoFiles memos((win + "\\" + c.file).c_str(), c.format);
        EXPECT_EQ(memos.Write("", 10, host).str(), "");  // no memo: nothing to fail
        EXPECT_FALSE(memos.Failed());
        EXPECT_EQ(memos.Write("memo", 10, host).str(), "");
        EXPECT_TRUE(memos.Failed());
        EXPECT_EQ(Noted(), std::make_pair(dir + "/" + c.noted, c.err));
        EXPECT_EQ(Tree(dir), before);
        fs::remove_all(dir + "/nowhere");
    }
}

// Within a save, a memo name that is a link to nothing is taken: the save would make the file it points to.
TEST_F(MemoFilesTest, InASaveALinkToNothingIsATakenName) {
    ASSERT_TRUE(fs::create_directory(dir + "/DETAIL"));
    fs::create_symlink(dir + "/victim", dir + "/DETAIL/TOKYO_001.TXT");
    platform::WriteSet set;
    MemoFiles memos((win + "\\tokyo.v04").c_str(), MemoFormat::V04);
    EXPECT_EQ(memos.Write("memo", 0, host).str(), "TOKYO_002.TXT");
    std::string error;
    ASSERT_TRUE(set.Commit(&error)) << error;
    EXPECT_FALSE(fs::exists(dir + "/victim"));
    EXPECT_EQ(Slurp(dir + "/DETAIL/TOKYO_002.TXT"), "memo");
}

// A DETAIL that is a link to a folder (kept on another disk) is the memo folder.
TEST_F(MemoFilesTest, ADetailLinkedToAFolderHoldsTheMemos) {
    ASSERT_TRUE(fs::create_directories(dir + "/elsewhere/v04"));
    ASSERT_TRUE(fs::create_directories(dir + "/elsewhere/dat"));
    ASSERT_TRUE(fs::create_directory(dir + "/h"));
    fs::create_symlink(dir + "/elsewhere/v04", dir + "/DETAIL");
    fs::create_symlink(dir + "/elsewhere/dat", dir + "/h/DETAIL");
    EXPECT_EQ(WriteMemoFile((win + "\\t.v04").c_str(), "v", MemoFormat::V04, 0, host).str(), "T_001.TXT");
    EXPECT_EQ(WriteMemoFile((win + "\\h.dat").c_str(), "d", MemoFormat::Dat, 10, host).str(), "10.TXT");
    EXPECT_EQ(Slurp(dir + "/elsewhere/v04/T_001.TXT"), "v");
    EXPECT_EQ(Slurp(dir + "/elsewhere/dat/10.TXT"), "d");
}

// Once every V04 name up to 1999 is taken the memo cannot be written: a failure naming the last one tried.
TEST_F(MemoFilesTest, AV04NameSearchThatRunsOutFails) {
    ASSERT_TRUE(fs::create_directory(dir + "/DETAIL"));
    char name[32];
    for (int j = 1; j < 2000; ++j) {
        std::snprintf(name, sizeof name, j < 1000 ? "/DETAIL/T_%03d.TXT" : "/DETAIL/T_%04d.TXT", j);
        std::ofstream(dir + name) << j;
    }
    platform::ClearFileFailure();
    MemoFiles memos((win + "\\t.v04").c_str(), MemoFormat::V04);
    EXPECT_EQ(memos.Write("memo", 0, host).str(), "");
    EXPECT_TRUE(memos.Failed());
    EXPECT_EQ(Noted(), std::make_pair(dir + "/DETAIL/T_1999.TXT", EEXIST));
    EXPECT_EQ(Slurp(dir + "/DETAIL/T_1999.TXT"), "1999");

    // Two names free again: they are taken in order, and the next memo of the same file fails on the last name.
    fs::remove(dir + "/DETAIL/T_1500.TXT");
    fs::remove(dir + "/DETAIL/T_1999.TXT");
    platform::ClearFileFailure();
    MemoFiles again((win + "\\t.v04").c_str(), MemoFormat::V04);
    EXPECT_EQ(again.Write("memo", 0, host).str(), "T_1500.TXT");
    EXPECT_EQ(again.Write("memo", 0, host).str(), "T_1999.TXT");
    EXPECT_FALSE(again.Failed());
    EXPECT_EQ(Noted().second, 0);
    EXPECT_EQ(again.Write("memo", 0, host).str(), "");
    EXPECT_TRUE(again.Failed());
    EXPECT_EQ(Noted(), std::make_pair(dir + "/DETAIL/T_1999.TXT", EEXIST));
}

TEST_F(MemoFilesTest, BareOutputNameKeepsDetailInTheCurrentFolder) {
    EnterDir();
    ASSERT_EQ(WriteMemoFile("tokyo.v04", "memo", MemoFormat::V04, 0, host).str(), "TOKYO_001.TXT");
    EXPECT_EQ(Slurp(dir + "/DETAIL/TOKYO_001.TXT"), "memo");
    EXPECT_EQ(ReadMemoFile("tokyo.v04", "TOKYO_001.TXT", MemoFormat::V04).str(), "memo");
    ASSERT_EQ(WriteMemoFile("tokyo.dat", "memo", MemoFormat::Dat, 10, host).str(), "10.TXT");
    EXPECT_EQ(Slurp(dir + "/tokyo/DETAIL/10.TXT"), "memo");
}

TEST_F(MemoFilesTest, HostileMemoNamesGiveNoMemo) {
    // Files a hostile name would reach: beside DETAIL, beside the file's folder, in another DETAIL.
    ASSERT_TRUE(fs::create_directories(dir + "/in/DETAIL"));
    ASSERT_TRUE(fs::create_directories(dir + "/other/DETAIL"));
    Put(dir + "/in/secret.txt", "secret");
    Put(dir + "/secret.txt", "secret");
    Put(dir + "/other/DETAIL/1.TXT", "secret");
    Put(dir + "/in/DETAIL/表.TXT", "ok");
    const std::string v04 = win + "\\in\\tokyo.v04";
    const std::string absolute = win + "\\secret.txt";
    for (const char* name : {"..\\secret.txt", "../secret.txt", "..\\..\\secret.txt", "..\\..\\other\\DETAIL\\1.TXT",
                             absolute.c_str(), "C:secret.txt", ".", "..", ""})
        EXPECT_EQ(ReadMemoFile(v04.c_str(), name, MemoFormat::V04).str(), "") << name;
    EXPECT_EQ(ReadMemoFile(v04.c_str(), "表.TXT", MemoFormat::V04).str(), "ok");
    // Missing or empty files: no memo.
    Put(dir + "/in/DETAIL/EMPTY.TXT", "");
    EXPECT_EQ(ReadMemoFile(v04.c_str(), "EMPTY.TXT", MemoFormat::V04).str(), "");
    EXPECT_EQ(ReadMemoFile(v04.c_str(), "NONE.TXT", MemoFormat::V04).str(), "");
}

// Only a memo that is not there is no memo. One that is there but no regular file fails the reading at once, with
// its path and the reason: a pipe is never waited for.
TEST_F(MemoFilesTest, OnlyAMissingMemoIsNoMemo) {
    ASSERT_TRUE(fs::create_directories(dir + "/in/DETAIL/FOLDER.TXT"));
    Put(dir + "/in/DETAIL/M.TXT", "memo\r\ntext");
    Put(dir + "/in/DETAIL/EMPTY.TXT", "");
    ASSERT_EQ(::mkfifo((dir + "/in/DETAIL/PIPE.TXT").c_str(), 0600), 0);
    fs::create_symlink(dir + "/nowhere", dir + "/in/DETAIL/DANGLING.TXT");
    fs::create_directories(dir + "/flat");
    Put(dir + "/flat/DETAIL", "a file");
    struct Case {
        const char* folder;
        const char* memo;
        const char* text;
        int err;
    } const cases[] = {
        {"in", "M.TXT", "memo\\ntext", 0},
        {"in", "m.txt", "memo\\ntext", 0},  // the folder's names ignore case
        {"in", "NONE.TXT", "", 0},
        {"in", "DANGLING.TXT", "", 0},
        {"in", "EMPTY.TXT", "", 0},
        {"none", "M.TXT", "", 0},  // no DETAIL folder
        {"flat", "M.TXT", "", 0},  // DETAIL is a file: nothing can be in it
        {"in", "FOLDER.TXT", "", EISDIR},
        {"in", "PIPE.TXT", "", EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " " + c.memo);
        platform::ClearFileFailure();
        const MemoFiles memos((win + "\\" + c.folder + "\\t.v04").c_str(), MemoFormat::V04);
        EXPECT_EQ(memos.Read(c.memo).str(), c.text);
        EXPECT_EQ(memos.Failed(), c.err != 0);
        EXPECT_EQ(Noted(), c.err == 0 ? std::make_pair(std::string("<none>"), 0)
                                      : std::make_pair(dir + "/" + c.folder + "/DETAIL/" + c.memo, c.err));
    }
}

// A DAT file's memo folder is named after it in its own case: a copy whose name differs only in case never shares the
// other's memos, while a folder in another case that no other file claims (a set copied from a device) still serves.
TEST_F(MemoFilesTest, DatFilesDifferingInCaseKeepTheirOwnMemos) {
    struct Case {
        const char* what;
        std::vector<const char*> files;  // beside the memo folder "h/detail/10.txt"
        const char* file;                // read and written
        const char* read;
        const char* written;  // where the new memo goes
    } const cases[] = {
        {"a copy in another case", {"h.dat", "H.dat"}, "H.dat", "", "H/DETAIL/10.TXT"},
        {"the file itself in another case", {"h.dat"}, "H.DAT", "old", "h/detail/10.txt"},
        {"a device's set", {"H.DAT"}, "H.DAT", "old", "h/detail/10.txt"},
        {"a device's set beside a folder h.old", {"H.DAT", "h.old/"}, "H.DAT", "old", "h/detail/10.txt"},
        {"nobody's folder", {}, "H.dat", "old", "h/detail/10.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        ASSERT_TRUE(fs::create_directories(dir + "/h/detail"));
        Put(dir + "/h/detail/10.txt", "old");
        for (const std::string f : c.files) {
            if (f.back() == '/') fs::create_directory(dir + "/" + f);
            else Put(dir + "/" + f, "dat");
        }
        const std::string path = win + "\\" + c.file;
        EXPECT_EQ(ReadMemoFile(path.c_str(), "10.TXT", MemoFormat::Dat).str(), c.read);
        platform::ClearFileFailure();
        EXPECT_EQ(WriteMemoFile(path.c_str(), "new", MemoFormat::Dat, 10, host).str(), "10.TXT");
        EXPECT_EQ(Noted().second, 0);
        EXPECT_EQ(Slurp(dir + "/" + c.written), "new");
        if (std::string(c.written) != "h/detail/10.txt") {
            EXPECT_EQ(Slurp(dir + "/h/detail/10.txt"), "old");
        }
    }
}

TEST_F(MemoFilesTest, DirectoryTreeGrowsFromTheNearestExistingFolder) {
    ASSERT_TRUE(fs::create_directory(dir + "/x"));
    const std::string tree = win + "\\x\\y\\z\\DETAIL\\";
    EXPECT_TRUE(CreateDirectoryTree(tree.c_str()));
    EXPECT_TRUE(fs::is_directory(dir + "/x/y/z/DETAIL"));
    EXPECT_FALSE(CreateDirectoryTree(tree.c_str()));  // nothing to do
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(dir), fs::recursive_directory_iterator()), 4);

    // 表 is 95 5C: its trail byte is no separator.
    const std::string kanji = win + "\\表\\DETAIL\\";
    EXPECT_TRUE(CreateDirectoryTree(kanji.c_str()));
    EXPECT_TRUE(fs::is_directory(dir + "/表/DETAIL"));
    EXPECT_FALSE(fs::exists(dir + "/\x95"));

    // A path below a file cannot be made.
    Put(dir + "/file", "x");
    const std::string belowFile = win + "\\file\\a\\";
    EXPECT_FALSE(CreateDirectoryTree(belowFile.c_str()));
    EXPECT_FALSE(DirectoryExists(belowFile.c_str()));
}

TEST_F(MemoFilesTest, RelativeTreesStayInTheCurrentFolder) {
    EnterDir();
    EXPECT_TRUE(CreateDirectoryTree("a\\b\\"));
    EXPECT_TRUE(fs::is_directory(dir + "/a/b"));
    EXPECT_TRUE(CreateDirectoryTree("c\\"));
    EXPECT_TRUE(fs::is_directory(dir + "/c"));
    // A drive that does not exist is not made up as a folder.
    EXPECT_FALSE(CreateDirectoryTree("Q:\\a\\b"));
    EXPECT_FALSE(fs::exists(dir + "/Q:"));
}

TEST_F(MemoFilesTest, ExistingDirectoriesAndAncestors) {
    ASSERT_TRUE(fs::create_directories(dir + "/x/ソ"));
    Put(dir + "/x/file", "x");
    EXPECT_TRUE(DirectoryExists(win.c_str()));
    EXPECT_TRUE(DirectoryExists((win + "\\x\\").c_str()));
    EXPECT_TRUE(DirectoryExists((win + "\\X\\ソ").c_str()));  // names ignore ASCII case
    EXPECT_FALSE(DirectoryExists((win + "\\x\\file").c_str()));
    EXPECT_FALSE(DirectoryExists((win + "\\x\\none").c_str()));
    EXPECT_FALSE(DirectoryExists(""));
    EXPECT_FALSE(DirectoryExists(nullptr));

    struct Case {
        std::string path;
        bool found;
        std::string result;
    };
    const Case cases[] = {
        {win + "\\x\\missing\\deeper\\", true, win + "\\x"},
        {win + "\\x\\ソ\\missing", true, win + "\\x\\ソ"},
        {win + "\\x\\", true, win + "\\x"},
        {win + "\\x\\file\\a", true, win + "\\x"},
        {"Q:\\a\\b", false, "Q:\\a\\b"},
        {"nowhere\\at\\all", false, "nowhere\\at\\all"},
    };
    for (const Case& c : cases) {
        CString path = c.path.c_str();
        EXPECT_EQ(FindExistingDirectory(path) != FALSE, c.found) << c.path;
        EXPECT_EQ(path.str(), c.result) << c.path;
    }
}

}  // namespace
