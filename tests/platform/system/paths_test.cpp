/*
 * Checks the path helpers against both kinds of separator and against double-byte characters whose
 * trail byte is a backslash. Each test feeds a table of inputs through one function and compares
 * the resulting string. Where the function edits in place, it also compares the returned pointer
 * or flag. Buffers are MAX_PATH bytes filled by strcpy. The last tests cover the mapping to OS
 * paths and the special-folder lookups, which answer only for a folder the host has set.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// ソ = 83 5C and 表 = 95 5C: their trail byte is a backslash and must never split a path.
namespace {

struct Case {
    const char* in;
    const char* expected;
};

// The last name begins after the final separator that has a name after it. So "C:\\dir\\" yields
// "dir\\", and a bare drive or root is returned whole.
TEST(PathFindFileName, LastComponentAfterEitherSeparator) {
    const Case cases[] = {
        {"C:\\dir\\file.txt", "file.txt"},
        {"dir/sub/file", "file"},
        {"C:\\dir\\", "dir\\"},
        {"C:\\dir\\\\", "dir\\\\"},  // the trailing separators all stay with the name
        {"C:\\", "C:\\"},            // a root is its own last name
        {"C:/", "C:/"},
        {"C:file", "file"},
        {"C:\\ソx.txt", "ソx.txt"},
        {"C:\\表\\ソ", "ソ"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(PathFindFileNameA(c.in), c.expected) << c.in;
}

// Only a dot in the last component counts. "file.my ext" gives "", so a space after the dot means
// no extension, while "my trip.v04" shows that a space before the dot is allowed.
TEST(PathFindExtension, LastDotOfTheLastComponent) {
    const Case cases[] = {
        {"a\\b.c\\file.txt", ".txt"},
        {"a.b\\file", ""},
        {"a.b/file", ""},
        {"file.tar.gz", ".gz"},
        {"x.ソ", ".ソ"},
        {"dir.表\\f", ""},
        {"my trip.v04", ".v04"},
        {"file.my ext", ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(PathFindExtensionA(c.in), c.expected) << c.in;
    // With no extension the result is the string's terminating NUL, not null: "abc" gives abc + 3.
    const char* noExtension = "abc";
    EXPECT_EQ(PathFindExtensionA(noExtension), noExtension + 3);
}

TEST(PathRemoveExtension, CutsOnlyTheFileExtension) {
    const Case cases[] = {
        {"dir.d\\file", "dir.d\\file"},
        {"C:\\a\\file.txt", "C:\\a\\file"},
        {"ソ.txt", "ソ"},
    };
    for (const Case& c : cases) {
        char buf[MAX_PATH];
        std::strcpy(buf, c.in);
        PathRemoveExtensionA(buf);
        EXPECT_STREQ(buf, c.expected) << c.in;
    }
}

// The flag says whether the buffer changed. A root such as "C:\\" or "/" and the empty string are
// left alone and give FALSE. "C:File" keeps its drive "C:", "\\File" keeps the root "\\", and
// "C:\\表" keeps "C:\\" although 表 ends in byte 5C.
TEST(PathRemoveFileSpec, RemovesLastComponentKeepsRoot) {
    struct {
        const char* in;
        const char* expected;
        BOOL changed;
    } cases[] = {
        {"C:\\Dir\\File.txt", "C:\\Dir", TRUE},
        {"C:\\Dir\\", "C:\\Dir", TRUE},
        {"C:\\", "C:\\", FALSE},
        {"C:File", "C:", TRUE},
        {"\\File", "\\", TRUE},
        {"File", "", TRUE},
        {"/tmp", "/", TRUE},
        {"/", "/", FALSE},
        {"C:\\表", "C:\\", TRUE},
        {"dir\\ソ\\x", "dir\\ソ", TRUE},
        {"", "", FALSE},
    };
    for (const auto& c : cases) {
        char buf[MAX_PATH];
        std::strcpy(buf, c.in);
        EXPECT_EQ(PathRemoveFileSpecA(buf), c.changed) << c.in;
        EXPECT_STREQ(buf, c.expected) << c.in;
    }
}

TEST(PathAddBackslash, AppendsUnlessPresent) {
    const Case cases[] = {
        {"C:\\dir", "C:\\dir\\"},
        {"C:\\dir\\", "C:\\dir\\"},
        {"a/b/", "a/b/"},
        {"ソ", "ソ\\"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char buf[MAX_PATH];
        std::strcpy(buf, c.in);
        // The return points at the NUL at the new end: "C:\\dir" grows to 7 bytes and returns buf
        // + 7. An empty string gets no backslash.
        EXPECT_EQ(PathAddBackslashA(buf), buf + std::strlen(c.expected)) << c.in;
        EXPECT_STREQ(buf, c.expected) << c.in;
    }
}

// A string of MAX_PATH - 1 bytes already fills the buffer with its NUL, so the call returns null
// and leaves the string alone. With one byte fewer, the backslash lands at MAX_PATH - 2 and the
// return points at the NUL at MAX_PATH - 1.
TEST(PathAddBackslash, RefusesToOverflowMaxPath) {
    char buf[MAX_PATH];
    std::memset(buf, 'a', MAX_PATH - 1);
    buf[MAX_PATH - 1] = '\0';  // full: no room for one more byte
    EXPECT_EQ(PathAddBackslashA(buf), nullptr);
    EXPECT_EQ(std::strlen(buf), size_t{MAX_PATH - 1});
    buf[MAX_PATH - 2] = '\0';
    EXPECT_EQ(PathAddBackslashA(buf), buf + MAX_PATH - 1);
    EXPECT_EQ(buf[MAX_PATH - 2], '\\');
}

TEST(PathRemoveBackslash, RemovesTrailingSeparatorButNotRootOrTrailByte) {
    struct {
        const char* in;
        const char* expected;
        size_t answer;  // offset of the returned pointer
    } cases[] = {
        {"C:\\dir\\", "C:\\dir", 6},
        {"a/", "a", 1},
        {"C:\\", "C:\\", 2},
        {"\\", "\\", 0},
        {"xソ", "xソ", 1},
        {"abc", "abc", 2},
    };
    for (const auto& c : cases) {
        char buf[MAX_PATH];
        std::strcpy(buf, c.in);
        // The return points at where the removed backslash was ("C:\\dir\\" gives 6). When nothing
        // is removed, it points at the last character: "abc" gives 2, "C:\\" gives 2, and "xソ"
        // gives 1, the lead byte of ソ taken as one whole character.
        EXPECT_EQ(PathRemoveBackslashA(buf), buf + c.answer) << c.in;
        EXPECT_STREQ(buf, c.expected) << c.in;
    }
}

TEST(ToOsPath, MapsSeparatorsButNotTrailBytes) {
    EXPECT_EQ(platform::ToOsPath("C:\\dir\\ソ\\表.txt"), "C:/dir/ソ/表.txt");
    EXPECT_EQ(platform::ToOsPath("\\tmp\\x"), "/tmp/x");
    // This checks the source encoding: the literal must be the two bytes 83 5C, or every
    // trail-byte case in this file would test nothing.
    EXPECT_EQ(std::string("ソ"), "\x83\x5C");
}

TEST(SpecialFolder, AnswersOnlyWhatTheHostSet) {
    // Clearing first keeps the test independent of any path set earlier in the process.
    platform::SetSpecialFolderPath(CSIDL_APPDATA, nullptr);
    // pidl starts non-null, so the check below shows that a failing lookup writes null into it.
    LPITEMIDLIST pidl = reinterpret_cast<LPITEMIDLIST>(1);
    EXPECT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_APPDATA, &pidl), E_FAIL);
    EXPECT_EQ(pidl, nullptr);
    // Likewise "junk" shows that a failing lookup empties the output buffer.
    char path[MAX_PATH] = "junk";
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path), E_FAIL);
    EXPECT_STREQ(path, "");

    // The path comes back byte for byte: its backslash is not turned into '/'.
    platform::SetSpecialFolderPath(CSIDL_APPDATA, "/home/u/.appdata\\ソ");
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_APPDATA, &pidl), S_OK);
    ASSERT_NE(pidl, nullptr);
    EXPECT_TRUE(SHGetPathFromIDListA(pidl, path));
    EXPECT_STREQ(path, "/home/u/.appdata\\ソ");
    // The item list made by SHGetSpecialFolderLocation is released with ILFree.
    ILFree(pidl);
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    EXPECT_STREQ(path, "/home/u/.appdata\\ソ");
    EXPECT_FALSE(SHGetPathFromIDListA(nullptr, path));
    // Cleared again so that later tests see no APPDATA folder.
    platform::SetSpecialFolderPath(CSIDL_APPDATA, nullptr);
}

}  // namespace
