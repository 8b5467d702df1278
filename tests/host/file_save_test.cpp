// Saving over a person's file: what the path is stays what it is, and a failure leaves the old file as it was.
#include "host/file_save.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "lock_waits.h"
#include "platform/write_set.h"

using pinlore::host::SaveFile;
namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void Put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

mode_t ModeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

mode_t UsualMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Writes past a file-size limit fail (SIGXFSZ ignored) while the object lives.
struct FileSizeLimit {
    rlimit old{};
    void (*previous)(int);
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old);
        rlimit limited = old;
        limited.rlim_cur = bytes;
        previous = std::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
    }
};

struct FileSave : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("host_file_save_" + std::to_string(::getpid()));
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir / "real");
    }
    void TearDown() override { fs::remove_all(dir); }

    // Every name in the folder and its subfolders, so that a temporary or moved-aside file left over shows.
    std::set<std::string> Names() {
        std::set<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(dir)) names.insert(e.path().lexically_relative(dir).string());
        return names;
    }
};

}  // namespace

TEST_F(FileSave, ReplacesARegularFileKeepingItsBitsAndNothingBeside) {
    Put(dir / "p.csv", "old");
    ::chmod((dir / "p.csv").c_str(), 0640);
    Put(dir / "p.csv.tmp", "the user's own");
    std::string error;
    ASSERT_TRUE(SaveFile((dir / "p.csv").string(), "new", &error)) << error;
    EXPECT_EQ(Slurp(dir / "p.csv"), "new");
    EXPECT_EQ(ModeOf(dir / "p.csv"), 0640u);
    EXPECT_EQ(Slurp(dir / "p.csv.tmp"), "the user's own");
    EXPECT_EQ(Names(), (std::set<std::string>{"p.csv", "p.csv.tmp", "real"}));

    ASSERT_TRUE(SaveFile((dir / "new.csv").string(), "fresh", &error)) << error;
    EXPECT_EQ(Slurp(dir / "new.csv"), "fresh");
    EXPECT_EQ(ModeOf(dir / "new.csv"), UsualMode());
}

// A link, relative or absolute, to an existing file or to one not there yet: the link stays, its target is written.
TEST_F(FileSave, ALinkStaysALinkAndItsTargetIsReplaced) {
    Put(dir / "real" / "a.csv", "old");
    ::chmod((dir / "real" / "a.csv").c_str(), 0600);
    fs::create_symlink("real/a.csv", dir / "rel.csv");
    fs::create_symlink(dir / "rel.csv", dir / "chain.csv");  // a link to a link
    fs::create_symlink("real/b.csv", dir / "dangling.csv");
    std::string error;
    ASSERT_TRUE(SaveFile((dir / "chain.csv").string(), "new", &error)) << error;
    ASSERT_TRUE(SaveFile((dir / "dangling.csv").string(), "born", &error)) << error;
    for (const char* link : {"rel.csv", "chain.csv", "dangling.csv"}) EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
    EXPECT_EQ(Slurp(dir / "real" / "a.csv"), "new");
    EXPECT_EQ(ModeOf(dir / "real" / "a.csv"), 0600u);
    EXPECT_EQ(Slurp(dir / "real" / "b.csv"), "born");
    EXPECT_EQ(Names(), (std::set<std::string>{"chain.csv", "dangling.csv", "real", "real/a.csv", "real/b.csv",
                                              "rel.csv"}));

    fs::create_symlink("loop.csv", dir / "loop.csv");
    EXPECT_FALSE(SaveFile((dir / "loop.csv").string(), "x", &error));
    EXPECT_NE(error.find("loop.csv: "), std::string::npos) << error;
}

