// A preloaded library that makes chosen system calls fail, for tests that run a whole program (pinhost) against
// storage that fails part-way: LD_PRELOAD=libpinlore_faults.so PINLORE_FAULTS="rule;rule…".
//
// A rule is CALL:N:ERRNO[@TEXT]: the N-th call of that kind (1: the first) whose file's path contains TEXT fails
// with ERRNO (a name such as EIO, ENOSPC, EFBIG, EDQUOT, EPERM, or a number). N+ fails the N-th and every later one.
// The path is the one given to the call (after the path of the folder's descriptor for a call relative to one, as
// openat), or for a descriptor the file it names (/proc/self/fd); the destination for rename and link. ERRNO may
// also be KILL: the process is killed (SIGKILL) at that call, as by kill -9; or TERM: the process is sent SIGTERM
// there and the call goes on once the program has taken it (a deterministic point for a signal): once no thread but
// the caller's runs, the thread that took it having come to a stop.
// CALL is one of
//   open  (open, openat, creat; also fopen)         read   (read, pread, readv; also fread, fgets)
//   write (write, pwrite, writev; also fwrite)      close  (close; also fclose)
//   rename (rename, renameat, renameat2)            link   (link, linkat)
//   unlink (unlink, unlinkat, remove)               mkdir  (mkdir, mkdirat)
//   chown (fchown, chown, lchown, fchownat)         chmod  (fchmod, chmod, fchmodat)
//   fsync (fsync, fdatasync, sync_file_range)       syncfs (syncfs)
//   setxattr (fsetxattr, setxattr, lsetxattr)       truncate (ftruncate, truncate)
//   stat  (stat, lstat, fstat, fstatat, statx)       access (access, faccessat, euidaccess, eaccess)
// ERRNO HOLD fails nothing: the call first creates the file $PINLORE_FAULTS_HELD, then waits until the file
// $PINLORE_FAULTS_RELEASE exists, and goes on; so a test can act while the program stands at that call.
// With PINLORE_FAULTS_LOG=FILE, each failure made is appended to FILE as "CALL N PATH", and at exit each rule's count
// of matching calls as "CALL seen N": a sweep that fails the N-th call in turn knows when a run made none fail.
// A failing close still closes the descriptor, as the kernel does. Calls glibc makes inside itself (its stdio's
// own reads and writes) are not seen, which is why the stdio functions are covered by name.
// With ASan, also set ASAN_OPTIONS=verify_asan_link_order=0.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum Call { kOpen, kRead, kWrite, kClose, kRename, kLink, kUnlink, kMkdir, kChown, kChmod, kFsync, kSyncfs,
            kSetxattr, kTruncate, kStat, kAccess, kCalls };
const char* const kCallNames[kCalls] = {"open",  "read",  "write", "close",    "rename", "link",
                                        "unlink", "mkdir", "chown", "chmod",   "fsync",  "syncfs",
                                        "setxattr", "truncate", "stat", "access"};

struct Rule {
    Call call;
    unsigned long nth;
    bool onward;
    int err;
    char text[256];
    std::atomic<unsigned long> seen;
};

Rule g_rules[16];
int g_count = 0;
bool g_ready = false;
thread_local bool t_inside = false;  // our own look-ups (readlink) are not counted

// Actions in place of an errno.
constexpr int kKill = -1, kTerm = -2, kHold = -3;

// ---- HOLD: a rule that holds its call instead of failing it.
void Hold() {
    const char* held = std::getenv("PINLORE_FAULTS_HELD");
    const char* release = std::getenv("PINLORE_FAULTS_RELEASE");
    if (!held || !release) return;
    t_inside = true;  // these calls of our own are no program's
    const int fd = ::open(held, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
    while (::access(release, F_OK) != 0) ::usleep(10000);
    t_inside = false;
}
// ---- end of HOLD

// ---- TERM: the signal, and the call held until the program has taken it.
// Reads the small file path (a /proc file) into out, up to size - 1 bytes and a '\0' after them: the count read
// (0 when it cannot be read).
size_t ReadSmall(const char* path, char* out, size_t size) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out[0] = '\0', 0;
    size_t got = 0;
    for (ssize_t n; got + 1 < size && (n = ::read(fd, out + got, size - 1 - got)) > 0;) got += static_cast<size_t>(n);
    ::close(fd);
    out[got] = '\0';
    return got;
}

