// A preloaded library that makes chosen system calls fail, for tests that run a whole program (pinhost) against
// storage that fails part-way: LD_PRELOAD=libpinlore_faults.so PINLORE_FAULTS="rule;rule…".
//
// A rule is CALL:N:ERRNO[@TEXT]: the N-th call of that kind (1: the first) whose file's path contains TEXT fails
// with ERRNO (a name such as EIO, ENOSPC, EFBIG, EDQUOT, EPERM, or a number). N+ fails the N-th and every later one.
// The path is the one given to the call, or for a descriptor the file it names (/proc/self/fd); the destination for
// rename and link. CALL is one of
//   open  (open, openat, creat; also fopen)         read   (read, pread, readv; also fread, fgets)
//   write (write, pwrite, writev; also fwrite)      close  (close; also fclose)
//   rename (rename, renameat, renameat2)            link   (link, linkat)
//   unlink (unlink, unlinkat, remove)               mkdir  (mkdir, mkdirat)
//   chown (fchown, chown, lchown, fchownat)         chmod  (fchmod, chmod, fchmodat)
//   fsync (fsync, fdatasync, sync_file_range)       syncfs (syncfs)
//   setxattr (fsetxattr, setxattr, lsetxattr)       truncate (ftruncate, truncate)
// A failing close still closes the descriptor, as the kernel does. Calls glibc makes inside itself (its stdio's
// own reads and writes) are not seen, which is why the stdio functions are covered by name.
// With ASan, also set ASAN_OPTIONS=verify_asan_link_order=0.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum Call { kOpen, kRead, kWrite, kClose, kRename, kLink, kUnlink, kMkdir, kChown, kChmod, kFsync, kSyncfs,
            kSetxattr, kTruncate, kCalls };
const char* const kCallNames[kCalls] = {"open",  "read",  "write", "close", "rename", "link",     "unlink",
                                        "mkdir", "chown", "chmod", "fsync", "syncfs", "setxattr", "truncate"};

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

int ErrnoOf(const char* s) {
    static const struct { const char* name; int value; } kNames[] = {
        {"EIO", EIO}, {"ENOSPC", ENOSPC}, {"EFBIG", EFBIG}, {"EDQUOT", EDQUOT}, {"EPERM", EPERM},
        {"EACCES", EACCES}, {"EROFS", EROFS}, {"ENOENT", ENOENT}, {"EEXIST", EEXIST}, {"EXDEV", EXDEV},
        {"EMFILE", EMFILE}, {"EINTR", EINTR}, {"ENOTSUP", ENOTSUP}, {"EBUSY", EBUSY}, {"EINVAL", EINVAL}};
    for (const auto& n : kNames)
        if (std::strcmp(s, n.name) == 0) return n.value;
    return std::atoi(s);
}

void Parse() {
    const char* spec = std::getenv("PINLORE_FAULTS");
    if (!spec) return;
    char buf[4096];
    std::snprintf(buf, sizeof buf, "%s", spec);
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

__attribute__((constructor)) void Init() {
    Parse();
    g_ready = true;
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
bool Fails(Call call, const char* path, int fd) {
    if (!g_ready || t_inside || g_count == 0) return false;
    char fdPath[4096];
    for (int i = 0; i < g_count; ++i) {
        Rule& r = g_rules[i];
        if (r.call != call) continue;
        if (r.text[0]) {
            if (!path && fd >= 0) path = PathOfFd(fd, fdPath, sizeof fdPath) ? fdPath : nullptr;
            if (!path || !std::strstr(path, r.text)) continue;
        }
        const unsigned long n = ++r.seen;
        if (n == r.nth || (r.onward && n > r.nth)) {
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

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    NEXT(open);
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = va_arg(ap, mode_t);
        va_end(ap);
    }
    if (Fails(kOpen, path, -1)) return -1;
    return real(path, flags, mode);
}
int open64(const char* path, int flags, ...) {
    NEXT(open64);
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = va_arg(ap, mode_t);
        va_end(ap);
    }
    if (Fails(kOpen, path, -1)) return -1;
    return real(path, flags, mode);
}
int openat(int dir, const char* path, int flags, ...) {
    NEXT(openat);
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = va_arg(ap, mode_t);
        va_end(ap);
    }
    if (Fails(kOpen, path, -1)) return -1;
    return real(dir, path, flags, mode);
}
int creat(const char* path, mode_t mode) {
    NEXT(creat);
    if (Fails(kOpen, path, -1)) return -1;
    return real(path, mode);
}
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

ssize_t read(int fd, void* buf, size_t n) {
    NEXT(read);
    if (Fails(kRead, nullptr, fd)) return -1;
    return real(fd, buf, n);
}
ssize_t pread(int fd, void* buf, size_t n, off_t at) {
    NEXT(pread);
    if (Fails(kRead, nullptr, fd)) return -1;
    return real(fd, buf, n, at);
}
ssize_t pread64(int fd, void* buf, size_t n, off64_t at) {
    NEXT(pread64);
    if (Fails(kRead, nullptr, fd)) return -1;
    return real(fd, buf, n, at);
}
ssize_t readv(int fd, const struct iovec* v, int count) {
    NEXT(readv);
    if (Fails(kRead, nullptr, fd)) return -1;
    return real(fd, v, count);
}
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

ssize_t write(int fd, const void* buf, size_t n) {
    NEXT(write);
    if (Fails(kWrite, nullptr, fd)) return -1;
    return real(fd, buf, n);
}
ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
    NEXT(pwrite);
    if (Fails(kWrite, nullptr, fd)) return -1;
    return real(fd, buf, n, at);
}
ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t at) {
    NEXT(pwrite64);
    if (Fails(kWrite, nullptr, fd)) return -1;
    return real(fd, buf, n, at);
}
ssize_t writev(int fd, const struct iovec* v, int count) {
    NEXT(writev);
    if (Fails(kWrite, nullptr, fd)) return -1;
    return real(fd, v, count);
}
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

