// The Windows side of the files (executables the stand-in programs install) with their short names, and the
// environment as Windows programs expand it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/environment.h"
#include "platform/files.h"

namespace {

struct SystemFiles : ::testing::Test {
    void SetUp() override {
        platform::ClearSystemFiles();
        // In this order, so the second "Program…" folder is PROGRA~2.
        ASSERT_TRUE(platform::AddSystemFile("C:\\Program Files\\Crane\\CRANE.EXE"));
        ASSERT_TRUE(platform::AddSystemFile("C:\\Program Files (x86)\\Map Tools\\route planner.exe"));
        ASSERT_TRUE(platform::AddSystemFile("C:\\Program Files\\Crane\\a.b.c.txt"));
        ASSERT_TRUE(platform::AddSystemFile("C:\\Program Files\\Crane\\[x]+y.tool"));
        ASSERT_TRUE(platform::AddSystemFile("C:\\Program Files\\ソ\\ソフトウェア地図.exe"));
        ASSERT_TRUE(platform::AddSystemFile("C:\\Program Files\\Crane\\MAPSERVE.EXE"));
    }
    void TearDown() override { platform::ClearSystemFiles(); }

    // GetLongPathNameA's answer as text; "" when it fails, which it must say by answering 0 and leaving the
    // buffer alone.
    static std::string Long(const char* path) {
        char buffer[400];
        std::memset(buffer, 'z', sizeof buffer);
        DWORD n = GetLongPathNameA(path, buffer, sizeof buffer);
        EXPECT_LT(n, sizeof buffer) << "the buffer holds any long form here";
        if (n == 0) {
            EXPECT_EQ(buffer[0], 'z');
            return std::string();
        }
        EXPECT_EQ(std::strlen(buffer), n);
        return std::string(buffer, n);
    }
};

}  // namespace

TEST_F(SystemFiles, ShortAndLongFormsOfEachComponentGiveTheLongPath) {
    struct Case {
        const char* in;
        const char* out;  // "" : names nothing
    } cases[] = {
        {"C:\\PROGRA~1\\CRANE\\CRANE.EXE", "C:\\Program Files\\Crane\\CRANE.EXE"},
        {"c:\\progra~1\\crane\\crane.exe", "c:\\Program Files\\Crane\\CRANE.EXE"},  // the drive as given
        {"C:\\Program Files\\Crane\\CRANE.EXE", "C:\\Program Files\\Crane\\CRANE.EXE"},
        {"C:/PROGRA~1/Crane/CRANE.EXE", "C:/Program Files/Crane/CRANE.EXE"},  // separators as given
        {"C:\\PROGRA~2\\MAPTOO~1\\ROUTEP~1.EXE", "C:\\Program Files (x86)\\Map Tools\\route planner.exe"},
        {"C:\\PROGRA~1\\Crane\\ABC~1.TXT", "C:\\Program Files\\Crane\\a.b.c.txt"},  // all dots but the last go
        {"C:\\PROGRA~1\\Crane\\_X__Y~1.TOO", "C:\\Program Files\\Crane\\[x]+y.tool"},  // characters no short name holds
        {"C:\\PROGRA~1\\ソ\\ソフト~1.EXE", "C:\\Program Files\\ソ\\ソフトウェア地図.exe"},  // six bytes: three characters
        {"C:\\PROGRA~1\\", "C:\\Program Files\\"},
        {"C:\\PROGRA~1", "C:\\Program Files"},
        {"C:\\PROGRA~3\\Crane\\CRANE.EXE", ""},
        {"C:\\PROGRA~1\\Crane\\CRANE.EXE\\more", ""},  // through a file
        {"C:\\PROGRA~1\\CRANE~1\\CRANE.EXE", ""},      // "Crane" is a short name itself: it gets no other
        {"C:\\PROGRA~1\\Crane\\CRANE~1.EXE", ""},
        {"C:\\PROGRA~1\\Crane\\MAPSER~1.EXE", ""},  // eight and three
        {"D:\\PROGRA~1\\Crane\\CRANE.EXE", ""},
        {"PROGRA~1\\Crane\\CRANE.EXE", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Long(c.in), c.out);
    }
}