// Whether the signal sig still waits to be taken by the process, or another of its threads still runs, as the one
// that took it does until it next stands still (a thread that waits for what the held call holds, or the process
// ends). A loaded machine may take any time over this; a pause of fixed length would not be enough.
bool StillTaking(int sig) {
    char text[8192];
    ReadSmall("/proc/self/status", text, sizeof text);
    if (const char* pending = std::strstr(text, "ShdPnd:")) {
        const unsigned long long mask = std::strtoull(pending + 7, nullptr, 16);
        if (mask >> (sig - 1) & 1) return true;
    }
    const pid_t self = static_cast<pid_t>(::syscall(SYS_gettid));
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return false;
    bool running = false;
    while (const dirent* e = ::readdir(tasks)) {
        if (e->d_name[0] == '.' || std::atoi(e->d_name) == self) continue;
        char path[300];
        std::snprintf(path, sizeof path, "/proc/self/task/%s/stat", e->d_name);
        ReadSmall(path, text, sizeof text);
        const char* name_end = std::strrchr(text, ')');  // the state follows the name, which may hold anything
        if (name_end && name_end[1] == ' ' && name_end[2] == 'R') running = true;
    }
    ::closedir(tasks);
    return running;
}

void Term() {
    t_inside = true;
    ::kill(::getpid(), SIGTERM);
    for (int i = 0; i < 6000 && StillTaking(SIGTERM); ++i) ::usleep(10000);  // a minute only when something spins
    t_inside = false;
}
// ---- end of TERM

int ErrnoOf(const char* s) {
    if (std::strcmp(s, "KILL") == 0) return kKill;
    if (std::strcmp(s, "TERM") == 0) return kTerm;
    if (std::strcmp(s, "HOLD") == 0) return kHold;
    static const struct { const char* name; int value; } kNames[] = {
        {"EIO", EIO}, {"ENOSPC", ENOSPC}, {"EFBIG", EFBIG}, {"EDQUOT", EDQUOT}, {"EPERM", EPERM},
        {"EACCES", EACCES}, {"EROFS", EROFS}, {"ENOENT", ENOENT}, {"EEXIST", EEXIST}, {"EXDEV", EXDEV},
        {"EMFILE", EMFILE}, {"EINTR", EINTR}, {"ENOTSUP", ENOTSUP}, {"EBUSY", EBUSY}, {"EINVAL", EINVAL},
        {"ENOMEM", ENOMEM}, {"ENFILE", ENFILE}, {"ENOTDIR", ENOTDIR}, {"EISDIR", EISDIR}, {"ELOOP", ELOOP}};
    for (const auto& n : kNames)
        if (std::strcmp(s, n.name) == 0) return n.value;
    return std::atoi(s);
}

void Parse() {
    const char* rules = std::getenv("PINLORE_FAULTS");
    if (!rules) return;
    char buf[4096];
    std::snprintf(buf, sizeof buf, "%s", rules);
    char* save = nullptr;
    for (char* rule = strtok_r(buf, ";", &save); rule && g_count < 16; rule = strtok_r(nullptr, ";", &save)) {
        Rule& r = g_rules[g_count];
        r.text[0] = '\0';
        if (char* at = std::strchr(rule, '@')) {
            *at = '\0';
            std::snprintf(r.text, sizeof r.text, "%s", at + 1);
        }
        char* c1 = std::strchr(rule, ':');
        char* c2 = c1 ? std::strchr(c1 + 1, ':') : nullptr;
        if (!c2) continue;
        *c1 = *c2 = '\0';
        int call = -1;
        for (int i = 0; i < kCalls; ++i)
            if (std::strcmp(rule, kCallNames[i]) == 0) call = i;
        if (call < 0) continue;
        r.call = static_cast<Call>(call);
        char* end = nullptr;
        r.nth = std::strtoul(c1 + 1, &end, 10);
        r.onward = end && *end == '+';
        r.err = ErrnoOf(c2 + 1);
        r.seen = 0;
        ++g_count;
    }
}

