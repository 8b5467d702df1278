// A write set: what a writer writes through the platform's files reaches its paths all together on commit, and
// nothing of it on abort.
#include "platform/write_set.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

class WriteSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/p2writeset.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    static std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void Put(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static mode_t ModeOf(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    }
    static bool WriteWithCFile(const std::string& path, const std::string& bytes,
                               UINT flags = CFile::modeCreate | CFile::modeWrite) {
        CFile f;
        if (!f.Open(path.c_str(), flags)) return false;
        f.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        f.Close();
        return f.GetErrorCode() == 0;
    }
    // Every name under dir, so that a temporary left over shows.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(dir)) names.insert(e.path().lexically_relative(dir).string());
        return names;
    }

    std::string dir;
};

// A main file and side files in new folders, as an export with memo files writes them.
void WriteLikeAnExport(const std::string& dir, const std::string& text) {
    CFile main;
    ASSERT_TRUE(main.Open((dir + "/tokyo.dat").c_str(), CFile::modeCreate | CFile::modeWrite));
    main.Write(text.data(), static_cast<UINT>(text.size()));
    ASSERT_TRUE(CreateDirectoryA((dir + "/tokyo").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((dir + "/tokyo/DETAIL").c_str(), nullptr));
    for (const char* name : {"\\tokyo\\DETAIL\\10.TXT", "\\tokyo\\DETAIL\\11.TXT", "\\old.txt"}) {
        std::FILE* f = platform::FOpen((dir + name).c_str(), "wb");
        ASSERT_NE(f, nullptr) << name;
        std::fputs((text + name).c_str(), f);
        ASSERT_EQ(std::fclose(f), 0);
    }
    main.Close();
}

}  // namespace

TEST_F(WriteSetTest, NothingReachesThePathsBeforeCommitAndNothingStaysAfterAbort) {
    Put(dir + "/tokyo.dat", "old main");
    Put(dir + "/old.txt", "old side");
    const std::set<std::string> before = Names();
    {
        platform::WriteSet set;
        WriteLikeAnExport(dir, "new");
        EXPECT_EQ(Slurp(dir + "/tokyo.dat"), "old main");
        EXPECT_EQ(Slurp(dir + "/old.txt"), "old side");
        EXPECT_FALSE(fs::exists(dir + "/tokyo/DETAIL/10.TXT"));
        // The writer itself sees what it wrote.
        EXPECT_EQ(GetFileAttributesA((dir + "/tokyo/DETAIL/10.TXT").c_str()), DWORD{FILE_ATTRIBUTE_ARCHIVE});
        CFile back;
        ASSERT_TRUE(back.Open((dir + "/tokyo.dat").c_str(), CFile::modeRead));
        char buffer[8] = {};
        EXPECT_EQ(back.Read(buffer, sizeof buffer), 3u);
        EXPECT_EQ(std::string(buffer), "new");
        std::FILE* side = platform::FOpen((dir + "/TOKYO/detail/10.txt").c_str(), "rb");  // any ASCII case
        ASSERT_NE(side, nullptr);
        EXPECT_EQ(std::fgetc(side), 'n');
        std::fclose(side);
    }  // ends without commit
    EXPECT_EQ(Names(), before);
    EXPECT_EQ(Slurp(dir + "/tokyo.dat"), "old main");
    EXPECT_EQ(Slurp(dir + "/old.txt"), "old side");
    EXPECT_EQ(GetFileAttributesA((dir + "/tokyo/DETAIL/10.TXT").c_str()), INVALID_FILE_ATTRIBUTES);

    platform::WriteSet set;
    WriteLikeAnExport(dir, "new");
    std::string error;
    ASSERT_TRUE(set.Commit(&error)) << error;
    EXPECT_EQ(Slurp(dir + "/tokyo.dat"), "new");
    EXPECT_EQ(Slurp(dir + "/tokyo/DETAIL/10.TXT"), "new\\tokyo\\DETAIL\\10.TXT");
    EXPECT_EQ(Slurp(dir + "/tokyo/DETAIL/11.TXT"), "new\\tokyo\\DETAIL\\11.TXT");
    EXPECT_EQ(Slurp(dir + "/old.txt"), "new\\old.txt");
    EXPECT_EQ(Names(), (std::set<std::string>{"old.txt", "tokyo", "tokyo.dat", "tokyo/DETAIL", "tokyo/DETAIL/10.TXT",
                                              "tokyo/DETAIL/11.TXT"}));
}

// Once the set is over, files are written directly again.
TEST_F(WriteSetTest, OutsideASetFilesAreWrittenInPlace) {
    {
        platform::WriteSet set;
        ASSERT_TRUE(WriteWithCFile(dir + "/a.txt", "staged"));
        set.Abort();
        ASSERT_TRUE(WriteWithCFile(dir + "/b.txt", "direct"));
    }
    EXPECT_FALSE(fs::exists(dir + "/a.txt"));
    EXPECT_EQ(Slurp(dir + "/b.txt"), "direct");
}

