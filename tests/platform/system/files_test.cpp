#include "platform/files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/p2files.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void Put(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::string dir;
};

TEST_F(FilesTest, WriteThenReadBackWithSeeks) {
    const std::string path = dir + "/a.bin";
    const std::string bytes("ab\0\xff\x83\x5c" "cdef", 10);
    {
        CFile f;
        ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
        f.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        EXPECT_EQ(f.GetErrorCode(), 0u);
        EXPECT_STREQ(static_cast<LPCSTR>(f.GetFilePath()), path.c_str());
    }  // the destructor closes
    EXPECT_EQ(Slurp(path), bytes);

    CFile f;
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary));
    EXPECT_EQ(f.GetLength(), bytes.size());
    char buf[16] = {};
    EXPECT_EQ(f.Read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), bytes.substr(0, 4));
    EXPECT_EQ(f.GetPosition(), 4u);
    EXPECT_EQ(f.Seek(-2, CFile::end), bytes.size() - 2);
    EXPECT_EQ(f.Read(buf, 16), 2u);  // short only at the end
    EXPECT_EQ(std::string(buf, 2), "ef");
    EXPECT_EQ(f.Read(buf, 16), 0u);
    f.SeekToBegin();
    EXPECT_EQ(f.Seek(3, CFile::current), 3u);
    EXPECT_EQ(f.SeekToEnd(), bytes.size());
    EXPECT_EQ(f.GetErrorCode(), 0u);
    f.Close();
    EXPECT_FALSE(f.IsOpen());
}

TEST_F(FilesTest, CreateTruncatesUnlessNoTruncate) {
    const std::string path = dir + "/t.txt";
    Put(path, "0123456789");
    {
        CFile f;
        ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite));
        EXPECT_EQ(f.GetLength(), 10u);
        f.Write("AB", 2);
    }
    EXPECT_EQ(Slurp(path), "AB23456789");
    {
        CFile f;
        ASSERT_TRUE(f.Open(path.c_str(), 0x1001));  // create | write, as the writers pass it
        f.Write("x", 1);
    }
    EXPECT_EQ(Slurp(path), "x");
}

TEST_F(FilesTest, OpenFailuresAnswerFalseWithTheReason) {
    std::filesystem::create_directory(dir + "/sub");
    struct {
        std::string path;
        UINT flags;
        DWORD error;
    } cases[] = {
        {dir + "/missing.bin", CFile::modeRead, ERROR_FILE_NOT_FOUND},
        {dir + "/missing.bin", CFile::modeWrite, ERROR_FILE_NOT_FOUND},
        {dir + "/nodir/x.bin", CFile::modeCreate | CFile::modeWrite, ERROR_PATH_NOT_FOUND},
        {dir + "/sub", CFile::modeRead, ERROR_ACCESS_DENIED},
        {dir + "/sub\\", CFile::modeRead, ERROR_ACCESS_DENIED},
        {"", CFile::modeRead, ERROR_INVALID_NAME},
        {"/p2files-no-such-file", CFile::modeRead, ERROR_FILE_NOT_FOUND},  // directly in the root folder
        {dir + "/x.bin", 3, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        CFile f;
        SetLastError(0);
        EXPECT_FALSE(f.Open(c.path.c_str(), c.flags)) << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
        EXPECT_FALSE(f.IsOpen());
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "/missing.bin"));
}