int g_log = -1;

// One line to the log, with the system's own calls (ours are not counted or failed: t_inside).
void Log(const char* line) {
    if (g_log < 0) return;
    t_inside = true;
    (void)!::write(g_log, line, std::strlen(line));
    t_inside = false;
}

__attribute__((constructor)) void Init() {
    Parse();
    if (const char* log = std::getenv("PINLORE_FAULTS_LOG"); log && *log) {
        t_inside = true;
        g_log = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        t_inside = false;
    }
    g_ready = true;
}

__attribute__((destructor)) void Fini() {
    char line[128];
    for (int i = 0; i < g_count; ++i) {
        std::snprintf(line, sizeof line, "%s seen %lu\n", kCallNames[g_rules[i].call], g_rules[i].seen.load());
        Log(line);
    }
}

bool PathOfFd(int fd, char* out, size_t size) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    t_inside = true;
    const ssize_t n = ::readlink(link, out, size - 1);
    t_inside = false;
    if (n < 0) return false;
    out[n] = '\0';
    return true;
}

// Whether this call fails: true with errno set.
bool Fails(Call call, const char* path, int fd, int dir = AT_FDCWD) {
    if (!g_ready || t_inside || g_count == 0) return false;
    char fdPath[4096];
    for (int i = 0; i < g_count; ++i) {
        Rule& r = g_rules[i];
        if (r.call != call) continue;
        if (r.text[0]) {
            if (!path && fd >= 0) path = PathOfFd(fd, fdPath, sizeof fdPath) ? fdPath : nullptr;
            if (path && path[0] != '/' && dir != AT_FDCWD && PathOfFd(dir, fdPath, sizeof fdPath) &&
                std::strlen(fdPath) + std::strlen(path) + 2 < sizeof fdPath) {
                std::strcat(fdPath, "/");
                path = std::strcat(fdPath, path);
                dir = AT_FDCWD;
            }
            if (!path || !std::strstr(path, r.text)) continue;
        }
        const unsigned long n = ++r.seen;
        if (n == r.nth || (r.onward && n > r.nth)) {
            if (r.err == kKill) ::kill(::getpid(), SIGKILL);
            if (r.err == kTerm) {
                Term();
                continue;
            }
            if (r.err == kHold) {
                Hold();
                continue;
            }
            char line[4300];
            std::snprintf(line, sizeof line, "%s %lu %s\n", kCallNames[call], n, path ? path : "?");
            Log(line);
            errno = r.err;
            return true;
        }
    }
    return false;
}

template <class F>
F Next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

#define NEXT(name) static auto real = Next<decltype(&::name)>(#name)

// An interposer that fails as the rules say, else passes the call on: RET NAME(PARAMS), of kind CALL, about the file
// named by PATH (or nullptr) or by the descriptor FD (or -1), passing on ARGS.
#define WRAP(ret, name, params, call, path, fd, args) \
    ret name params {                                 \
        NEXT(name);                                   \
        if (Fails(call, path, fd)) return -1;         \
        return real args;                             \
    }

// The same for a call on a name relative to the folder descriptor DIR.
#define WRAP_AT(ret, name, params, call, dir, path, args) \
    ret name params {                                     \
        NEXT(name);                                       \
        if (Fails(call, path, -1, dir)) return -1;        \
        return real args;                                 \
    }

// The same for the open calls, whose mode is there only where the flags create a file.
#define WRAP_OPEN(name, params, dir, args)            \
    int name params {                                 \
        NEXT(name);                                   \
        mode_t mode = 0;                              \
        if (flags & (O_CREAT | O_TMPFILE)) {          \
            va_list ap;                               \
            va_start(ap, flags);                      \
            mode = va_arg(ap, mode_t);                \
            va_end(ap);                               \
        }                                             \
        if (Fails(kOpen, path, -1, dir)) return -1;   \
        return real args;                             \
    }

}  // namespace