int rename(const char* from, const char* to) {
    NEXT(rename);
    if (Fails(kRename, to, -1)) return -1;
    return real(from, to);
}
int renameat(int fromDir, const char* from, int toDir, const char* to) {
    NEXT(renameat);
    if (Fails(kRename, to, -1)) return -1;
    return real(fromDir, from, toDir, to);
}
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    NEXT(renameat2);
    if (Fails(kRename, to, -1)) return -1;
    return real(fromDir, from, toDir, to, flags);
}
int link(const char* from, const char* to) {
    NEXT(link);
    if (Fails(kLink, to, -1)) return -1;
    return real(from, to);
}
int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    NEXT(linkat);
    if (Fails(kLink, to, -1)) return -1;
    return real(fromDir, from, toDir, to, flags);
}
int unlink(const char* path) {
    NEXT(unlink);
    if (Fails(kUnlink, path, -1)) return -1;
    return real(path);
}
int unlinkat(int dir, const char* path, int flags) {
    NEXT(unlinkat);
    if (Fails(kUnlink, path, -1)) return -1;
    return real(dir, path, flags);
}
int remove(const char* path) {
    NEXT(remove);
    if (Fails(kUnlink, path, -1)) return -1;
    return real(path);
}
int mkdir(const char* path, mode_t mode) {
    NEXT(mkdir);
    if (Fails(kMkdir, path, -1)) return -1;
    return real(path, mode);
}
int mkdirat(int dir, const char* path, mode_t mode) {
    NEXT(mkdirat);
    if (Fails(kMkdir, path, -1)) return -1;
    return real(dir, path, mode);
}

int fchown(int fd, uid_t uid, gid_t gid) {
    NEXT(fchown);
    if (Fails(kChown, nullptr, fd)) return -1;
    return real(fd, uid, gid);
}
int chown(const char* path, uid_t uid, gid_t gid) {
    NEXT(chown);
    if (Fails(kChown, path, -1)) return -1;
    return real(path, uid, gid);
}
int lchown(const char* path, uid_t uid, gid_t gid) {
    NEXT(lchown);
    if (Fails(kChown, path, -1)) return -1;
    return real(path, uid, gid);
}
int fchownat(int dir, const char* path, uid_t uid, gid_t gid, int flags) {
    NEXT(fchownat);
    if (Fails(kChown, path, -1)) return -1;
    return real(dir, path, uid, gid, flags);
}
int fchmod(int fd, mode_t mode) {
    NEXT(fchmod);
    if (Fails(kChmod, nullptr, fd)) return -1;
    return real(fd, mode);
}
int chmod(const char* path, mode_t mode) {
    NEXT(chmod);
    if (Fails(kChmod, path, -1)) return -1;
    return real(path, mode);
}
int fchmodat(int dir, const char* path, mode_t mode, int flags) {
    NEXT(fchmodat);
    if (Fails(kChmod, path, -1)) return -1;
    return real(dir, path, mode, flags);
}

int fsync(int fd) {
    NEXT(fsync);
    if (Fails(kFsync, nullptr, fd)) return -1;
    return real(fd);
}
int fdatasync(int fd) {
    NEXT(fdatasync);
    if (Fails(kFsync, nullptr, fd)) return -1;
    return real(fd);
}
int sync_file_range(int fd, off64_t at, off64_t n, unsigned flags) {
    NEXT(sync_file_range);
    if (Fails(kFsync, nullptr, fd)) return -1;
    return real(fd, at, n, flags);
}
int syncfs(int fd) {
    NEXT(syncfs);
    if (Fails(kSyncfs, nullptr, fd)) return -1;
    return real(fd);
}

int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
    NEXT(fsetxattr);
    if (Fails(kSetxattr, nullptr, fd)) return -1;
    return real(fd, name, value, size, flags);
}
int setxattr(const char* path, const char* name, const void* value, size_t size, int flags) {
    NEXT(setxattr);
    if (Fails(kSetxattr, path, -1)) return -1;
    return real(path, name, value, size, flags);
}
int lsetxattr(const char* path, const char* name, const void* value, size_t size, int flags) {
    NEXT(lsetxattr);
    if (Fails(kSetxattr, path, -1)) return -1;
    return real(path, name, value, size, flags);
}
int ftruncate(int fd, off_t length) {
    NEXT(ftruncate);
    if (Fails(kTruncate, nullptr, fd)) return -1;
    return real(fd, length);
}
int truncate(const char* path, off_t length) {
    NEXT(truncate);
    if (Fails(kTruncate, path, -1)) return -1;
    return real(path, length);
}

}  // extern "C"