TEST_F(FilesTest, BackslashSeparatorsReachTheRightFile) {
    std::filesystem::create_directory(dir + "/sub");
    std::string winPath = dir + "\\sub\\表.txt";  // 表 = 95 5C: its trail byte is no separator
    CFile f;
    ASSERT_TRUE(f.Open(winPath.c_str(), CFile::modeCreate | CFile::modeWrite));
    f.Write("hi", 2);
    f.Close();
    EXPECT_EQ(Slurp(dir + "/sub/\x95\x5c.txt"), "hi");
    std::FILE* fp = platform::FOpen(winPath.c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    std::fclose(fp);
    EXPECT_EQ(platform::FOpen((dir + "\\sub").c_str(), "rb"), nullptr);
}

TEST_F(FilesTest, NamesMatchExistingOnesWithoutRegardToAsciiCase) {
    std::filesystem::create_directories(dir + "/Out/ヂ");
    Put(dir + "/Out/Data.txt", "abc");
    const std::string upper = dir + "\\OUT";  // the writers upper-case the path below the user's folder

    CFile f;
    ASSERT_TRUE(f.Open((upper + "\\DATA.TXT").c_str(), CFile::modeRead));
    EXPECT_EQ(f.GetLength(), 3u);
    f.Close();
    EXPECT_EQ(GetFileAttributesA((upper + "\\").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));

    // A new folder and file land in the existing folder, not in a second one spelled differently.
    ASSERT_TRUE(CreateDirectoryA((upper + "\\DETAIL").c_str(), nullptr));
    ASSERT_TRUE(f.Open((upper + "\\detail\\NEW.TXT").c_str(), CFile::modeCreate | CFile::modeWrite));
    f.Write("n", 1);
    f.Close();
    EXPECT_EQ(Slurp(dir + "/Out/DETAIL/NEW.TXT"), "n");
    EXPECT_FALSE(std::filesystem::exists(dir + "/OUT"));
    EXPECT_FALSE(CreateDirectoryA((dir + "\\out\\data.TXT").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));

    // Only single-byte letters fold: ア (83 41) is not ヂ (83 61).
    EXPECT_EQ(GetFileAttributesA((upper + "\\ア").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA((upper + "\\ヂ").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(platform::ResolveOsPath((upper + "\\NONE\\DATA.TXT").c_str()), dir + "/Out/NONE/DATA.TXT");

    // Names made here and names made by others since the folder was last read are both found.
    EXPECT_EQ(platform::ResolveOsPath((upper + "\\DETAIL\\new.txt").c_str()), dir + "/Out/DETAIL/NEW.TXT");
    Put(dir + "/Out/DETAIL/ext.txt", "e");
    struct timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};  // a folder change the clock can tell apart
    ASSERT_EQ(utimensat(AT_FDCWD, (dir + "/Out/DETAIL").c_str(), later, 0), 0);
    EXPECT_NE(GetFileAttributesA((upper + "\\DETAIL\\EXT.TXT").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FilesTest, FailedWriteAndSeekAreReportedNotThrown) {
    CFile full;
    ASSERT_TRUE(full.Open("/dev/full", CFile::modeWrite));
    full.Write("data", 4);
    EXPECT_EQ(full.GetErrorCode(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));

    const std::string path = dir + "/s.bin";
    Put(path, "abc");
    CFile f;
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeRead));
    f.Seek(2, CFile::begin);
    EXPECT_EQ(f.Seek(-5, CFile::current), CFile::seekFailed);
    EXPECT_EQ(f.GetPosition(), 2u);
    EXPECT_EQ(f.GetErrorCode(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    // A write to a file opened for reading fails the same way.
    f.Write("x", 1);
    EXPECT_EQ(f.GetErrorCode(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));  // the first failure stays
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    f.Close();
    EXPECT_EQ(f.Read(nullptr, 0), 0u);
}

// The hook makes the next close fail once; the file is closed all the same.
TEST_F(FilesTest, AFailedCloseIsReported) {
    const std::string path = dir + "/c.bin";
    CFile f;
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    f.Write("data", 4);
    platform::FileFailNextClose(ERROR_DISK_FULL);
    f.Close();
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(f.GetErrorCode(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeRead));
    f.Close();
    EXPECT_EQ(f.GetErrorCode(), 0u);
}

// The hook fails the chosen read once, on whichever open file makes it; the reads before and after are whole.
TEST_F(FilesTest, AReadChosenByTheHookFailsAsADeviceDoes) {
    const std::string path = dir + "/r.bin";
    {
        CFile w;
        ASSERT_TRUE(w.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
        w.Write("abcdef", 6);
    }
    CFile f;
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeRead));
    platform::FileFailRead(2, ERROR_GEN_FAILURE);
    char buf[2] = {};
    EXPECT_EQ(f.Read(buf, 2), 2u);
    EXPECT_EQ(f.GetErrorCode(), 0u);
    EXPECT_EQ(f.Read(buf, 2), 0u);
    EXPECT_EQ(f.GetErrorCode(), static_cast<DWORD>(ERROR_GEN_FAILURE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
    EXPECT_EQ(f.Read(buf, 2), 2u);
    EXPECT_EQ(std::string(buf, 2), "cd");  // the failed read took nothing
    f.Close();
    EXPECT_EQ(platform::FileFailRead(5, ERROR_GEN_FAILURE), 0u);  // the chosen read was made
    EXPECT_EQ(platform::FileFailRead(0, 0), 5u);                   // disarmed before any read
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeRead));
    char all[8] = {};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(f.Read(all + i, 1), 1u) << i;
    EXPECT_EQ(f.GetErrorCode(), 0u);
}

// The first failure of a file operation on the thread is kept with the file's name as given, whichever file
// fails after it, until it is cleared; a failed read, write or close alike.
TEST_F(FilesTest, TheFirstFailedOperationIsNotedUntilCleared) {
    const std::string a = dir + "/a.bin", b = dir + "/b.bin";
    Put(a, "abcdef");
    Put(b, "ghijkl");
    platform::ClearFileFailure();
    CFile fa, fb;
    ASSERT_TRUE(fa.Open(a.c_str(), CFile::modeRead));
    ASSERT_TRUE(fb.Open(b.c_str(), CFile::modeRead));
    char buf[4];
    EXPECT_EQ(fa.Read(buf, 4), 4u);
    EXPECT_EQ(fa.Read(buf, 4), 2u);  // the end of the file is no failure
    EXPECT_FALSE(platform::FirstFileFailure());
    platform::FileFailRead(1, ERROR_GEN_FAILURE);
    EXPECT_EQ(fb.Read(buf, 4), 0u);
    fa.Write("x", 1);  // open for reading only: a second failure, of another file
    EXPECT_EQ(fa.GetErrorCode(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    const auto noted = platform::FirstFileFailure();
    ASSERT_TRUE(noted);
    EXPECT_EQ(noted->path, b);
    EXPECT_EQ(noted->error, static_cast<DWORD>(ERROR_GEN_FAILURE));
    EXPECT_EQ(platform::ErrorText(noted->error), "Input/output error");
    platform::ClearFileFailure();
    EXPECT_FALSE(platform::FirstFileFailure());

    struct Case {
        const char* what;
        std::function<void()> fail;
        DWORD error;
    } const cases[] = {
        {"write", [&] { fa.Write("x", 1); }, ERROR_ACCESS_DENIED},
        {"close", [&] { platform::FileFailNextClose(ERROR_DISK_FULL); fb.Close(); }, ERROR_DISK_FULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::ClearFileFailure();
        c.fail();
        ASSERT_TRUE(platform::FirstFileFailure());
        EXPECT_EQ(platform::FirstFileFailure()->error, c.error);
    }
    EXPECT_EQ(platform::FirstFileFailure()->path, b);
    EXPECT_EQ(platform::ErrorText(ERROR_DISK_FULL), "No space left on device");
    platform::NoteFileFailure("c.bin", ERROR_GEN_FAILURE);  // a reader of its own notes only the first, too
    EXPECT_EQ(platform::FirstFileFailure()->path, b);
    platform::ClearFileFailure();
    platform::NoteFileFailure("c.bin", ERROR_GEN_FAILURE);
    EXPECT_EQ(platform::FirstFileFailure()->path, "c.bin");
    platform::ClearFileFailure();
    // A reader on a thread of its own (as the XML reader's) is seen by the thread that waits for it.
    std::thread([&] {
        CFile f;
        ASSERT_TRUE(f.Open(a.c_str(), CFile::modeRead));
        platform::FileFailRead(1, ERROR_GEN_FAILURE);
        f.Read(buf, 1);
    }).join();
    ASSERT_TRUE(platform::FirstFileFailure());
    EXPECT_EQ(platform::FirstFileFailure()->path, a);
    platform::ClearFileFailure();
}

// Each Windows code that a system error becomes turns back into that error, for the reason a host prints.
TEST(WinErrors, ErrnoFromErrorInvertsErrorFromErrno) {
    for (int err : {0, ENOENT, EACCES, EEXIST, ENOSPC, ENAMETOOLONG, EMFILE, ENOMEM, EBADF, EINVAL, ENOTEMPTY, EIO})
        EXPECT_EQ(platform::ErrnoFromError(platform::ErrorFromErrno(err)), err) << err;
    EXPECT_EQ(platform::ErrnoFromError(ERROR_PATH_NOT_FOUND), ENOENT);
    EXPECT_EQ(platform::ErrnoFromError(ERROR_NEGATIVE_SEEK), EINVAL);
    EXPECT_EQ(platform::ErrnoFromError(ERROR_FILE_EXISTS), EEXIST);
    EXPECT_EQ(platform::ErrnoFromError(ERROR_SHARING_VIOLATION), EIO);
}

TEST_F(FilesTest, StatusGivesTheLastWriteTimeAsLocalTime) {
    const char* oldTz = std::getenv("TZ");
    std::string savedTz = oldTz ? oldTz : "";
    setenv("TZ", "JST-9", 1);
    tzset();
    const std::string path = dir + "/m.bin";
    Put(path, "12345");
    struct utimbuf times = {1262304000, 1262304000};  // 2010-01-01 00:00:00 UTC
    ASSERT_EQ(utime(path.c_str(), &times), 0);

    CFile f;
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeRead));
    CFileStatus status;
    ASSERT_TRUE(f.GetStatus(status));
    EXPECT_EQ(status.m_size, 5u);
    SYSTEMTIME st;
    ASSERT_TRUE(status.m_mtime.GetAsSystemTime(st));
    EXPECT_EQ(st.wYear, 2010);
    EXPECT_EQ(st.wMonth, 1);
    EXPECT_EQ(st.wDay, 1);
    EXPECT_EQ(st.wHour, 9);
    EXPECT_EQ(st.wMinute, 0);
    EXPECT_EQ(st.wSecond, 0);
    EXPECT_EQ(st.wMilliseconds, 0);
    EXPECT_EQ(st.wDayOfWeek, 5);  // Friday
    EXPECT_EQ(status.m_mtime.GetHour(), 9);

    // Every getter on a time whose parts all differ: 2010-03-04 05:06:07 in Japan, a Thursday.
    const CTime t(1267646767);
    EXPECT_EQ(t.GetYear(), 2010);
    EXPECT_EQ(t.GetMonth(), 3);
    EXPECT_EQ(t.GetDay(), 4);
    EXPECT_EQ(t.GetHour(), 5);
    EXPECT_EQ(t.GetMinute(), 6);
    EXPECT_EQ(t.GetSecond(), 7);
    EXPECT_EQ(t.GetDayOfWeek(), 5);  // 1 is Sunday
    ASSERT_TRUE(t.GetAsSystemTime(st));
    EXPECT_EQ(std::vector<int>({st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wDayOfWeek}),
              std::vector<int>({2010, 3, 4, 5, 6, 7, 4}));  // 0 is Sunday

    if (oldTz) setenv("TZ", savedTz.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

// Read-only is the file's mode, as the owner's write bit says (root may write anyway; Windows would say the same).
TEST_F(FilesTest, ReadOnlyFilesSayTheyAre) {
    const std::string ro = dir + "/ro.txt", rw = dir + "/rw.txt";
    Put(ro, "r");
    Put(rw, "w");
    ASSERT_EQ(chmod(ro.c_str(), 0444), 0);
    EXPECT_EQ(GetFileAttributesA(ro.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesA(rw.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    for (const auto& [path, attribute] : {std::pair{ro, FILE_ATTRIBUTE_READONLY}, std::pair{rw, 0}}) {
        CFile f;
        ASSERT_TRUE(f.Open(path.c_str(), CFile::modeRead));
        CFileStatus status;
        ASSERT_TRUE(f.GetStatus(status));
        EXPECT_EQ(status.m_attribute, attribute) << path;
    }
}

// Reading a file opened only for writing is refused as Windows refuses it, and the file stays usable.
TEST_F(FilesTest, ReadingAFileOpenedForWritingIsAccessDenied) {
    const std::string path = dir + "/w.bin";
    CFile f;
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    char buf[4];
    SetLastError(0);
    EXPECT_EQ(f.Read(buf, sizeof buf), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(f.GetErrorCode(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// Names that differ only in case: the same one is taken every time, the first in byte order.
TEST_F(FilesTest, OfNamesDifferingInCaseTheFirstInByteOrderIsTaken) {
    Put(dir + "/data.txt", "lower");
    Put(dir + "/DATA.TXT", "upper");
    Put(dir + "/Data.txt", "mixed");
    CFile f;
    ASSERT_TRUE(f.Open((dir + "\\dAtA.txt").c_str(), CFile::modeRead));
    char buf[8] = {};
    EXPECT_EQ(f.Read(buf, 5), 5u);
    EXPECT_STREQ(buf, "upper");  // "DATA.TXT" < "Data.txt" < "data.txt"
}

TEST_F(FilesTest, AttributesAndDirectoryCreation) {
    const std::string file = dir + "/f.txt";
    Put(file, "x");
    EXPECT_EQ(GetFileAttributesA((dir + "\\").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    DWORD attributes = GetFileAttributesA(file.c_str());
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(GetFileAttributesA((file + "\\").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA((dir + "/none").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // ソ = 83 5C: one directory named by both bytes, not a directory "\x83" with a child.
    const std::string made = dir + "\\ソ";
    EXPECT_TRUE(CreateDirectoryA(made.c_str(), nullptr));
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/\x83\x5c"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/\x83"));
    EXPECT_FALSE(CreateDirectoryA(made.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(CreateDirectoryA((dir + "\\a\\b").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_TRUE(CreateDirectoryA((made + "\\DETAIL\\").c_str(), nullptr));
    EXPECT_EQ(GetFileAttributesA((made + "\\DETAIL").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
}

TEST_F(FilesTest, DeleteRemovesOneFileByItsWindowsNameAndRefusesAFolder) {
    Put(dir + "/DELME.TXT", "x");
    EXPECT_TRUE(DeleteFileA((dir + "\\delme.txt").c_str()));
    EXPECT_FALSE(std::filesystem::exists(dir + "/DELME.TXT"));
    EXPECT_FALSE(DeleteFileA((dir + "\\delme.txt").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(DeleteFileA((dir + "\\no\\delme.txt").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    std::filesystem::create_directory(dir + "/sub");
    EXPECT_FALSE(DeleteFileA((dir + "\\sub").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/sub"));
}

}  // namespace