extern "C" {

WRAP_OPEN(open, (const char* path, int flags, ...), AT_FDCWD, (path, flags, mode))
WRAP_OPEN(open64, (const char* path, int flags, ...), AT_FDCWD, (path, flags, mode))
WRAP_OPEN(openat, (int dir, const char* path, int flags, ...), dir, (dir, path, flags, mode))
WRAP(int, creat, (const char* path, mode_t mode), kOpen, path, -1, (path, mode))
FILE* fopen(const char* path, const char* mode) {
    NEXT(fopen);
    if (Fails(kOpen, path, -1)) return nullptr;
    return real(path, mode);
}
FILE* fopen64(const char* path, const char* mode) {
    NEXT(fopen64);
    if (Fails(kOpen, path, -1)) return nullptr;
    return real(path, mode);
}

WRAP(ssize_t, read, (int fd, void* buf, size_t n), kRead, nullptr, fd, (fd, buf, n))
WRAP(ssize_t, pread, (int fd, void* buf, size_t n, off_t at), kRead, nullptr, fd, (fd, buf, n, at))
WRAP(ssize_t, pread64, (int fd, void* buf, size_t n, off64_t at), kRead, nullptr, fd, (fd, buf, n, at))
WRAP(ssize_t, readv, (int fd, const struct iovec* v, int count), kRead, nullptr, fd, (fd, v, count))
size_t fread(void* buf, size_t size, size_t n, FILE* f) {
    NEXT(fread);
    if (Fails(kRead, nullptr, ::fileno(f))) {
        f->_flags |= 0x20;  // the stream's error indicator, as ferror reads it
        return 0;
    }
    return real(buf, size, n, f);
}
char* fgets(char* s, int n, FILE* f) {
    NEXT(fgets);
    if (Fails(kRead, nullptr, ::fileno(f))) {
        f->_flags |= 0x20;
        return nullptr;
    }
    return real(s, n, f);
}

WRAP(ssize_t, write, (int fd, const void* buf, size_t n), kWrite, nullptr, fd, (fd, buf, n))
WRAP(ssize_t, pwrite, (int fd, const void* buf, size_t n, off_t at), kWrite, nullptr, fd, (fd, buf, n, at))
WRAP(ssize_t, pwrite64, (int fd, const void* buf, size_t n, off64_t at), kWrite, nullptr, fd, (fd, buf, n, at))
WRAP(ssize_t, writev, (int fd, const struct iovec* v, int count), kWrite, nullptr, fd, (fd, v, count))
size_t fwrite(const void* buf, size_t size, size_t n, FILE* f) {
    NEXT(fwrite);
    if (Fails(kWrite, nullptr, ::fileno(f))) {
        f->_flags |= 0x20;
        return 0;
    }
    return real(buf, size, n, f);
}

int close(int fd) {
    NEXT(close);
    if (Fails(kClose, nullptr, fd)) {
        const int err = errno;
        real(fd);
        errno = err;
        return -1;
    }
    return real(fd);
}
int fclose(FILE* f) {
    NEXT(fclose);
    if (Fails(kClose, nullptr, ::fileno(f))) {
        const int err = errno;
        real(f);
        errno = err;
        return EOF;
    }
    return real(f);
}

WRAP(int, rename, (const char* from, const char* to), kRename, to, -1, (from, to))
WRAP_AT(int, renameat, (int fromDir, const char* from, int toDir, const char* to), kRename, toDir, to, (fromDir, from, toDir, to))
WRAP_AT(int, renameat2, (int fromDir, const char* from, int toDir, const char* to, unsigned flags), kRename, toDir, to, (fromDir, from, toDir, to, flags))
WRAP(int, link, (const char* from, const char* to), kLink, to, -1, (from, to))
WRAP_AT(int, linkat, (int fromDir, const char* from, int toDir, const char* to, int flags), kLink, toDir, to, (fromDir, from, toDir, to, flags))
WRAP(int, unlink, (const char* path), kUnlink, path, -1, (path))
WRAP_AT(int, unlinkat, (int dir, const char* path, int flags), kUnlink, dir, path, (dir, path, flags))
WRAP(int, remove, (const char* path), kUnlink, path, -1, (path))
WRAP(int, mkdir, (const char* path, mode_t mode), kMkdir, path, -1, (path, mode))
WRAP_AT(int, mkdirat, (int dir, const char* path, mode_t mode), kMkdir, dir, path, (dir, path, mode))

WRAP(int, fchown, (int fd, uid_t uid, gid_t gid), kChown, nullptr, fd, (fd, uid, gid))
WRAP(int, chown, (const char* path, uid_t uid, gid_t gid), kChown, path, -1, (path, uid, gid))
WRAP(int, lchown, (const char* path, uid_t uid, gid_t gid), kChown, path, -1, (path, uid, gid))
WRAP_AT(int, fchownat, (int dir, const char* path, uid_t uid, gid_t gid, int flags), kChown, dir, path, (dir, path, uid, gid, flags))
WRAP(int, fchmod, (int fd, mode_t mode), kChmod, nullptr, fd, (fd, mode))
WRAP(int, chmod, (const char* path, mode_t mode), kChmod, path, -1, (path, mode))
WRAP_AT(int, fchmodat, (int dir, const char* path, mode_t mode, int flags), kChmod, dir, path, (dir, path, mode, flags))

WRAP(int, fsync, (int fd), kFsync, nullptr, fd, (fd))
WRAP(int, fdatasync, (int fd), kFsync, nullptr, fd, (fd))
WRAP(int, sync_file_range, (int fd, off64_t at, off64_t n, unsigned flags), kFsync, nullptr, fd, (fd, at, n, flags))
WRAP(int, syncfs, (int fd), kSyncfs, nullptr, fd, (fd))

WRAP(int, fsetxattr, (int fd, const char* name, const void* value, size_t size, int flags), kSetxattr, nullptr, fd, (fd, name, value, size, flags))
WRAP(int, setxattr, (const char* path, const char* name, const void* value, size_t size, int flags), kSetxattr, path, -1, (path, name, value, size, flags))
WRAP(int, lsetxattr, (const char* path, const char* name, const void* value, size_t size, int flags), kSetxattr, path, -1, (path, name, value, size, flags))
WRAP(int, ftruncate, (int fd, off_t length), kTruncate, nullptr, fd, (fd, length))
WRAP(int, truncate, (const char* path, off_t length), kTruncate, path, -1, (path, length))

WRAP(int, stat, (const char* path, struct stat* st), kStat, path, -1, (path, st))
WRAP(int, stat64, (const char* path, struct stat64* st), kStat, path, -1, (path, st))
WRAP(int, lstat, (const char* path, struct stat* st), kStat, path, -1, (path, st))
WRAP(int, lstat64, (const char* path, struct stat64* st), kStat, path, -1, (path, st))
WRAP(int, fstat, (int fd, struct stat* st), kStat, nullptr, fd, (fd, st))
WRAP(int, fstat64, (int fd, struct stat64* st), kStat, nullptr, fd, (fd, st))
WRAP_AT(int, fstatat, (int dir, const char* path, struct stat* st, int flags), kStat, dir, path, (dir, path, st, flags))
WRAP_AT(int, fstatat64, (int dir, const char* path, struct stat64* st, int flags), kStat, dir, path, (dir, path, st, flags))
WRAP_AT(int, statx, (int dir, const char* path, int flags, unsigned mask, struct statx* st), kStat, dir, path, (dir, path, flags, mask, st))
WRAP(int, access, (const char* path, int mode), kAccess, path, -1, (path, mode))
WRAP_AT(int, faccessat, (int dir, const char* path, int mode, int flags), kAccess, dir, path, (dir, path, mode, flags))
WRAP(int, euidaccess, (const char* path, int mode), kAccess, path, -1, (path, mode))
WRAP(int, eaccess, (const char* path, int mode), kAccess, path, -1, (path, mode))

}  // extern "C"
