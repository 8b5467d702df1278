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

    // GetLongPathNameA's answer as text; "" with the count when it fails.
    static std::string Long(const char* path) {
        char buffer[260];
        DWORD n = GetLongPathNameA(path, buffer, sizeof buffer);
        return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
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

TEST(ExpandEnvironmentStrings, TheBufferGetsTheTextOnlyWhenItHoldsItAll) {
    ::unsetenv("SystemDrive");
    char buffer[8];
    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(ExpandEnvironmentStringsA("%SystemDrive%\\ab", buffer, 5), 6u);  // "C:\ab" and its NUL
    EXPECT_EQ(buffer[0], 'z');
    EXPECT_EQ(ExpandEnvironmentStringsA("%SystemDrive%\\ab", nullptr, 0), 6u);
    EXPECT_EQ(ExpandEnvironmentStringsA("%SystemDrive%\\ab", buffer, 6), 6u);
    EXPECT_STREQ(buffer, "C:\\ab");
    SetLastError(0);
    EXPECT_EQ(ExpandEnvironmentStringsA(nullptr, buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}