// A device or a pipe is written, never replaced by a file. The devices are the test's own nodes of the system's
// null and full devices: a fault must not replace the system's.
TEST_F(FileSave, WhatIsNoRegularFileIsWrittenInPlace) {
    std::string error;
    const fs::path fifo = dir / "pipe.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string read;
    std::thread reader([&] { read = Slurp(fifo); });
    const bool saved = SaveFile(fifo.string(), "through the pipe", &error);
    reader.join();
    EXPECT_TRUE(saved) << error;
    EXPECT_EQ(read, "through the pipe");
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(Names(), (std::set<std::string>{"pipe.csv", "real"}));

    EXPECT_FALSE(SaveFile((dir / "real").string(), "x", &error));  // a folder
    EXPECT_TRUE(fs::is_directory(dir / "real"));

    const fs::path null = dir / "null", full = dir / "full";
    if (::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 || ::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "cannot make device nodes here";
    ASSERT_TRUE(SaveFile(null.string(), "x", &error)) << error;
    EXPECT_TRUE(fs::is_character_file(null));
    EXPECT_FALSE(SaveFile(full.string(), "x", &error));
    EXPECT_EQ(error, full.string() + ": write failed (No space left on device)");
    EXPECT_TRUE(fs::is_character_file(full));
}

// Standard output and the other open files the kernel's links name: what they lead to is written, never replaced;
// a regular file there keeps what it holds.
TEST_F(FileSave, AnOpenFileNamedByTheKernelIsWrittenInPlace) {
    Put(dir / "log.csv", "kept\n");
    struct stat before {};
    ASSERT_EQ(::stat((dir / "log.csv").c_str(), &before), 0);
    const int file = ::open((dir / "log.csv").c_str(), O_WRONLY | O_APPEND);
    int pipe_ends[2];
    ASSERT_GE(file, 0);
    ASSERT_EQ(::pipe(pipe_ends), 0);
    std::string error;
    EXPECT_TRUE(SaveFile("/proc/self/fd/" + std::to_string(file), "new", &error)) << error;
    EXPECT_TRUE(SaveFile("/dev/fd/" + std::to_string(pipe_ends[1]), "piped", &error)) << error;
    ::close(file);
    ::close(pipe_ends[1]);
    char buffer[16] = {};
    EXPECT_EQ(::read(pipe_ends[0], buffer, sizeof buffer), 5);
    ::close(pipe_ends[0]);
    EXPECT_STREQ(buffer, "piped");
    struct stat after {};
    ASSERT_EQ(::stat((dir / "log.csv").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(Slurp(dir / "log.csv"), "kept\nnew");
    EXPECT_EQ(Names(), (std::set<std::string>{"log.csv", "real"}));
}

TEST_F(FileSave, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    Put(dir / "p.csv", "old");
    std::string error;
    {
        FileSizeLimit limit(4096);
        EXPECT_FALSE(SaveFile((dir / "p.csv").string(), std::string(8192, 'x'), &error));
    }
    EXPECT_EQ(error.rfind((dir / "p.csv").string() + ": write failed (", 0), 0u) << error;
    EXPECT_EQ(Slurp(dir / "p.csv"), "old");
    EXPECT_EQ(Names(), (std::set<std::string>{"p.csv", "real"}));

    EXPECT_FALSE(SaveFile((dir / "no" / "p.csv").string(), "x", &error));
    EXPECT_NE(error.find("no/p.csv: "), std::string::npos) << error;
}

// A save waits for another process's write set on the same folder (links followed) to end, so that the two never
// interleave; it saves once that one has committed.
TEST_F(FileSave, WaitsForAnotherSaveIntoTheSameFolder) {
    fs::create_symlink(dir / "real" / "b.csv", dir / "b.csv");
    int ready[2], saved[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(saved), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::WriteSet set((dir / "real" / "a.csv").string());
        const int fd = platform::WriteSet::Open((dir / "real" / "a.csv").string(), O_WRONLY | O_CREAT | O_TRUNC);
        (void)!::write(fd, "first", 5);
        ::close(fd);
        (void)!::write(ready[1], "x", 1);
        // Committed once the save stands waiting for the folder, or has ended without waiting.
        ComesToWaitOrDone(::getppid(), [&] { return Readable(saved[0]); });
        ::_exit(set.Commit(nullptr) ? 0 : 1);
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    std::string error;
    const bool done = SaveFile((dir / "b.csv").string(), "second", &error);  // through a link into real/
    (void)!::write(saved[1], "x", 1);
    ASSERT_TRUE(done) << error;
    EXPECT_EQ(Slurp(dir / "real" / "a.csv"), "first");
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Slurp(dir / "real" / "b.csv"), "second");
    for (const int fd : {ready[0], ready[1], saved[0], saved[1]}) ::close(fd);
}