// An exclusive creation, as a memo writer claims a free name: a name the set has staged is taken.
TEST_F(WriteSetTest, AStagedNameIsTakenForAnExclusiveCreation) {
    Put(dir + "/OLD_001.TXT", "kept");
    platform::WriteSet set;
    EXPECT_EQ(platform::FOpen((dir + "/OLD_001.TXT").c_str(), "wbx"), nullptr);
    EXPECT_EQ(errno, EEXIST);
    std::FILE* f = platform::FOpen((dir + "/NEW_001.TXT").c_str(), "wbx");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    errno = 0;
    EXPECT_EQ(platform::FOpen((dir + "/new_001.txt").c_str(), "wbx"), nullptr);
    EXPECT_EQ(errno, EEXIST);
    ASSERT_TRUE(set.Commit(nullptr));
    EXPECT_TRUE(fs::exists(dir + "/NEW_001.TXT"));
    EXPECT_EQ(Slurp(dir + "/OLD_001.TXT"), "kept");
}

// Opening without truncation starts from what the file holds; a second truncating open of a staged file empties it.
TEST_F(WriteSetTest, OpensThatKeepTheContentStartFromIt) {
    Put(dir + "/keep.bin", "0123456789");
    Put(dir + "/append.txt", "line 1\n");
    Put(dir + "/again.txt", "old");
    platform::WriteSet set;
    CFile f;
    ASSERT_TRUE(f.Open((dir + "/keep.bin").c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite));
    EXPECT_EQ(f.GetLength(), 10u);
    f.Seek(4, CFile::begin);
    f.Write("ab", 2);
    f.Close();
    std::FILE* a = platform::FOpen((dir + "/append.txt").c_str(), "ab");
    ASSERT_NE(a, nullptr);
    std::fputs("line 2\n", a);
    std::fclose(a);
    ASSERT_TRUE(WriteWithCFile(dir + "/again.txt", "first and longer"));
    ASSERT_TRUE(WriteWithCFile(dir + "/again.txt", "second"));
    ASSERT_TRUE(set.Commit(nullptr));
    EXPECT_EQ(Slurp(dir + "/keep.bin"), "0123ab6789");
    EXPECT_EQ(Slurp(dir + "/append.txt"), "line 1\nline 2\n");
    EXPECT_EQ(Slurp(dir + "/again.txt"), "second");
}

// The temporary is the writer's alone while it is written; in place, a file keeps its bits and a new one gets the
// usual ones. Its name has a short fixed length, so the longest legal name can be written too.
TEST_F(WriteSetTest, PermissionBitsAndTheTemporarysName) {
    Put(dir + "/kept.txt", "old");
    ::chmod((dir + "/kept.txt").c_str(), 0640);
    const std::string longest = dir + "/" + std::string(251, 'L') + ".xml";
    Put(longest, "old");
    const mode_t mask = ::umask(022);
    platform::WriteSet set;
    ASSERT_TRUE(WriteWithCFile(dir + "/kept.txt", "new"));
    ASSERT_TRUE(WriteWithCFile(dir + "/fresh.txt", "new"));
    ASSERT_TRUE(WriteWithCFile(longest, "new"));
    int temporaries = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(".pinlore-", 0) != 0) continue;
        ++temporaries;
        EXPECT_EQ(name.size(), std::string(".pinlore-xxxxxxxx.tmp").size()) << name;
        EXPECT_EQ(ModeOf(e.path().string()), 0600u) << name;
    }
    EXPECT_EQ(temporaries, 3);
    std::string error;
    EXPECT_TRUE(set.Commit(&error)) << error;
    ::umask(mask);
    EXPECT_EQ(ModeOf(dir + "/kept.txt"), 0640u);
    EXPECT_EQ(ModeOf(dir + "/fresh.txt"), 0644u);
    EXPECT_EQ(Slurp(longest), "new");
    EXPECT_EQ(Names().size(), 3u);
}

// Owner and group stay where the process may keep them; set-id bits go with a changed owner.
TEST_F(WriteSetTest, OwnerGroupAndSetIdBits) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs root";
    Put(dir + "/theirs", "old");
    ASSERT_EQ(::chown((dir + "/theirs").c_str(), 4321, 8765), 0);
    ASSERT_EQ(::chmod((dir + "/theirs").c_str(), 06754), 0);
    platform::WriteSet set;
    ASSERT_TRUE(WriteWithCFile(dir + "/theirs", "new"));
    ASSERT_TRUE(set.Commit(nullptr));
    struct stat st {};
    ASSERT_EQ(::stat((dir + "/theirs").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
    EXPECT_EQ(st.st_mode & 07777, 06754u);
}

// A file that may not be written is refused, as Windows refuses a read-only file; root too, for a file without any
// write bit. Nothing is staged for it.
TEST_F(WriteSetTest, AReadOnlyFileIsRefused) {
    Put(dir + "/ro.txt", "old");
    ::chmod((dir + "/ro.txt").c_str(), 0444);
    platform::WriteSet set;
    CFile f;
    EXPECT_FALSE(f.Open((dir + "/ro.txt").c_str(), CFile::modeCreate | CFile::modeWrite));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_ACCESS_DENIED});
    EXPECT_EQ(platform::FOpen((dir + "/ro.txt").c_str(), "r+b"), nullptr);
    EXPECT_EQ(platform::CheckMayWrite(dir + "/ro.txt"), EACCES);
    EXPECT_EQ(platform::CheckMayWrite(dir + "/none.txt"), 0);
    ASSERT_TRUE(set.Commit(nullptr));
    EXPECT_EQ(Slurp(dir + "/ro.txt"), "old");
    EXPECT_EQ(Names(), std::set<std::string>{"ro.txt"});
}