// Each way a path fails, with the reason Windows gives; ".", ".." and doubled separators walk as Windows walks
// them and stay in the answer as given.
TEST_F(SystemFiles, MissingNamesFailWithWindowsReasonAndDotsAndDoubledSeparatorsAreWalked) {
    struct Case {
        const char* in;
        const char* out;  // "" : fails with `error`
        DWORD error;
    } cases[] = {
        {"C:\\PROGRA~1\\Crane\\NOPE.EXE", "", ERROR_FILE_NOT_FOUND},  // a missing file in a folder that is there
        {"C:\\PROGRA~1\\Nope\\CRANE.EXE", "", ERROR_PATH_NOT_FOUND},  // a missing folder on the way
        {"C:\\PROGRA~1\\Crane\\CRANE.EXE\\more", "", ERROR_PATH_NOT_FOUND},
        {"C:\\PROGRA~1\\Crane\\CRANE.EXE\\", "", ERROR_INVALID_NAME},  // a file followed by a separator
        {"C:\\PROGRA~1\\Crane\\CRANE.EXE/", "", ERROR_INVALID_NAME},
        {"C:\\PROGRA~1\\.\\Crane\\CRANE.EXE", "C:\\Program Files\\.\\Crane\\CRANE.EXE", 0},
        {"C:\\PROGRA~1\\Crane\\..\\ソ\\ソフト~1.EXE", "C:\\Program Files\\Crane\\..\\ソ\\ソフトウェア地図.exe", 0},
        {"C:\\..\\PROGRA~1\\CRANE\\CRANE.EXE", "C:\\..\\Program Files\\Crane\\CRANE.EXE", 0},  // ".." at the root
        {"C:\\PROGRA~1\\Crane\\..\\CRANE.EXE", "", ERROR_FILE_NOT_FOUND},  // ".." left the folder of the file
        {"C:\\PROGRA~1\\\\CRANE\\\\\\CRANE.EXE", "C:\\Program Files\\\\Crane\\\\\\CRANE.EXE", 0},
        {"C:\\\\PROGRA~1/\\CRANE\\CRANE.EXE", "C:\\\\Program Files/\\Crane\\CRANE.EXE", 0},
        {"C:\\PROGRA~1\\Crane\\\\", "C:\\Program Files\\Crane\\\\", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        SetLastError(0);
        EXPECT_EQ(Long(c.in), c.out);
        if (!*c.out) {
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
}

// The ANSI form takes paths shorter than MAX_PATH; the long form of one may be longer and is answered in full.
TEST_F(SystemFiles, APathOfMaxPathBytesFailsButALongerLongFormIsAnswered) {
    std::string in = "C:\\PROGRA~1\\CRANE";
    while (in.size() < MAX_PATH - 1 - std::strlen("\\CRANE.EXE")) in += "\\.";
    in += "\\CRANE.EXE";
    ASSERT_EQ(in.size(), MAX_PATH - 1u);
    const std::string want = "C:\\Program Files\\Crane" + in.substr(std::strlen("C:\\PROGRA~1\\CRANE"));
    ASSERT_GT(want.size(), MAX_PATH - 1u);
    char buffer[MAX_PATH + 16];
    EXPECT_EQ(GetLongPathNameA(in.c_str(), buffer, MAX_PATH), want.size() + 1);
    EXPECT_EQ(GetLongPathNameA(in.c_str(), buffer, sizeof buffer), want.size());
    EXPECT_EQ(std::string(buffer), want);
    std::string full = in;
    full.insert(2, "\\");  // MAX_PATH bytes, with a doubled separator
    SetLastError(0);
    EXPECT_EQ(Long(full.c_str()), "");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
}

// MAX_PATH counts characters, not bytes: a Japanese path of fewer characters is taken however many bytes it holds.
// A lead byte at the very end is one character.
TEST_F(SystemFiles, TheLimitCountsCharactersNotBytes) {
    std::string folder;
    for (int i = 0; i < 100; ++i) folder += "地";
    ASSERT_TRUE(platform::AddSystemFile(("C:\\" + folder + "\\CRANE.EXE").c_str()));
    ASSERT_TRUE(platform::AddSystemFile(("C:\\Program Files\\" + folder + folder.substr(0, 40) + "\\CRANE.EXE").c_str()));
    // "C:\地…地" then k times "\." and the file: 113 + 2k characters.
    auto padded = [&](int k, const char* between, const char* after) {
        std::string path = "C:\\" + folder;
        for (int i = 0; i < k; ++i) path += "\\.";
        return path + between + "\\CRANE.EXE" + after;
    };
    struct Case {
        const char* what;
        std::string in;  // every one more than MAX_PATH bytes
        DWORD error;     // 0: answered as given
    } cases[] = {
        {"259 characters", padded(73, "", ""), 0},
        {"260 characters", padded(73, "\\", ""), ERROR_FILENAME_EXCED_RANGE},
        {"258 characters and a lead byte at the end", padded(72, "\\", "\x83"), ERROR_FILE_NOT_FOUND},
        {"259 characters and a lead byte at the end", padded(73, "", "\x83"), ERROR_FILENAME_EXCED_RANGE},
        {"147 characters in 267 bytes", "C:\\Program Files\\" + folder + folder.substr(0, 40) + "\\CRANE.EXE", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string buffer(1024, 'z');
        SetLastError(0);
        const DWORD n = GetLongPathNameA(c.in.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (c.error == 0) {
            EXPECT_EQ(n, c.in.size());
            EXPECT_EQ(buffer.substr(0, n), c.in);
        } else {
            EXPECT_EQ(n, 0u);
            EXPECT_EQ(GetLastError(), c.error);
            EXPECT_EQ(buffer[0], 'z');
        }
    }
}

TEST_F(SystemFiles, TheBufferGetsTheTextOnlyWhenItHoldsItAndItsNul) {
    const char* in = "C:\\PROGRA~1\\CRANE\\CRANE.EXE";
    const std::string want = "C:\\Program Files\\Crane\\CRANE.EXE";  // 32 bytes
    char buffer[64];
    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(GetLongPathNameA(in, buffer, static_cast<DWORD>(want.size())), want.size() + 1);
    EXPECT_EQ(buffer[0], 'z');
    EXPECT_EQ(GetLongPathNameA(in, nullptr, 0), want.size() + 1);
    EXPECT_EQ(GetLongPathNameA(in, buffer, static_cast<DWORD>(want.size() + 1)), want.size());
    EXPECT_EQ(std::string(buffer), want);
    // One buffer for both, as Windows allows.
    char same[64] = "C:\\PROGRA~1\\CRANE\\CRANE.EXE";
    EXPECT_EQ(GetLongPathNameA(same, same, sizeof same), want.size());
    EXPECT_EQ(std::string(same), want);
    SetLastError(0);
    EXPECT_EQ(GetLongPathNameA(nullptr, buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(SystemFiles, AFileOnThisMachinesDiskIsItsOwnLongForm) {
    std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("system_files_" + std::to_string(::getpid()) + ".exe");
    std::ofstream(file) << "x";
    EXPECT_EQ(Long(file.c_str()), file.string());
    std::filesystem::remove(file);
    EXPECT_EQ(Long(file.c_str()), "");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(SystemFiles, OnlyAbsolutePathsThatRunThroughFoldersAreAdded) {
    EXPECT_FALSE(platform::AddSystemFile("Program Files\\x.exe"));
    EXPECT_FALSE(platform::AddSystemFile("C:\\Program Files\\Crane\\CRANE.EXE\\inner.exe"));
    EXPECT_FALSE(platform::AddSystemFile("C:\\Program Files\\Crane"));  // a folder is no file
    EXPECT_FALSE(platform::AddSystemFile("C:\\Program Files\\"));
    EXPECT_TRUE(platform::AddSystemFile("C:\\Program Files\\Crane\\CRANE.EXE"));  // again: nothing changes
    EXPECT_EQ(Long("C:\\PROGRA~1\\CRANE\\CRANE.EXE"), "C:\\Program Files\\Crane\\CRANE.EXE");
    platform::ClearSystemFiles();
    EXPECT_EQ(Long("C:\\PROGRA~1\\CRANE\\CRANE.EXE"), "");
}

TEST(ExpandEnvironmentStrings, VariablesWithoutRegardToCaseTheMachinesOwnFirst) {
    ::unsetenv("ProgramFiles");
    ::unsetenv("PROGRAMFILES");
    ::unsetenv("SystemRoot");
    ::unsetenv("SystemDrive");
    ::setenv("PINLORE_MAPS_DIR", "D:\\Maps", 1);
    ::setenv("SYSTEMROOT", "E:\\Win", 1);
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"%ProgramFiles%\\Crane\\CRANE.EXE /Automation", "C:\\Program Files\\Crane\\CRANE.EXE /Automation"},
        {"%programfiles(X86)%\\x.exe", "C:\\Program Files (x86)\\x.exe"},
        {"%pinlore_maps_dir%\\crane.exe", "D:\\Maps\\crane.exe"},
        {"%SystemRoot%\\notepad.exe", "E:\\Win\\notepad.exe"},  // the machine's value before the default
        {"%SystemDrive%%PINLORE_MAPS_DIR%", "C:D:\\Maps"},
        {"%NO_SUCH_VARIABLE_HERE%\\a", "%NO_SUCH_VARIABLE_HERE%\\a"},
        {"%NO_SUCH_VARIABLE_HERE%%SystemDrive%\\a", "%NO_SUCH_VARIABLE_HERE%C:\\a"},  // an unknown, then a known one
        {"%", "%"},
        {"a % b", "a % b"},
        {"%SystemDrive%%", "C:%"},
        {"%%SystemDrive%", "%C:"},
        {"100%", "100%"},
        {"%%", "%%"},
        {"ソ%SystemDrive%ソ", "ソC:ソ"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        char buffer[260];
        DWORD n = ExpandEnvironmentStringsA(c.in, buffer, sizeof buffer);
        EXPECT_EQ(n, std::strlen(c.out) + 1);
        EXPECT_STREQ(buffer, c.out);
    }
    ::unsetenv("PINLORE_MAPS_DIR");
    ::unsetenv("SYSTEMROOT");
}

// As Windows' ANSI form: the buffer must hold the text, its NUL and one byte more.
TEST(ExpandEnvironmentStrings, TheBufferGetsTheTextOnlyWhenItHoldsItAllAndOneByteMore) {
    ::unsetenv("SystemDrive");
    char buffer[8];
    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(ExpandEnvironmentStringsA("%SystemDrive%\\ab", buffer, 5), 6u);  // "C:\ab" and its NUL
    EXPECT_EQ(ExpandEnvironmentStringsA("%SystemDrive%\\ab", buffer, 6), 6u);
    EXPECT_EQ(buffer[0], 'z');
    EXPECT_EQ(ExpandEnvironmentStringsA("%SystemDrive%\\ab", nullptr, 0), 6u);
    EXPECT_EQ(ExpandEnvironmentStringsA("%SystemDrive%\\ab", buffer, 7), 6u);
    EXPECT_STREQ(buffer, "C:\\ab");
    EXPECT_EQ(buffer[7], 'z');
    SetLastError(0);
    EXPECT_EQ(ExpandEnvironmentStringsA(nullptr, buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}
