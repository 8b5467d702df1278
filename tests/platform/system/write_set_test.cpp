// A write set: what a writer writes through the platform's files reaches its paths all together on commit, and
// nothing of it on abort.
#include "platform/write_set.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/xattr.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lock_waits.h"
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

// Opening for writing without creation finds nothing to open where no file is: it fails as it does outside a set,
// and the commit makes no file.
TEST_F(WriteSetTest, AnOpenWithoutCreationOfAMissingFileFailsAndTheCommitMakesNone) {
    platform::WriteSet set;
    for (const UINT flags : {UINT{CFile::modeWrite}, UINT{CFile::modeReadWrite}, UINT{CFile::modeWrite | CFile::modeNoTruncate}}) {
        SCOPED_TRACE(flags);
        SetLastError(0);
        CFile f;
        EXPECT_FALSE(f.Open((dir + "/missing.dat").c_str(), flags));
        EXPECT_EQ(GetLastError(), DWORD{ERROR_FILE_NOT_FOUND});
    }
    for (const char* mode : {"r+b", "r+"}) {
        errno = 0;
        EXPECT_EQ(platform::FOpen((dir + "/missing.dat").c_str(), mode), nullptr) << mode;
        EXPECT_EQ(errno, ENOENT) << mode;
    }
    errno = 0;
    EXPECT_EQ(platform::WriteSet::Open(dir + "/missing.dat", O_WRONLY), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(GetFileAttributesA((dir + "/missing.dat").c_str()), INVALID_FILE_ATTRIBUTES);
    std::string error;
    ASSERT_TRUE(set.Commit(&error)) << error;
    EXPECT_TRUE(Names().empty());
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
    std::string error;
    ASSERT_FALSE(set.Commit(&error));
    EXPECT_EQ(error, dir + "/ro.txt: cannot create (Permission denied)");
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

// In a folder where nothing can be made, a file the user may write is written in place at the commit: its old content
// and the new wait in the temporary folder, and nothing of it changes on abort. Run as another user in a child process, since root may make files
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
            if (Slurp(path) != "old content") ::_exit(12);  // written over only at the commit
            if (std::distance(fs::directory_iterator(dir + "/tmp"), fs::directory_iterator()) != 2)
                ::_exit(13);  // the old content kept, the new one staged
        }
        if (Slurp(path) != "old content") ::_exit(14);
        if (!fs::is_empty(dir + "/tmp")) ::_exit(15);
        {
            platform::WriteSet set;
            if (WriteWithCFile(dir + "/locked/new.csv", "x")) ::_exit(16);  // nothing can be made there
            if (!WriteWithCFile(path, "new")) ::_exit(17);
            if (set.Commit(nullptr)) ::_exit(18);  // which fails the whole set
        }
        if (Slurp(path) != "old content" || !fs::is_empty(dir + "/tmp")) ::_exit(20);
        {
            platform::WriteSet set;
            if (!WriteWithCFile(path, "new")) ::_exit(21);
            if (!set.Commit(nullptr)) ::_exit(22);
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

namespace {

// Every entry under root, in order, with each file's content (a large one by its size), so that a change anywhere
// shows.
std::string Snapshot(const std::string& root) {
    std::set<std::string> lines;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        std::string line = e.path().lexically_relative(root).string();
        std::error_code ec;  // a link loop is no regular file
        if (e.is_regular_file(ec)) {
            std::ifstream in(e.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            line += "=" + (bytes.size() > 64 ? std::to_string(bytes.size()) + " bytes" : bytes);
        }
        lines.insert(line);
    }
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

// Runs body in a child process and answers what it returned; "skip: why" when it could not run there.
template <class Body>
std::string InChild(Body body) {
    int pipe[2];
    if (::pipe(pipe) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child < 0) return "no fork";
    if (child == 0) {
        ::close(pipe[0]);
        const std::string said = body();
        (void)!::write(pipe[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string said;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? said : "child failed: " + said;
}

// A small tmpfs at path in a private mount namespace of this (child) process: "" or why not.
std::string MountTmpfs(const std::string& path, const char* options) {
    fs::create_directories(path);
    if (::unshare(CLONE_NEWNS) != 0) return std::string("skip: no private mount namespace: ") + std::strerror(errno);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", path.c_str(), "tmpfs", 0, options) != 0)
        return std::string("skip: cannot mount a tmpfs: ") + std::strerror(errno);
    return "";
}

// Fills root's file system up to its last inodes, leaving left free.
void UseInodes(const std::string& root, int left) {
    fs::create_directories(root + "/fill");
    std::vector<std::string> made;
    for (int i = 0;; ++i) {
        const std::string name = root + "/fill/" + std::to_string(i);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) break;
        ::close(fd);
        made.push_back(name);
    }
    for (int i = 0; i < left && !made.empty(); ++i, made.pop_back()) ::unlink(made.back().c_str());
}

// Fills root's file system up to its last room, leaving about left bytes free.
void UseRoom(const std::string& root, off_t left) {
    const std::string name = root + "/fill.bin";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT, 0600);
    const std::string block(65536, 'f');
    off_t size = 0;
    for (ssize_t n; (n = ::write(fd, block.data(), block.size())) > 0;) size += n;
    (void)!::ftruncate(fd, size > left ? size - left : 0);
    ::close(fd);
}

// Sets or clears the immutable flag of path (root only); false with errno.
bool SetImmutable(const std::string& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

void PutFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// An earlier export: a main file and two memo files.
void AnOldExport(const std::string& root) {
    fs::create_directories(root + "/h/DETAIL");
    PutFile(root + "/h.dat", "old main");
    PutFile(root + "/h/DETAIL/10.TXT", "old 10");
    PutFile(root + "/h/DETAIL/11.TXT", "old 11");
}

// An export over it, writing memo 11 with the given text: the main file through CFile, the memos through FOpen,
// as the device writers do; the writer goes on past a memo it could not write, as a soft failure. The commit's
// answer: "committed" or its error.
std::string ExportOver(const std::string& root, const std::string& main, const std::string& memo11) {
    platform::WriteSet set;
    CFile f;
    if (!f.Open((root + "/h.dat").c_str(), CFile::modeCreate | CFile::modeWrite)) return "main not opened";
    f.Write(main.data(), static_cast<UINT>(main.size()));
    CreateDirectoryA((root + "/h").c_str(), nullptr);
    CreateDirectoryA((root + "/h/DETAIL").c_str(), nullptr);
    for (const auto& [name, text] : {std::pair<const char*, std::string>{"/h/DETAIL/10.TXT", "new 10"},
                                     {"/h/DETAIL/11.TXT", memo11}, {"/h/DETAIL/12.TXT", "new 12"}}) {
        if (std::FILE* m = platform::FOpen((root + name).c_str(), "wb")) {
            std::fwrite(text.data(), 1, text.size(), m);
            std::fclose(m);
        }
    }
    f.Close();
    std::string error;
    return set.Commit(&error) ? "committed" : error;
}

}  // namespace

// A lack of room or inodes, or a size limit, on any file or folder of the set fails the whole commit with one line
// naming that file, and every file and folder stays as it was, even where the writer went on without the file.
// Each case runs in a child process, with its own size limit or tmpfs.
TEST_F(WriteSetTest, StorageFailuresFailTheCommitAndLeaveEveryFileAsItWas) {
    const std::string big(100000, 'x');
    struct Case {
        const char* name;
        const char* tmpfs;  // mount options, or nullptr for a size limit on the usual folder
        std::function<void(const std::string&)> prepare;
        std::string main, memo11;
        const char* expected;
    };
    const auto limit = [](const std::string&) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit r{65536, 65536};
        ::setrlimit(RLIMIT_FSIZE, &r);
    };
    const Case cases[] = {
        {"size limit on a memo's stream", nullptr, limit, "new main", big,
         "/h/DETAIL/11.TXT: write failed (File too large)"},
        {"size limit on the main file", nullptr, limit, big, "new 11", "/h.dat: write failed (File too large)"},
        {"no room for a memo", "size=512k,nr_inodes=64", [](const std::string& r) { UseRoom(r, 16384); },
         "new main", big, "/h/DETAIL/11.TXT: write failed (No space left on device)"},
        {"no inode for a memo's temporary", "size=512k,nr_inodes=64",
         [](const std::string& r) { UseInodes(r, 2); }, "new main", "new 11",
         "/h/DETAIL/11.TXT: cannot create (No space left on device)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string root = dir + "/" + std::to_string(&c - cases);
        const std::string said = InChild([&] {
            if (c.tmpfs)
                if (std::string why = MountTmpfs(root, c.tmpfs); !why.empty()) return why;
            AnOldExport(root);
            c.prepare(root);
            const std::string before = Snapshot(root);
            const std::string result = ExportOver(root, c.main, c.memo11);
            const std::string after = Snapshot(root);
            return result + (after == before ? "" : "\nchanged:\n" + before + "--\n" + after);
        });
        if (said.rfind("skip: ", 0) == 0) {
            std::printf("[  SKIPPED ] %s: %s\n", c.name, said.c_str());
            continue;
        }
        EXPECT_EQ(said, root + c.expected);
    }
}

// A folder that cannot be made for want of an inode fails the commit too.
TEST_F(WriteSetTest, AFolderThatCannotBeMadeFailsTheCommit) {
    const std::string root = dir + "/fs";
    const std::string said = InChild([&] {
        if (std::string why = MountTmpfs(root, "size=512k,nr_inodes=64"); !why.empty()) return why;
        PutFile(root + "/h.dat", "old main");
        UseInodes(root, 1);  // the main file's temporary takes the last one
        const std::string before = Snapshot(root);
        platform::WriteSet set;
        if (!WriteWithCFile(root + "/h.dat", "new main")) return std::string("main not written");
        if (CreateDirectoryA((root + "/h").c_str(), nullptr)) return std::string("folder made");
        std::string error;
        if (set.Commit(&error)) return std::string("committed");
        return error + (Snapshot(root) == before ? "" : " and changed");
    });
    if (said.rfind("skip: ", 0) == 0) GTEST_SKIP() << said;
    EXPECT_EQ(said, root + "/h: cannot create (No space left on device)");
}

// Any failure of a file operation while a set is open fails its commit with the file and the system's reason, and
// every file stays as it was, even where the writer went on without that file; only answers (nothing there, a name
// taken for an exclusive creation, a folder already there) leave the commit to go ahead. Each case runs in a child
// as a plain user (root passes permission checks), in a folder of its own.
TEST_F(WriteSetTest, AnyFailureFailsTheCommitAndOnlyAnswersDoNot) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a plain user";
    ::chmod(dir.c_str(), 0755);
    using Op = std::function<bool(const std::string&)>;  // true: the operation succeeded
    const auto cfile = [](const char* name, UINT flags) {
        return Op([=](const std::string& r) {
            CFile f;
            return f.Open((r + name).c_str(), flags) != FALSE;
        });
    };
    const auto fopen = [](const char* name, const char* mode) {
        return Op([=](const std::string& r) {
            std::FILE* f = platform::FOpen((r + name).c_str(), mode);
            if (f) std::fclose(f);
            return f != nullptr;
        });
    };
    const auto mkdir = [](const char* name) {
        return Op([=](const std::string& r) { return CreateDirectoryA((r + name).c_str(), nullptr) != FALSE; });
    };
    const auto remove = [](const char* name) {
        return Op([=](const std::string& r) { return DeleteFileA((r + name).c_str()) != FALSE; });
    };
    const auto lookUp = [](const char* name) {
        return Op([=](const std::string& r) { return GetFileAttributesA((r + name).c_str()) != INVALID_FILE_ATTRIBUTES; });
    };
    const auto list = [](const char* pattern) {
        return Op([=](const std::string& r) {
            WIN32_FIND_DATAA found;
            const HANDLE h = FindFirstFileA((r + pattern).c_str(), &found);
            if (h != INVALID_HANDLE_VALUE) FindClose(h);
            return h != INVALID_HANDLE_VALUE;
        });
    };
    // An open with every descriptor of the process in use (the limit lowered to those open, then put back).
    const auto starved = [](const char* name, const char* mode) {
        return Op([=](const std::string& r) {
            struct rlimit old {};
            ::getrlimit(RLIMIT_NOFILE, &old);
            const int lowest = ::dup(0);
            ::close(lowest);
            struct rlimit few = old;
            few.rlim_cur = static_cast<rlim_t>(lowest);
            ::setrlimit(RLIMIT_NOFILE, &few);
            std::FILE* f = platform::FOpen((r + name).c_str(), mode);
            ::setrlimit(RLIMIT_NOFILE, &old);
            if (f) std::fclose(f);
            return f != nullptr;
        });
    };
    const UINT create = CFile::modeCreate | CFile::modeWrite;
    struct Case {
        const char* name;
        Op op;
        const char* tmpdir;    // under the case's folder, or nullptr for its tmp
        const char* expected;  // the commit's error, @ standing for the case's folder; "" when it commits
    } const cases[] = {
        {"a folder in a read-only folder", mkdir("/ro/sub"), nullptr, "@/ro/sub: cannot create (Permission denied)"},
        {"a folder where a file is", mkdir("/file"), nullptr, "@/file: cannot create (File exists)"},
        {"a folder where a dangling link is", mkdir("/dangling"), nullptr, "@/dangling: cannot create (File exists)"},
        {"a file in a read-only folder", cfile("/ro/new.txt", create), nullptr,
         "@/ro/new.txt: cannot create (Permission denied)"},
        {"a file below a file", fopen("/file/x.txt", "wb"), nullptr, "@/file/x.txt: cannot create (Not a directory)"},
        {"a file in a missing folder", cfile("/missing/x.txt", create), nullptr,
         "@/missing/x.txt: cannot create (No such file or directory)"},
        {"a file that may not be read", cfile("/secret.txt", CFile::modeRead), nullptr,
         "@/secret.txt: cannot open (Permission denied)"},
        {"a stream that may not be read", fopen("/secret.txt", "rb"), nullptr,
         "@/secret.txt: cannot open (Permission denied)"},
        {"a folder opened as a file", cfile("/dir", CFile::modeRead), nullptr, "@/dir: cannot open (Is a directory)"},
        {"a look-up in a folder that may not be searched", lookUp("/locked/a.txt"), nullptr,
         "@/locked/a.txt: cannot look up (Permission denied)"},
        {"a look-up of a link loop", lookUp("/loop"), nullptr,
         "@/loop: cannot look up (Too many levels of symbolic links)"},
        {"a listing of a folder that may not be read", list("/locked/*"), nullptr,
         "@/locked/: failed (Permission denied)"},
        {"a removal in a read-only folder", remove("/ro/old.txt"), nullptr,
         "@/ro/old.txt: cannot remove (Permission denied)"},
        {"a removal of a folder", remove("/dir"), nullptr, "@/dir: cannot remove (Is a directory)"},
        {"a new file with no descriptor left", starved("/new.txt", "wb"), nullptr,
         "@/: cannot list (Too many open files)"},
        {"a file read with no descriptor left", starved("/file", "rb"), nullptr,
         "@/file: cannot open (Too many open files)"},
        {"in place with $TMPDIR missing", cfile("/ro/old.txt", create), "/none",
         "@/ro/old.txt: cannot keep the old content in @/none (No such file or directory)"},
        {"in place with $TMPDIR read-only", cfile("/ro/old.txt", create), "/ro",
         "@/ro/old.txt: cannot keep the old content in @/ro (Permission denied)"},
        // Answers.
        {"a look-up of a missing file", lookUp("/missing.txt"), nullptr, ""},
        {"a look-up through a file", lookUp("/file/x"), nullptr, ""},
        {"a missing file opened for reading", cfile("/missing.txt", CFile::modeRead), nullptr, ""},
        {"a missing file opened for writing without creating", cfile("/missing.txt", CFile::modeWrite), nullptr, ""},
        {"an exclusive creation of a taken name", fopen("/file", "wbx"), nullptr, ""},
        {"a folder already there", mkdir("/dir"), nullptr, ""},
        {"a removal of a missing file", remove("/missing.txt"), nullptr, ""},
        {"a listing of a missing folder", list("/missing/*"), nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string root = dir + "/" + std::to_string(&c - cases);
        fs::create_directories(root + "/ro");
        fs::create_directories(root + "/locked");
        fs::create_directories(root + "/dir");
        fs::create_directories(root + "/tmp");
        Put(root + "/h.dat", "old");
        Put(root + "/file", "a file");
        Put(root + "/ro/old.txt", "old ro");
        Put(root + "/locked/a.txt", "locked");
        Put(root + "/secret.txt", "secret");
        fs::create_symlink("nowhere", root + "/dangling");
        fs::create_symlink("loop", root + "/loop");
        for (const auto& e : fs::recursive_directory_iterator(root)) ASSERT_EQ(::lchown(e.path().c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown(root.c_str(), 65534, 65534), 0);
        ::chmod((root + "/ro").c_str(), 0555);
        ::chmod((root + "/locked").c_str(), 0);
        ::chmod((root + "/secret.txt").c_str(), 0);
        const std::string before = Snapshot(root);
        const std::string said = InChild([&] {
            ::setenv("TMPDIR", (root + (c.tmpdir ? c.tmpdir : "/tmp")).c_str(), 1);
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) return std::string("no plain user");
            platform::WriteSet set;
            if (!WriteWithCFile(root + "/h.dat", "new")) return std::string("h.dat not written");
            c.op(root);  // the writer goes on whatever it answered
            std::string error;
            return set.Commit(&error) ? std::string() : error;
        });
        std::string expected = c.expected;
        for (size_t at; (at = expected.find('@')) != std::string::npos;) expected.replace(at, 1, root);
        EXPECT_EQ(said, expected);
        if (expected.empty()) EXPECT_EQ(Slurp(root + "/h.dat"), "new");
        else EXPECT_EQ(Snapshot(root), before);
        ::chmod((root + "/locked").c_str(), 0755);  // for the clean-up
    }
}

// A file removed in a set is missing to every look-up and open through the platform at once, but goes only with the
// commit; an open for writing with creation makes a new file in its place, which an abort drops again.
TEST_F(WriteSetTest, ARemovalGoesWithTheCommit) {
    Put(dir + "/A_001.TXT", "old a");
    Put(dir + "/B_001.TXT", "old b");
    ::chmod((dir + "/B_001.TXT").c_str(), 0600);
    fs::create_directories(dir + "/folder");
    const std::string before = Snapshot(dir);
    const mode_t mask = ::umask(022);
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "aborted");
        EXPECT_EQ(Snapshot(dir), before);
        platform::WriteSet set;
        ASSERT_TRUE(DeleteFileA((dir + "\\a_001.txt").c_str()));  // any ASCII case
        ASSERT_TRUE(DeleteFileA((dir + "/B_001.TXT").c_str()));
        EXPECT_EQ(Slurp(dir + "/A_001.TXT"), "old a");  // not yet
        EXPECT_EQ(GetFileAttributesA((dir + "/A_001.TXT").c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetLastError(), DWORD{ERROR_FILE_NOT_FOUND});
        CFile read;
        EXPECT_FALSE(read.Open((dir + "/A_001.TXT").c_str(), CFile::modeRead));
        EXPECT_EQ(platform::FOpen((dir + "/A_001.TXT").c_str(), "rb"), nullptr);
        EXPECT_FALSE(DeleteFileA((dir + "/A_001.TXT").c_str()));
        EXPECT_EQ(GetLastError(), DWORD{ERROR_FILE_NOT_FOUND});
        EXPECT_FALSE(WriteWithCFile(dir + "/A_001.TXT", "no", CFile::modeWrite));  // no creation: nothing there
        EXPECT_FALSE(DeleteFileA((dir + "/missing").c_str()));
        std::FILE* f = platform::FOpen((dir + "/B_001.TXT").c_str(), "wbx");  // the name is free again
        ASSERT_NE(f, nullptr);
        std::fputs("new b", f);
        ASSERT_EQ(std::fclose(f), 0);
        EXPECT_EQ(GetFileAttributesA((dir + "/B_001.TXT").c_str()), DWORD{FILE_ATTRIBUTE_ARCHIVE});
        EXPECT_EQ(Slurp(dir + "/B_001.TXT"), "old b");
        if (!commit) continue;  // aborted at the end of the block
        std::string error;
        ASSERT_TRUE(set.Commit(&error)) << error;
        EXPECT_EQ(Names(), (std::set<std::string>{"B_001.TXT", "folder"}));
        EXPECT_EQ(Slurp(dir + "/B_001.TXT"), "new b");
        EXPECT_EQ(ModeOf(dir + "/B_001.TXT"), 0644u);  // a new file's bits, not the removed one's
    }
    ::umask(mask);
}

// A file the set wrote and then removed: a new one is never made, an old one goes at the commit; made again, it is
// a new file with a new file's bits.
TEST_F(WriteSetTest, AFileWrittenAndThenRemovedInTheSet) {
    Put(dir + "/OLD.TXT", "old");
    Put(dir + "/AGAIN.TXT", "old");
    ::chmod((dir + "/AGAIN.TXT").c_str(), 0600);
    const mode_t mask = ::umask(022);
    platform::WriteSet set;
    ASSERT_TRUE(WriteWithCFile(dir + "/AGAIN.TXT", "new"));
    ASSERT_TRUE(DeleteFileA((dir + "/AGAIN.TXT").c_str()));
    ASSERT_TRUE(WriteWithCFile(dir + "/AGAIN.TXT", "again"));
    ASSERT_TRUE(WriteWithCFile(dir + "/OLD.TXT", "new"));
    ASSERT_TRUE(WriteWithCFile(dir + "/NEW.TXT", "new"));
    for (const char* name : {"/OLD.TXT", "/NEW.TXT"}) {
        ASSERT_TRUE(DeleteFileA((dir + name).c_str())) << name;
        EXPECT_EQ(GetFileAttributesA((dir + name).c_str()), INVALID_FILE_ATTRIBUTES) << name;
    }
    std::string error;
    ASSERT_TRUE(set.Commit(&error)) << error;
    ::umask(mask);
    EXPECT_EQ(Names(), std::set<std::string>{"AGAIN.TXT"});
    EXPECT_EQ(Slurp(dir + "/AGAIN.TXT"), "again");
    EXPECT_EQ(ModeOf(dir + "/AGAIN.TXT"), 0644u);
}

TEST_F(WriteSetTest, ARemovalAbortedLeavesEverything) {
    Put(dir + "/A_001.TXT", "old a");
    {
        platform::WriteSet set;
        ASSERT_TRUE(DeleteFileA((dir + "/A_001.TXT").c_str()));
    }
    EXPECT_EQ(Names(), std::set<std::string>{"A_001.TXT"});
    EXPECT_EQ(Slurp(dir + "/A_001.TXT"), "old a");
    ASSERT_TRUE(DeleteFileA((dir + "/A_001.TXT").c_str()));  // no set: at once
    EXPECT_TRUE(Names().empty());
}

// A failure while files are being put in place puts every one back: replaced files get their old version, new files
// and folders go, removals are not done; nothing hidden stays beside them.
TEST_F(WriteSetTest, AFailureWhilePuttingFilesInPlacePutsAllBack) {
    Put(dir + "/tokyo.dat", "old main");
    fs::create_directories(dir + "/tokyo/DETAIL");
    Put(dir + "/tokyo/DETAIL/10.TXT", "old 10");
    Put(dir + "/gone.txt", "old gone");
    const std::string before = Snapshot(dir);
    enum Sabotage { MainImmutable, ExclusiveNameTaken };
    for (const Sabotage sabotage : {MainImmutable, ExclusiveNameTaken}) {
        SCOPED_TRACE(sabotage == MainImmutable ? "the main file fails" : "an exclusive name is taken");
        platform::WriteSet set;
        ASSERT_TRUE(WriteWithCFile(dir + "/tokyo.dat", "new main"));
        std::FILE* claimed = platform::FOpen((dir + "/tokyo/DETAIL/NEW.TXT").c_str(), "wbx");
        ASSERT_NE(claimed, nullptr);
        ASSERT_EQ(std::fclose(claimed), 0);
        std::FILE* memo = platform::FOpen((dir + "/tokyo/DETAIL/10.TXT").c_str(), "wb");
        ASSERT_NE(memo, nullptr);
        std::fputs("new 10", memo);
        ASSERT_EQ(std::fclose(memo), 0);
        ASSERT_TRUE(CreateDirectoryA((dir + "/extra").c_str(), nullptr));
        ASSERT_TRUE(WriteWithCFile(dir + "/extra/x.txt", "new x"));
        ASSERT_TRUE(DeleteFileA((dir + "/gone.txt").c_str()));
        std::string expected;
        if (sabotage == MainImmutable) {
            // Neither linked nor replaced: its old version is a copy, and its rename, the last, fails.
            if (!SetImmutable(dir + "/tokyo.dat", true)) {
                std::printf("[  SKIPPED ] no immutable files here: %s\n", std::strerror(errno));
                continue;
            }
            expected = dir + "/tokyo.dat: cannot replace (Operation not permitted)";
        } else {
            Put(dir + "/tokyo/DETAIL/NEW.TXT", "theirs");
            expected = dir + "/tokyo/DETAIL/NEW.TXT: cannot replace (File exists)";
        }
        std::string error;
        EXPECT_FALSE(set.Commit(&error));
        EXPECT_EQ(error, expected);
        if (sabotage == MainImmutable) SetImmutable(dir + "/tokyo.dat", false);
        if (sabotage == ExclusiveNameTaken) {
            EXPECT_EQ(Slurp(dir + "/tokyo/DETAIL/NEW.TXT"), "theirs");
            fs::remove(dir + "/tokyo/DETAIL/NEW.TXT");
        }
        EXPECT_EQ(Snapshot(dir), before);
    }
}

// The saved file keeps its owner, group, bits, extended attributes and ACL; where its temporary cannot be given
// them (a plain user over another's file), it is written in place and keeps them all the same.
TEST_F(WriteSetTest, OwnerGroupAttributesAndAclAreKept) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs root";
    // An access ACL: owner rw, user 4321 r, group r, mask r, others nothing.
    const unsigned char acl[] = {2, 0, 0, 0,  1, 0, 6, 0, 0xff, 0xff, 0xff, 0xff,  2, 0, 4, 0, 0xe1, 0x10, 0, 0,
                                 4, 0, 4, 0, 0xff, 0xff, 0xff, 0xff,  0x10, 0, 4, 0, 0xff, 0xff, 0xff, 0xff,
                                 0x20, 0, 0, 0, 0xff, 0xff, 0xff, 0xff};
    const std::string file = dir + "/theirs.dat";
    Put(file, "old");
    ASSERT_EQ(::chown(file.c_str(), 4321, 8765), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    if (::setxattr(file.c_str(), "user.note", "kept", 4, 0) != 0 ||
        ::setxattr(file.c_str(), "system.posix_acl_access", acl, sizeof acl, 0) != 0)
        GTEST_SKIP() << "no extended attributes or ACLs here: " << std::strerror(errno);
    const auto attributes = [](const std::string& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        char note[16] = {}, got[64] = {};
        const ssize_t n = ::getxattr(path.c_str(), "system.posix_acl_access", got, sizeof got);
        (void)!::getxattr(path.c_str(), "user.note", note, sizeof note);
        return std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) + " " + std::to_string(st.st_mode & 07777) +
               " " + note + " " + std::string(got, n > 0 ? static_cast<size_t>(n) : 0);
    };
    const std::string before = attributes(file);
    {
        platform::WriteSet set;
        ASSERT_TRUE(WriteWithCFile(file, "new"));
        ASSERT_TRUE(set.Commit(nullptr));
    }
    EXPECT_EQ(Slurp(file), "new");
    EXPECT_EQ(attributes(file), before);

    // As a plain user in the file's group, over a file of another owner, in a folder open to all (the ACL, whose
    // group entry allows no writing, goes).
    ASSERT_EQ(::removexattr(file.c_str(), "system.posix_acl_access"), 0);
    ASSERT_EQ(::chown(file.c_str(), 4321, 65534), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
    ::chmod(dir.c_str(), 0777);
    const std::string asUser = attributes(file);
    const std::string said = InChild([&] {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) return std::string("no plain user");
        platform::WriteSet set;
        if (!WriteWithCFile(file, "by nobody")) return std::string("not written");
        std::string error;
        return set.Commit(&error) ? std::string("committed") : error;
    });
    EXPECT_EQ(said, "committed");
    EXPECT_EQ(Slurp(file), "by nobody");
    EXPECT_EQ(attributes(file), asUser);
    EXPECT_EQ(Names(), std::set<std::string>{"theirs.dat"});
}

// A set for a target locks its folder for the set's life: a second one, in another process, begins only after the
// first has committed.
TEST_F(WriteSetTest, ASetForATargetWaitsForAnotherOnTheSameFolder) {
    int ready[2], begun[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(begun), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::WriteSet set(dir + "/a.dat");
        WriteWithCFile(dir + "/a.dat", "first");
        (void)!::write(ready[1], "x", 1);
        // Committed once the second set stands waiting for the folder, or has begun without waiting.
        ComesToWaitOrDone(::getppid(), [&] { return Readable(begun[0]); });
        ::_exit(set.Commit(nullptr) ? 0 : 1);
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    {
        platform::WriteSet set(dir + "/b.dat");
        (void)!::write(begun[1], "x", 1);
        EXPECT_EQ(Slurp(dir + "/a.dat"), "first");  // the first one committed before this began
        ASSERT_TRUE(WriteWithCFile(dir + "/b.dat", "second"));
        ASSERT_TRUE(set.Commit(nullptr));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    for (const int fd : {ready[0], ready[1], begun[0], begun[1]}) ::close(fd);
}