// A link stays a link and its target is written; two names of one file are one staged file.
TEST_F(WriteSetTest, ThroughALinkTheTargetIsWritten) {
    fs::create_directories(dir + "/real");
    Put(dir + "/real/a.xml", "old");
    fs::create_symlink("real/a.xml", dir + "/link.xml");
    platform::WriteSet set;
    ASSERT_TRUE(WriteWithCFile(dir + "/link.xml", "through the link"));
    CFile f;
    ASSERT_TRUE(f.Open((dir + "/real/a.xml").c_str(), CFile::modeRead));
    EXPECT_EQ(f.GetLength(), 16u);
    f.Close();
    ASSERT_TRUE(set.Commit(nullptr));
    EXPECT_TRUE(fs::is_symlink(dir + "/link.xml"));
    EXPECT_EQ(Slurp(dir + "/real/a.xml"), "through the link");
    EXPECT_EQ(Names(), (std::set<std::string>{"link.xml", "real", "real/a.xml"}));
}

// A kernel link to one of the process's own open files writes through that file, at its position, never
// truncating or replacing it: what standard output already holds stays.
TEST_F(WriteSetTest, AnOpenFileOfTheProcessIsWrittenAtItsPosition) {
    Put(dir + "/out.txt", "0123456789");
    const int fd = ::open((dir + "/out.txt").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, 4, SEEK_SET), 4);
    struct stat before {};
    ASSERT_EQ(::fstat(fd, &before), 0);
    {
        platform::WriteSet set;
        ASSERT_TRUE(WriteWithCFile("/dev/fd/" + std::to_string(fd), "abc"));
        ASSERT_TRUE(set.Commit(nullptr));
    }
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 7);
    ::close(fd);
    struct stat after {};
    ASSERT_EQ(::stat((dir + "/out.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(Slurp(dir + "/out.txt"), "0123abc789");
}

// An interruption takes the set back and leaves it locked: what the writer does afterwards reaches nothing. Run in a
// child process, as the lock stays for the rest of the process.
TEST_F(WriteSetTest, AbandoningPutsEverythingBack) {
    Put(dir + "/tokyo.dat", "old main");
    const std::set<std::string> before = Names();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::WriteSet set;
        WriteLikeAnExport(dir, "new");
        platform::AbandonWriteSets();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Names(), before);
    EXPECT_EQ(Slurp(dir + "/tokyo.dat"), "old main");
}

// In a folder where nothing can be made, a file the user may write is written in place: its old content waits in the
// temporary folder and comes back on abort. Run as another user in a child process, since root may make files
// anywhere; the child's exit code names the first check that failed.
TEST_F(WriteSetTest, InAFolderThatCannotBeWrittenTheFileIsWrittenInPlaceAndRestored) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    fs::create_directories(dir + "/locked");
    fs::create_directories(dir + "/tmp");
    ::chmod(dir.c_str(), 0755);
    ::chmod((dir + "/locked").c_str(), 0755);
    ::chmod((dir + "/tmp").c_str(), 0777);
    Put(dir + "/locked/p.csv", "old content");
    ::chmod((dir + "/locked/p.csv").c_str(), 0666);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("TMPDIR", (dir + "/tmp").c_str(), 1);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
        const std::string path = dir + "/locked/p.csv";
        {
            platform::WriteSet set;
            if (!WriteWithCFile(path, "new")) ::_exit(11);
            if (Slurp(path) != "new") ::_exit(12);  // in place
            if (fs::is_empty(dir + "/tmp")) ::_exit(13);  // the old content kept
        }
        if (Slurp(path) != "old content") ::_exit(14);
        if (!fs::is_empty(dir + "/tmp")) ::_exit(15);
        {
            platform::WriteSet set;
            if (WriteWithCFile(dir + "/locked/new.csv", "x")) ::_exit(16);  // nothing can be made there
            if (!WriteWithCFile(path, "new")) ::_exit(17);
            if (!set.Commit(nullptr)) ::_exit(18);
        }
        if (Slurp(path) != "new" || !fs::is_empty(dir + "/tmp")) ::_exit(19);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Names(), (std::set<std::string>{"locked", "locked/p.csv", "tmp"}));
}
