#include "platform/write_set.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <system_error>
#include <vector>

#include "ascii_fold.h"

namespace platform {
namespace {

std::string DirOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

enum class Kind { New, Regular, Other };

struct Target {
    std::string path;  // links followed
    struct stat st {};
    Kind kind = Kind::New;
    int ownFd = -1;  // a link of the kernel's naming one of this process's open files
};

// The descriptor number when path is /proc/self/fd/N, /dev/fd/N or the same under /proc/<pid>; else -1.
int OwnDescriptor(const std::string& path) {
    const std::string name = NameOf(path);
    if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos) return -1;
    char real[4096];
    if (!::realpath(DirOf(path).c_str(), real)) return -1;
    const std::string dir = real, own = "/proc/" + std::to_string(::getpid()) + "/";
    if (dir.compare(0, own.size(), own) != 0 || dir.size() < 3 || dir.compare(dir.size() - 3, 3, "/fd") != 0)
        return -1;
    return std::atoi(name.c_str());
}

// What path names after following symbolic links: a new file (also a link's missing target), a regular file, or
// anything else, written in place. A link the kernel makes (/dev/stdout is /proc/self/fd/1) names an open file,
// not a place in a folder. false with errno on a loop or a failing look-up.
bool Follow(std::string path, Target* t) {
    for (int hops = 0; hops < 40; ++hops) {
        t->path = path;
        if (::lstat(path.c_str(), &t->st) != 0) {
            if (errno != ENOENT) return false;
            t->kind = Kind::New;
            return true;
        }
        if (!S_ISLNK(t->st.st_mode)) {
            t->kind = S_ISREG(t->st.st_mode) ? Kind::Regular : Kind::Other;
            return true;
        }
        struct statfs fs {};
        if (::statfs(DirOf(path).c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC) {
            if (::stat(path.c_str(), &t->st) != 0) return false;
            t->kind = Kind::Other;
            t->ownFd = OwnDescriptor(path);
            return true;
        }
        std::string to(4096, '\0');
        const ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
        if (n < 0) return false;
        to.resize(static_cast<size_t>(n));
        path = to.front() == '/' ? to : DirOf(path) + "/" + to;
    }
    errno = ELOOP;
    return false;
}

// A new empty file DIR/PREFIXxxxxxxxx.tmp of a unique name, mode 0600: its descriptor, or -1 with errno. The name
// has a fixed short length, so that it is legal wherever the file it stands in for is.
int CreateUnique(const std::string& dir, const char* prefix, std::string* name) {
    static std::atomic<unsigned long long> counter{0};
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int tries = 0; tries < 100; ++tries) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        unsigned long long v = static_cast<unsigned long long>(now.tv_nsec) ^
                               (static_cast<unsigned long long>(::getpid()) << 32) ^
                               (++counter * 0x9E3779B97F4A7C15ull);
        v ^= v >> 29;
        std::string suffix;
        for (int i = 0; i < 8; ++i, v /= 36) suffix += kDigits[v % 36];
        *name = dir + "/" + prefix + suffix + ".tmp";
        const int fd = ::open(name->c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool WriteAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t put = ::write(fd, p, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            if (put == 0) errno = ENOSPC;
            return false;
        }
        p += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

// Copies the whole of the file at from into to; false with errno.
bool CopyInto(const std::string& from, int to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        if (!WriteAll(to, buffer, static_cast<size_t>(got))) {
            ok = false;
            break;
        }
    }
    const int err = errno;
    ::close(in);
    errno = err;
    return ok;
}

std::string TemporaryFolder() {
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir == '/' ? dir : "/tmp";
}

int MayWrite(const Target& t) {
    if (t.kind != Kind::Regular) return 0;
    if (::faccessat(AT_FDCWD, t.path.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    // Root may write anything: a file with no write bit at all is still read-only, as it is to Windows.
    return (t.st.st_mode & 0222) == 0 ? EACCES : 0;
}

mode_t ProcessUmask() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, 6, "Umask:") == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 022;
}

struct Staged {
    std::string path;    // as the writer named it
    std::string target;  // the file itself
    std::string temp;    // beside the target; empty when written in place
    std::string backup;  // written in place over an old file: its old content, in the temporary folder
    bool existed = false;
    struct stat old {};
};

struct State {
    std::mutex mutex;
    bool open = false;
    mode_t umask = 022;
    std::vector<Staged> files;
    std::unordered_map<std::string, size_t> byName;  // folded path and target -> files index
    std::vector<std::string> folders;
};

// Never destroyed: an interruption may reach it while the process exits.
State& TheState() {
    static State* state = new State;
    return *state;
}

std::atomic<bool> g_interrupted{false};

// As on Windows, a name differing only in ASCII case is the same file.
Staged* Find(State& s, const std::string& path) {
    const auto it = s.byName.find(detail::FoldAsciiUpper(path));
    return it == s.byName.end() ? nullptr : &s.files[it->second];
}

void Add(State& s, Staged staged) {
    s.byName.emplace(detail::FoldAsciiUpper(staged.path), s.files.size());
    s.byName.emplace(detail::FoldAsciiUpper(staged.target), s.files.size());
    s.files.push_back(std::move(staged));
}

void Clear(State& s) {
    s.files.clear();
    s.byName.clear();
    s.folders.clear();
    s.open = false;
}

void Restore(const Staged& e) {
    const int fd = ::open(e.target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd >= 0) {
        CopyInto(e.backup, fd);
        ::fsync(fd);
        ::close(fd);
    }
}

void AbortLocked(State& s) {
    for (auto it = s.files.rbegin(); it != s.files.rend(); ++it) {
        if (!it->temp.empty()) ::unlink(it->temp.c_str());
        if (!it->backup.empty()) {
            Restore(*it);
            ::unlink(it->backup.c_str());
        }
    }
    for (auto it = s.folders.rbegin(); it != s.folders.rend(); ++it) ::rmdir(it->c_str());
    Clear(s);
}

// The temporary gets the old file's owner, group and bits (set-id and sticky bits only while owner and group stay
// the same), or the usual bits of a new file.
bool Settle(const Staged& e, mode_t umask) {
    const int fd = ::open(e.temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    mode_t mode = 0666 & ~umask;
    if (e.existed) {
        mode = e.old.st_mode & 07777;
        struct stat now {};
        if (::fstat(fd, &now) == 0 && (now.st_uid != e.old.st_uid || now.st_gid != e.old.st_gid)) {
            // Root may give the file back to its owner; anyone may keep its group where they belong to it.
            if (::fchown(fd, e.old.st_uid, e.old.st_gid) != 0) (void)!::fchown(fd, static_cast<uid_t>(-1), e.old.st_gid);
            if (::fstat(fd, &now) != 0 || now.st_uid != e.old.st_uid || now.st_gid != e.old.st_gid) mode &= 0777;
        }
    }
    const bool ok = ::fchmod(fd, mode) == 0;
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

// fsync, or with whole a file system's syncfs, of what the folder dir holds.
bool Sync(const std::string& dir, bool whole) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = (whole ? ::syncfs(fd) : ::fsync(fd)) == 0;
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

bool Fail(std::string* error, const std::string& path, const char* what, int err) {
    if (error) *error = path + ": " + what + " (" + std::generic_category().message(err) + ")";
    return false;
}

}  // namespace

WriteSet::WriteSet() {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.open) return;
    s.open = true;
    s.umask = ProcessUmask();
    owner_ = true;
}

WriteSet::~WriteSet() { Abort(); }

void WriteSet::Abort() {
    if (!owner_) return;
    owner_ = false;
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    AbortLocked(s);
}

bool WriteSet::Commit(std::string* error) {
    if (!owner_) return true;
    owner_ = false;
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (g_interrupted) {
        AbortLocked(s);
        return Fail(error, "write set", "interrupted", EINTR);
    }
    // Every file whole on disk before the first is put in place: one sync of each file system, not one a file, for
    // an export may write thousands of memo files.
    std::map<dev_t, const Staged*> fileSystems;
    for (const Staged& e : s.files) {
        struct stat folder {};
        if ((e.temp.empty() || Settle(e, s.umask)) && ::stat(DirOf(e.target).c_str(), &folder) == 0) {
            fileSystems.emplace(folder.st_dev, &e);
            continue;
        }
        const int err = errno;
        AbortLocked(s);
        return Fail(error, e.path, "write failed", err);
    }
    for (const auto& [device, e] : fileSystems) {
        if (Sync(DirOf(e->target), true)) continue;
        const int err = errno;
        const std::string path = e->path;
        AbortLocked(s);
        return Fail(error, path, "write failed", err);
    }
    // The first file a writer opened is its main file: put in place last, after the side files it names.
    std::set<std::string> folders;
    for (size_t i = s.files.size(); i-- > 0;) {
        Staged& e = s.files[i];
        if (e.temp.empty()) continue;
        if (::rename(e.temp.c_str(), e.target.c_str()) != 0) {
            const int err = errno;
            // What is in place stays new, with its folders; the rest goes back.
            for (size_t j = i + 1; j < s.files.size(); ++j)
                if (!s.files[j].backup.empty()) ::unlink(s.files[j].backup.c_str());
            s.files.resize(i + 1);
            s.folders.clear();
            AbortLocked(s);
            return Fail(error, e.path, "cannot replace", err);
        }
        folders.insert(DirOf(e.target));
    }
    for (const std::string& dir : folders) Sync(dir, false);
    for (const Staged& e : s.files)
        if (!e.backup.empty()) ::unlink(e.backup.c_str());
    Clear(s);
    return true;
}

int WriteSet::Open(const std::string& path, int flags) {
    const int fd = detail::OpenStaged(path, flags);
    return fd != -2 ? fd : ::open(path.c_str(), flags | O_CLOEXEC, 0666);
}

void AbandonWriteSets() {
    g_interrupted = true;
    State& s = TheState();
    s.mutex.lock();  // held to the end of the process
    if (s.open) AbortLocked(s);
}

int CheckMayWrite(const std::string& path) {
    Target t;
    if (!Follow(path, &t)) return errno;
    return MayWrite(t);
}

namespace detail {

int OpenStaged(const std::string& osPath, int flags) {
    State& s = TheState();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (!s.open) return -2;
    const int reopen = (flags & ~(O_CREAT | O_EXCL)) | O_CLOEXEC;
    Target t;
    Staged* e = Find(s, osPath);
    if (!e) {
        if (!Follow(osPath, &t)) return -1;
        e = Find(s, t.path);  // the same file through another link
    }
    if (e) {
        if ((flags & O_CREAT) && (flags & O_EXCL)) {
            errno = EEXIST;
            return -1;
        }
        return ::open((e->temp.empty() ? e->target : e->temp).c_str(), reopen);
    }
    if (t.kind == Kind::Other) {
        lock.unlock();  // a pipe's open waits for its reader
        // One not open for writing fails the first write, as it would.
        if (t.ownFd >= 0) return ::fcntl(t.ownFd, F_DUPFD_CLOEXEC, 0);
        return ::open(t.path.c_str(), reopen);
    }
    if (t.kind == Kind::New && !(flags & O_CREAT)) {
        errno = ENOENT;
        return -1;
    }
    if (t.kind == Kind::Regular && (flags & O_CREAT) && (flags & O_EXCL)) {
        errno = EEXIST;
        return -1;
    }
    if (const int err = MayWrite(t)) {
        errno = err;
        return -1;
    }
    Staged staged{osPath, t.path, {}, {}, t.kind == Kind::Regular, t.st};
    int fd = CreateUnique(DirOf(t.path), ".pinlore-", &staged.temp);
    if (fd < 0) {
        // A folder where nothing can be made: an old file is written in place, its content kept elsewhere.
        if (t.kind == Kind::New || (errno != EACCES && errno != EPERM && errno != EROFS)) return -1;
        staged.temp.clear();
        fd = CreateUnique(TemporaryFolder(), "pinlore-", &staged.backup);
        if (fd < 0) return -1;
        const bool kept = CopyInto(t.path, fd) && ::fsync(fd) == 0;
        int err = errno;
        ::close(fd);
        const int out = kept ? ::open(t.path.c_str(), reopen) : -1;
        if (out < 0) {
            if (kept) err = errno;
            ::unlink(staged.backup.c_str());
            errno = err;
            return -1;
        }
        Add(s, std::move(staged));
        return out;
    }
    const bool copied = t.kind == Kind::New || (flags & O_TRUNC) || CopyInto(t.path, fd);
    int err = errno;
    ::close(fd);
    const int out = copied ? ::open(staged.temp.c_str(), reopen & ~O_TRUNC) : -1;
    if (out < 0) {
        if (copied) err = errno;
        ::unlink(staged.temp.c_str());
        errno = err;
        return -1;
    }
    Add(s, std::move(staged));
    return out;
}

std::string StagedPath(const std::string& osPath) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.open) return osPath;
    const Staged* e = Find(s, osPath);
    return e && !e->temp.empty() ? e->temp : osPath;
}

void NoteNewFolder(const std::string& osPath) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.open) s.folders.push_back(osPath);
}

}  // namespace detail
}  // namespace platform
