#include "device_codecs/memo_files.h"
#include "platform/files.h"
#include "platform/write_set.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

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

TEST_F(MemoFilesTest, NoMemoWhenItCannotBeWritten) {
    // A file where the DETAIL folder should be.
    Put(dir + "/DETAIL", "not a folder");
    const std::string v04 = win + "\\tokyo.v04";
    EXPECT_EQ(WriteMemoFile(v04.c_str(), "memo", MemoFormat::V04, 0, host).str(), "");
    EXPECT_EQ(Slurp(dir + "/DETAIL"), "not a folder");
    // An empty memo writes nothing.
    const std::string dat = win + "\\x.dat";
    EXPECT_EQ(WriteMemoFile(dat.c_str(), "", MemoFormat::Dat, 10, host).str(), "");
    EXPECT_FALSE(fs::exists(dir + "/x"));
    // A directory in the way of a DAT memo.
    ASSERT_TRUE(fs::create_directories(dir + "/x/DETAIL/10.TXT"));
    EXPECT_EQ(WriteMemoFile(dat.c_str(), "memo", MemoFormat::Dat, 10, host).str(), "");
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

// A missing memo file is soft: no memo and nothing noted. A failed read of one is noted for the running import,
// with the file, so that the import fails with its reason.
TEST_F(MemoFilesTest, AMissingMemoIsSoftAFailedReadIsNoted) {
    ASSERT_TRUE(fs::create_directories(dir + "/in/DETAIL"));
    Put(dir + "/in/DETAIL/M.TXT", "memo text");
    const std::string v04 = win + "\\in\\tokyo.v04";
    platform::ClearFileFailure();
    EXPECT_EQ(ReadMemoFile(v04.c_str(), "NONE.TXT", MemoFormat::V04).str(), "");
    EXPECT_FALSE(platform::FirstFileFailure());
    platform::FileFailRead(1, ERROR_GEN_FAILURE);
    EXPECT_EQ(ReadMemoFile(v04.c_str(), "M.TXT", MemoFormat::V04).str(), "");
    const auto noted = platform::FirstFileFailure();
    ASSERT_TRUE(noted);
    EXPECT_EQ(noted->path, win + "\\in\\DETAIL\\M.TXT");
    EXPECT_EQ(noted->error, static_cast<DWORD>(ERROR_GEN_FAILURE));
    platform::ClearFileFailure();
    EXPECT_EQ(ReadMemoFile(v04.c_str(), "M.TXT", MemoFormat::V04).str(), "memo text");
    EXPECT_FALSE(platform::FirstFileFailure());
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
