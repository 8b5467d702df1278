#include "host/file_save.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <system_error>

namespace pinlore::host {
namespace {

bool Fail(std::string* error, const std::string& path, const char* what, int err) {
    if (error) *error = path + ": " + what + " (" + std::generic_category().message(err) + ")";
    return false;
}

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

// What path names after following symbolic links, and where: a new file (also a link's missing target), a regular
// file (*st its status), or anything else, to be written in place. A link the kernel makes (/dev/stdout is
// /proc/self/fd/1) names an open file, not a place in a folder: what it leads to is written in place too.
// false with errno on a loop or a failing look-up.
bool FollowLinks(std::string path, std::string* target, struct stat* st, Kind* kind) {
    for (int hops = 0; hops < 40; ++hops) {
        *target = path;
        if (::lstat(path.c_str(), st) != 0) {
            if (errno != ENOENT) return false;
            *kind = Kind::New;
            return true;
        }
        if (!S_ISLNK(st->st_mode)) {
            *kind = S_ISREG(st->st_mode) ? Kind::Regular : Kind::Other;
            return true;
        }
        struct statfs fs {};
        if (::statfs(DirOf(path).c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC) {
            if (::stat(path.c_str(), st) != 0) return false;
            *kind = Kind::Other;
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

// Creates a new empty file of a unique name beside path (DIR/.NAME.XXXXXX) with the usual permission bits; its
// descriptor, or -1 with errno.
int CreateUnique(const std::string& path, std::string* name) {
    static std::atomic<unsigned long long> counter{0};
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    const std::string prefix = DirOf(path) + "/." + NameOf(path) + ".";
    for (int tries = 0; tries < 100; ++tries) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        unsigned long long v = static_cast<unsigned long long>(now.tv_nsec) ^
                               (static_cast<unsigned long long>(::getpid()) << 32) ^
                               (++counter * 0x9E3779B97F4A7C15ull);
        v ^= v >> 29;
        std::string suffix;
        for (int i = 0; i < 6; ++i, v /= 36) suffix += kDigits[v % 36];
        *name = prefix + suffix;
        const int fd = ::open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Closes fd after writing it; false with *err the first failure's errno when the writing (ok false) or the close
// failed, for a close can report what the writes did not.
bool Close(int fd, bool ok, int* err) {
    *err = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        *err = errno;
        return false;
    }
    return ok;
}

// The rename itself reaches the disk only with its folder.
void SyncFolder(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool SaveFile(const std::string& path, std::string_view bytes, std::string* error) {
    std::string target;
    struct stat st {};
    Kind kind = Kind::New;
    if (!FollowLinks(path, &target, &st, &kind)) return Fail(error, path, "cannot look it up", errno);
    if (kind == Kind::Other) {
        // Appending: a regular file behind standard output keeps what is in it.
        const int fd = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0) return Fail(error, path, "cannot open", errno);
        int err = 0;
        const bool ok = Close(fd, WriteAll(fd, bytes), &err);
        return ok || Fail(error, path, "write failed", err);
    }
    std::string temporary;
    const int fd = CreateUnique(target, &temporary);
    if (fd < 0) return Fail(error, path, "cannot create a file beside it", errno);
    int err = 0;
    const bool written =
        WriteAll(fd, bytes) && ::fsync(fd) == 0 && (kind == Kind::New || ::fchmod(fd, st.st_mode & 07777) == 0);
    if (!Close(fd, written, &err)) {
        ::unlink(temporary.c_str());
        return Fail(error, path, "write failed", err);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        err = errno;
        ::unlink(temporary.c_str());
        return Fail(error, path, "cannot replace", err);
    }
    SyncFolder(DirOf(target));
    return true;
}

OldFileAside::OldFileAside(const std::string& path) {
    std::string target;
    struct stat st {};
    Kind kind = Kind::New;
    if (!FollowLinks(path, &target, &st, &kind) || kind != Kind::Regular) return;
    // A name of our own first, so that the move replaces nothing of anyone else's.
    std::string aside;
    const int fd = CreateUnique(target, &aside);
    if (fd < 0) return;  // a folder we cannot write in: the writer overwrites the file as it would have
    ::close(fd);
    if (::rename(target.c_str(), aside.c_str()) != 0) {
        ::unlink(aside.c_str());
        return;
    }
    target_ = target;
    aside_ = aside;
    mode_ = st.st_mode & 07777;
}

void OldFileAside::Keep() {
    struct stat st {};
    // A writer that answered success but wrote no file leaves the old one where it was.
    if (target_.empty() || ::lstat(target_.c_str(), &st) != 0) return;
    if (S_ISREG(st.st_mode)) ::chmod(target_.c_str(), mode_);
    ::unlink(aside_.c_str());
    target_.clear();
}

OldFileAside::~OldFileAside() {
    if (!target_.empty()) ::rename(aside_.c_str(), target_.c_str());
}

}  // namespace pinlore::host
