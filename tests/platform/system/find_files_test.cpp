// Listing a folder by a wildcard name, and following the symbolic links at the end of a path.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"

namespace {

namespace fs = std::filesystem;

class FolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/p2find.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        if (!oldCwd.empty()) {
            EXPECT_EQ(chdir(oldCwd.c_str()), 0);
        }
        fs::remove_all(dir);
    }
    void Put(const std::string& name, const std::string& bytes) {
        std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    }
    // The names FindFirstFileA / FindNextFileA give for the pattern, in their order; "!" and the error when none.
    static std::vector<std::string> List(const std::string& pattern) {
        std::vector<std::string> names;
        WIN32_FIND_DATAA found;
        const HANDLE h = FindFirstFileA(pattern.c_str(), &found);
        if (h == INVALID_HANDLE_VALUE) return {"!" + std::to_string(GetLastError())};
        do names.push_back(found.cFileName);
        while (FindNextFileA(h, &found));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(h));
        return names;
    }

    std::string dir;
    std::string oldCwd;
};

using Names = std::vector<std::string>;

TEST_F(FolderTest, WildcardsMatchWholeCharactersIgnoringAsciiCase) {
    for (const char* name : {"a.v04", "B.V04", "c.v04x", "d.v0", "ab.v04", "ソ.v04", "x.txt", "a.b.c", "aXbYbZc", "q_"})
        Put(name, "12345");
    ASSERT_TRUE(fs::create_directory(dir + "/sub.v04"));
    struct Case {
        const char* pattern;
        Names names;
    };
    const Case cases[] = {
        {"*.V04", {"B.V04", "a.v04", "ab.v04", "sub.v04", "ソ.v04"}},  // in byte order
        {"?.v04", {"B.V04", "a.v04", "ソ.v04"}},                        // ソ (83 5C) is one character
        {"A*", {"a.b.c", "a.v04", "aXbYbZc", "ab.v04"}},
        {"a*b*c", {"a.b.c", "aXbYbZc"}},                                // back to the last '*' on a mismatch
        {"*c", {"a.b.c", "aXbYbZc"}},
        {"ソ*", {"ソ.v04"}},  // its trail byte 5C is no separator
        {"x.txt", {"x.txt"}},
        {"*.v0", {"d.v0"}},
        {"Q_*", {"q_"}},   // a star matches no character at all at the end
        {"q_**", {"q_"}},  // however many stars
        {"*.none", {"!" + std::to_string(ERROR_FILE_NOT_FOUND)}},
    };
    for (const Case& c : cases) EXPECT_EQ(List(dir + "\\" + c.pattern), c.names) << c.pattern;
    // "." and ".." are never listed.
    EXPECT_EQ(List(dir + "/*").size(), 11u);
    EXPECT_EQ(List(dir + "/none/*"), Names{"!" + std::to_string(ERROR_PATH_NOT_FOUND)});
}

TEST_F(FolderTest, EntriesCarryAttributesAndSize) {
    Put("a.v04", "12345");
    ASSERT_TRUE(fs::create_directory(dir + "/sub.v04"));
    WIN32_FIND_DATAA found;
    const HANDLE h = FindFirstFileA((dir + "/*.v04").c_str(), &found);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(found.cFileName, "a.v04");
    EXPECT_EQ(found.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(found.nFileSizeLow, 5u);
    ASSERT_TRUE(FindNextFileA(h, &found));
    EXPECT_STREQ(found.cFileName, "sub.v04");
    EXPECT_EQ(found.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_FALSE(FindNextFileA(h, &found));
    EXPECT_TRUE(FindClose(h));
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
}

TEST_F(FolderTest, ABareNameListsTheCurrentFolder) {
    Put("a.v04", "");
    oldCwd = fs::current_path().string();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    EXPECT_EQ(List("*.V04"), Names{"a.v04"});
}

TEST_F(FolderTest, LinksAreFollowedToTheFileTheyName) {
    ASSERT_TRUE(fs::create_directories(dir + "/A"));
    ASSERT_TRUE(fs::create_directories(dir + "/B"));
    Put("B/real.dat", "x");
    fs::create_symlink("../B/real.dat", dir + "/A/h.dat");           // relative: from the link's folder
    fs::create_symlink("h.dat", dir + "/A/chain.dat");               // a chain of two
    fs::create_symlink(dir + "/B/new.dat", dir + "/A/missing.dat");  // a target not there yet
    fs::create_symlink("loop2", dir + "/A/loop1");
    fs::create_symlink("loop1", dir + "/A/loop2");
    struct Case {
        std::string path;
        std::string target;
    };
    const Case cases[] = {
        {dir + "/A/h.dat", dir + "/A/../B/real.dat"},
        {dir + "\\A\\H.DAT", dir + "/A/../B/real.dat"},  // a plug-in's path: '\' and any ASCII case
        {dir + "/A/chain.dat", dir + "/A/../B/real.dat"},
        {dir + "/A/missing.dat", dir + "/B/new.dat"},
        {dir + "/B/real.dat", dir + "/B/real.dat"},    // no link
        {dir + "\\B\\real.dat", dir + "\\B\\real.dat"},  // no link: as given
        {dir + "/none", dir + "/none"},
        {dir + "/A/loop1", dir + "/A/loop1"},  // cannot be followed: as given
    };
    for (const Case& c : cases) EXPECT_EQ(platform::LinkTarget(c.path.c_str()).str(), c.target) << c.path;

    std::string final;
    errno = 0;
    EXPECT_FALSE(platform::FollowLinks(dir + "/A/loop1", &final));
    EXPECT_EQ(errno, ELOOP);
}

// A link the kernel makes for an open file names no place in a folder: it is where the following stops.
TEST_F(FolderTest, KernelLinksToOpenFilesAreNotFollowed) {
    Put("out", "");
    const int fd = ::open((dir + "/out").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string own = "/proc/self/fd/" + std::to_string(fd);
    fs::create_symlink(own, dir + "/stdout");
    std::string final;
    EXPECT_TRUE(platform::FollowLinks(dir + "/stdout", &final));
    EXPECT_EQ(final, own);
    EXPECT_TRUE(platform::FollowLinks(own, &final));
    EXPECT_EQ(final, own);
    ::close(fd);
}

}  // namespace
