#include "platform/write_set.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <fstream>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>
#include <system_error>
#include <thread>
#include <vector>

#include "ascii_fold.h"
#include "os_path.h"
#include "platform/files.h"
#include "save_journal.h"

namespace platform {
namespace {

using detail::DirOf;
using detail::NameOf;

enum class Kind { New, Regular, Other };

struct Target {
    std::string path;  // links followed
    int dir = -1;      // its folder, opened (the set's own descriptor)
    std::string name;  // its name there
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
bool Follow(const std::string& path, Target* t) {
    if (!FollowLinks(path, &t->path)) return false;
    if (::lstat(t->path.c_str(), &t->st) != 0) {
        if (errno != ENOENT) return false;
        t->kind = Kind::New;
        return true;
    }
    if (S_ISLNK(t->st.st_mode)) {  // the kernel's link to an open file, where following stops
        if (::stat(t->path.c_str(), &t->st) != 0) return false;
        t->kind = Kind::Other;
        t->ownFd = OwnDescriptor(t->path);
        return true;
    }
    t->kind = S_ISREG(t->st.st_mode) ? Kind::Regular : Kind::Other;
    return true;
}

// A folder the save works in, opened once: steps on its files go through its descriptor, so that no name renamed
// or swapped for a link meanwhile moves them elsewhere.
struct Dir {
    std::string given;  // the folder as the writer's paths name it
    std::string real;   // where it was found: absolute, no link on the way
    int fd = -1;
};

// The folder path names, or with last the folder of its last name and that name (its links followed when
// followLast), found one name at a time from the folder from (whose real path is fromReal; -1 for the working folder,
// or the root for an absolute path), each link read from the very link checked. As the kernel's protected_symlinks
// rule has it, a link in a folder anyone may write that is sticky is followed only when it is the process's own or
// the folder owner's: else EACCES and *why. out->fd is the folder's descriptor (to be closed), or -1 when it is from
// itself, reached by plain names only. 0 or the errno.
int Walk(int from, const std::string& fromReal, const std::string& path, bool last, bool followLast, Dir* out,
         std::string* name, std::string* why) {
    std::deque<std::string> names;
    const auto push = [&names](const std::string& text) {
        std::vector<std::string> parts;
        for (size_t at = 0; at <= text.size();) {
            const size_t end = std::min(text.find('/', at), text.size());
            if (end > at && text.compare(at, end - at, ".") != 0) parts.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        names.insert(names.begin(), parts.begin(), parts.end());
    };
    int cur = -1;
    bool owned = false;  // cur is a descriptor of the walk's own, not from
    std::string real;
    const auto step = [&cur, &owned](int next) {
        if (owned) ::close(cur);
        cur = next;
        owned = true;
    };
    const auto restart = [&](bool root) {
        if (root || from < 0) {
            char cwd[4096];
            real = root ? "" : ::getcwd(cwd, sizeof cwd) ? cwd : "";
            if (real == "/") real.clear();
            step(::open(root ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        } else {
            real = fromReal == "/" ? "" : fromReal;
            if (owned) ::close(cur);
            cur = from;
            owned = false;
        }
        return cur >= 0;
    };
    const auto fail = [&cur, &owned](int err) {
        if (owned && cur >= 0) ::close(cur);
        return err;
    };
    if (!restart(!path.empty() && path[0] == '/')) return errno;
    push(path);
    if (last && names.empty()) return fail(EISDIR);
    for (int hops = 0; !names.empty();) {
        const std::string part = names.front();
        names.pop_front();
        const bool final = last && names.empty();
        if (part == "..") {
            const int up = ::openat(cur, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (up < 0) return fail(errno);
            step(up);
            real = real.empty() ? real : DirOf(real) == "/" ? "" : DirOf(real);
            continue;
        }
        if (final && !followLast) {
            *name = part;
            break;
        }
        struct stat st {}, folder {};
        struct statfs fs {};
        if (::fstatat(cur, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (final && errno == ENOENT) {  // a new file, or a link's missing target
                *name = part;
                break;
            }
            return fail(errno);
        }
        if (final && !S_ISLNK(st.st_mode)) {
            *name = part;
            break;
        }
        // A folder on the way, or a link: held open, so that what is checked is what is followed.
        const int at = ::openat(cur, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (at < 0) return fail(errno);
        if (::fstat(at, &st) != 0 || ::fstat(cur, &folder) != 0) {
            const int err = errno;
            ::close(at);
            return fail(err);
        }
        if (S_ISLNK(st.st_mode) && ::fstatfs(cur, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC) {
            // The kernel's link to an open file names no place in a folder.
            ::close(at);
            if (final) {
                *name = part;
                break;
            }
            const int next = ::openat(cur, part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (next < 0) return fail(errno);
            step(next);
            real += "/" + part;
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
            if (shared && st.st_uid != ::geteuid() && st.st_uid != folder.st_uid) {
                ::close(at);
                *why = real + "/" + part + ": a link of " + detail::OwnerName(st.st_uid) +
                       "'s in a folder anyone may write (sticky), not followed";
                return fail(EACCES);
            }
            std::string to(4096, '\0');
            const ssize_t n = ::readlinkat(at, "", to.data(), to.size());
            const int err = errno;
            ::close(at);
            if (n <= 0 || static_cast<size_t>(n) >= to.size()) return fail(n < 0 ? err : ENAMETOOLONG);
            if (++hops > 40) return fail(ELOOP);
            to.resize(static_cast<size_t>(n));
            push(to);
            if (to[0] == '/' && !restart(true)) return fail(errno);
            if (names.empty()) return fail(ENOENT);
            continue;
        }
        if (final) {  // no longer a link
            ::close(at);
            *name = part;
            break;
        }
        if (!S_ISDIR(st.st_mode)) {
            ::close(at);
            return fail(ENOTDIR);
        }
        step(at);
        real += "/" + part;
    }
    out->real = real.empty() ? "/" : real;
    out->fd = owned ? cur : -1;
    return 0;
}

// Notes in the open set's record a name about to be made (tag 'T'), or one that turned out to be another's ('K').
void RecordMade(char tag, const std::string& name);
// The open set's id (four letters or digits), which its hidden names carry.
const std::string& SaveId();

// Makes a unique name DIR/PREFIXxxxxxxxx.SUFFIX with make, given the last name alone (0 or an errno; EEXIST tries
// another name): 0, or the errno. The name has a fixed short length, so that it is legal wherever the file it
// stands in for is.
template <class Make>
int MakeUnique(const std::string& dir, const char* prefix, const char* suffix, std::string* name, Make make) {
    static std::atomic<unsigned long long> counter{static_cast<unsigned long long>(::getpid()) * 7919};
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int tries = 0; tries < 100; ++tries) {
        // The save's id first, so that its record can tell its own names from any other; then a count, so that no
        // two names of one save meet.
        unsigned long long v = ++counter;
        std::string suffixed = SaveId();
        for (int i = 0; i < 4; ++i, v /= 36) suffixed += kDigits[v % 36];
        const std::string leaf = prefix + suffixed + suffix;
        *name = (dir == "/" ? "" : dir) + "/" + leaf;
        // Named before it is made, so that no moment leaves it unnamed.
        RecordMade('T', *name);
        const int err = make(leaf);
        if (err != EEXIST) return err;
        RecordMade('K', *name);
    }
    return EEXIST;
}

// A new empty file PREFIXxxxxxxxx.tmp of a unique name in the folder dirFd (whose path is dir), mode 0600: its
// descriptor, or -1 with errno.
int CreateUnique(int dirFd, const std::string& dir, const char* prefix, std::string* name) {
    int fd = -1;
    const int err = MakeUnique(dir, prefix, ".tmp", name, [&](const std::string& n) {
        fd = ::openat(dirFd, n.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        return fd >= 0 ? 0 : errno;
    });
    errno = err;
    return err == 0 ? fd : -1;
}

// Renames from to to in the folder dirFd (names of paths there) where no file has that name: 0 or the errno
// (EEXIST when one has). A file system without such a rename gets a link and an unlink.
int RenameNoReplace(int dirFd, const std::string& from, const std::string& to) {
    const std::string a = NameOf(from), b = NameOf(to);
    if (::renameat2(dirFd, a.c_str(), dirFd, b.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (::linkat(dirFd, a.c_str(), dirFd, b.c_str(), 0) != 0) return errno;
    ::unlinkat(dirFd, a.c_str(), 0);
    return 0;
}

// Copies the whole of the file named from (a path's last name) in the folder dirFd into to; false with errno.
bool CopyInto(int dirFd, const std::string& from, int to) {
    // A file swapped for a pipe since it was looked at must not hold the save (and its lock) for ever.
    const int in = ::openat(dirFd, NameOf(from).c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return false;
    const int err = detail::CopyRest(in, to);
    ::close(in);
    errno = err;
    return err == 0;
}

std::string TemporaryFolder() {
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir == '/' ? dir : "/tmp";
}

int MayWrite(const Target& t) {
    if (t.kind != Kind::Regular) return 0;
    if (t.dir >= 0 ? ::faccessat(t.dir, t.name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0
                   : ::faccessat(AT_FDCWD, t.path.c_str(), W_OK, AT_EACCESS) != 0)
        return errno;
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
    std::string temp;    // beside the target; empty when written in place or removed
    std::string backup;  // written in place over an old file: its old content, in the temporary folder
    std::string staged;  // ...and its new content, written there until the commit writes it over the file
    bool written = false;  // ...which the commit has begun
    std::string keep;    // while committing: the old file under a hidden name beside it
    int dir = -1;        // the folder of target, temp and keep, opened once (the set's own descriptor)
    bool existed = false;    // an old file is replaced or removed
    bool inherit = false;    // the temporary has the old file's owner and attributes; its bits come at the commit
    bool exclusive = false;  // created exclusively: put in place only where no file is
    bool remove = false;
    bool placed = false;
    struct stat old {};
};

struct State {
    std::mutex mutex;
    bool open = false;
    mode_t umask = 022;
    int lockFd = -1;      // the target folder's lock
    std::string failure;  // the first storage failure, as Commit reports it
    std::vector<Staged> files;
    std::unordered_map<std::string, size_t> byName;  // folded path and target -> files index
    std::vector<Dir> folders;  // made by the set: fd the folder it is in
    std::vector<Dir> dirs;     // every folder the set works in, each opened once
    std::string id;           // the save's, in its hidden names and its record
    std::string folder;       // the locked folder, where it was found (no link on the way)
    detail::Journal journal;  // the record of the save, in the locked folder
    std::string refusal;      // an interrupted save there that could not be undone
};

// Never destroyed: an interruption may reach it while the process exits.
State& TheState() {
    static State* state = new State;
    return *state;
}

std::atomic<bool> g_interrupted{false};

void RecordMade(char tag, const std::string& name) { TheState().journal.Add(tag, name); }

const std::string& SaveId() {
    State& s = TheState();
    if (s.id.empty()) s.id = detail::NewSaveId();
    return s.id;
}

std::string Message(const std::string& path, const char* what, int err) {
    return path + ": " + what + " (" + std::generic_category().message(err) + ")";
}

bool Fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// Any error fails the commit, whatever the writer made of it: one that went on without a file has lost it.
void NoteLocked(State& s, const std::string& path, const char* what, int err) {
    if (s.open && s.failure.empty() && err != 0) s.failure = Message(path, what, err);
}

// As on Windows, a name differing only in ASCII case is the same file.
Staged* Find(State& s, const std::string& path) {
    const auto it = s.byName.find(detail::FoldAsciiUpper(path));
    return it == s.byName.end() ? nullptr : &s.files[it->second];
}

// The save refused (a link it does not follow, a folder it cannot answer for): the line that says why, as the
// commit's failure too. errno EACCES.
void Refuse(State& s, const std::string& why) {
    if (s.refusal.empty()) s.refusal = why;
    if (s.failure.empty()) s.failure = why;
    errno = EACCES;
}

// Whether the folder real is the locked folder or below it, where the save's record and lock answer for it.
bool Covered(const State& s, const std::string& real) {
    if (s.lockFd < 0 || s.folder == "/") return true;
    return real.compare(0, s.folder.size(), s.folder) == 0 &&
           (real.size() == s.folder.size() || real[s.folder.size()] == '/');
}

// The absolute path of path as written, for a message.
std::string Absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char cwd[4096];
    return ::getcwd(cwd, sizeof cwd) ? std::string(cwd) + (path == "." ? "" : "/" + path) : path;
}

// The set's folder a path's folder names (given as written): opened once, from the nearest folder the set opened
// before when it lies below one, else from the start, links followed by the rule (Walk). Its index in s.dirs, or -1
// and errno.
long FolderFor(State& s, const std::string& given) {
    long best = -1;
    for (size_t i = 0; i < s.dirs.size(); ++i) {
        const std::string& g = s.dirs[i].given;
        if (g == given) return static_cast<long>(i);
        if (!g.empty() && given.size() > g.size() && given.compare(0, g.size(), g) == 0 && given[g.size()] == '/' &&
            (best < 0 || g.size() > s.dirs[static_cast<size_t>(best)].given.size()))
            best = static_cast<long>(i);
    }
    Dir d;
    std::string name, why;
    const int err = best < 0 ? Walk(-1, "", given, false, false, &d, &name, &why)
                             : Walk(s.dirs[static_cast<size_t>(best)].fd, s.dirs[static_cast<size_t>(best)].real,
                                    given.substr(s.dirs[static_cast<size_t>(best)].given.size() + 1), false, false, &d,
                                    &name, &why);
    if (err != 0) {
        if (!why.empty()) Refuse(s, why);
        errno = err;
        return -1;
    }
    if (d.fd < 0) d.fd = ::fcntl(s.dirs[static_cast<size_t>(best)].fd, F_DUPFD_CLOEXEC, 0);
    if (d.fd < 0) return -1;
    d.given = given;
    s.dirs.push_back(std::move(d));
    return static_cast<long>(s.dirs.size() - 1);
}

// What path names in the open set, from its folder opened once (FolderFor), its last name's links followed when
// follow: 0 with *t, its dir the set's own descriptor; else the errno. A folder outside the locked one is refused:
// the save's record and lock answer only for what lies below it.
int Locate(State& s, const std::string& path, bool follow, Target* t) {
    const long at = FolderFor(s, DirOf(path));
    if (at < 0) return errno;
    Dir d;
    std::string why;
    const Dir& from = s.dirs[static_cast<size_t>(at)];
    if (const int err = Walk(from.fd, from.real, NameOf(path), true, follow, &d, &t->name, &why)) {
        if (!why.empty()) Refuse(s, why);
        return err;
    }
    // The same folder as one opened before keeps that one descriptor.
    t->dir = d.fd < 0 ? from.fd : -1;
    if (d.fd < 0) d.real = from.real;
    for (const Dir& known : s.dirs) {
        if (t->dir >= 0) break;
        if (known.real != d.real) continue;
        struct stat a {}, b {};
        if (::fstat(known.fd, &a) == 0 && ::fstat(d.fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino) {
            t->dir = known.fd;
            break;
        }
    }
    if (t->dir >= 0) {
        ::close(d.fd);
    } else {
        t->dir = d.fd;
        s.dirs.push_back(d);
    }
    t->path = (d.real == "/" ? "" : d.real) + "/" + t->name;
    if (::fstatat(t->dir, t->name.c_str(), &t->st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) return errno;
        t->kind = Kind::New;
    } else if (S_ISLNK(t->st.st_mode) && follow) {  // the kernel's link to an open file, where following stops
        if (::fstatat(t->dir, t->name.c_str(), &t->st, 0) != 0) return errno;
        t->kind = Kind::Other;
        t->ownFd = OwnDescriptor(t->path);
    } else {
        t->kind = S_ISREG(t->st.st_mode) ? Kind::Regular : Kind::Other;
    }
    if (t->kind != Kind::Other && !Covered(s, d.real)) {
        Refuse(s, Absolute(DirOf(path)) + ": reached through a link out of " + s.folder +
                      ", where a save cut short could not be undone: save into the folder itself");
        return EACCES;
    }
    return 0;
}

// Out of memory here must leave no temporary or copy in the temporary folder that the set does not know: they go
// (nothing was written in place yet), and the exception goes on.
void Add(State& s, Staged staged) {
    try {
        s.files.reserve(s.files.size() + 1);
        const auto first = s.byName.emplace(detail::FoldAsciiUpper(staged.path), s.files.size());
        try {
            s.byName.emplace(detail::FoldAsciiUpper(staged.target), s.files.size());
        } catch (...) {
            if (first.second) s.byName.erase(first.first);
            throw;
        }
    } catch (...) {
        if (!staged.temp.empty()) ::unlinkat(staged.dir, NameOf(staged.temp).c_str(), 0);
        if (!staged.staged.empty()) ::unlink(staged.staged.c_str());
        if (!staged.backup.empty()) ::unlink(staged.backup.c_str());
        throw;
    }
    s.files.push_back(std::move(staged));  // room reserved: cannot throw
}

void Clear(State& s) {
    s.files.clear();
    s.byName.clear();
    s.folders.clear();
    s.failure.clear();
    s.refusal.clear();
    s.folder.clear();
    s.journal.Drop();
    if (s.lockFd >= 0) ::close(s.lockFd);
    s.lockFd = -1;
    for (const Dir& d : s.dirs) ::close(d.fd);
    s.dirs.clear();
    s.open = false;
}

void Restore(const Staged& e) {
    // Over the file itself, never a link put in its place; a shorter old content leaves nothing of the new after it.
    const int fd = ::openat(e.dir, NameOf(e.target).c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        const int in = ::open(e.backup.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (in >= 0) {
            detail::CopyOver(in, fd);
            ::close(in);
        }
        ::fsync(fd);
        ::close(fd);
    }
}

// Every file and folder back as it was: what is in place goes back to its old version, the rest is dropped.
void AbortLocked(State& s) {
    for (auto it = s.files.rbegin(); it != s.files.rend(); ++it) {
        const int at = it->dir;
        if (it->placed) {
            if (!it->keep.empty()) ::renameat(at, NameOf(it->keep).c_str(), at, NameOf(it->target).c_str());
            else ::unlinkat(at, NameOf(it->target).c_str(), 0);
        } else {
            if (!it->temp.empty()) ::unlinkat(at, NameOf(it->temp).c_str(), 0);
            if (!it->keep.empty()) ::unlinkat(at, NameOf(it->keep).c_str(), 0);
        }
        if (it->written) Restore(*it);
        if (!it->backup.empty()) ::unlink(it->backup.c_str());
        if (!it->staged.empty()) ::unlink(it->staged.c_str());
    }
    for (auto it = s.folders.rbegin(); it != s.folders.rend(); ++it)
        ::unlinkat(it->fd, NameOf(it->real).c_str(), AT_REMOVEDIR);
    // What the steps above could not put back, the record still names: undone now, or by the next command.
    if (s.journal.Active()) {
        s.journal.Drop();
        detail::RecoverFolder(s.lockFd, s.folder, false);
    }
    Clear(s);
}

// The old file's owner and group, extended attributes and ACL on its temporary fd; false with errno where one
// cannot be given. The bits stay the writer's alone (0600) until the commit.
bool Inherit(int fd, int dirFd, const std::string& target, const struct stat& old) {
    // The old file through its folder's descriptor, never a link put in its place.
    const std::string from = "/proc/self/fd/" + std::to_string(dirFd) + "/" + NameOf(target);
    struct stat now {};
    if (::fstat(fd, &now) != 0) return false;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    ssize_t size = ::llistxattr(from.c_str(), nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    std::string names(static_cast<size_t>(size), '\0'), value;
    size = ::llistxattr(from.c_str(), names.data(), names.size());
    if (size < 0) return false;
    names.resize(static_cast<size_t>(size));
    for (size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        const char* name = names.c_str() + at;
        ssize_t n = ::lgetxattr(from.c_str(), name, nullptr, 0);
        if (n < 0) return false;
        value.assign(static_cast<size_t>(n), '\0');
        n = ::lgetxattr(from.c_str(), name, value.data(), value.size());
        if (n < 0 || ::fsetxattr(fd, name, value.data(), static_cast<size_t>(n), 0) != 0) return false;
    }
    // An ACL set its bits: the writer's alone again.
    return ::fchmod(fd, 0600) == 0;
}

// The temporary's final bits: the old file's, or the usual ones of a new file.
bool Settle(const Staged& e, mode_t umask) {
    const mode_t mode = e.inherit ? e.old.st_mode & 07777 : 0666 & ~umask;
    return ::fchmodat(e.dir, NameOf(e.temp).c_str(), mode, 0) == 0;
}

// A file the set works on: its folder's descriptor and its path (of which the last name counts; "." the folder).
struct At {
    int dir;
    const std::string* path;
};

// Opens at and runs op on it: 0 or the errno. A file of the temporary folder (a staged copy, a backup), which the
// save made there itself, is given by its whole path with AT_FDCWD.
template <class Op>
int WithFd(const At& at, int flags, Op op) {
    const std::string name = at.dir == AT_FDCWD ? *at.path : *at.path == "." ? "." : NameOf(*at.path);
    const int fd = ::openat(at.dir, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    const int err = op(fd) == 0 ? 0 : errno;
    ::close(fd);
    return err;
}

// fsync of each path from a few threads, so that the file system's journal takes many of them at once; the first
// failure's path index and errno, or err 0.
std::pair<size_t, int> SyncAll(const std::vector<At>& paths, int flags) {
    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::pair<size_t, int> failed{0, 0};
    const auto work = [&] {
        for (size_t i; (i = next++) < paths.size();) {
            if (const int err = WithFd(paths[i], flags, ::fsync)) {
                std::lock_guard<std::mutex> lock(mutex);
                if (failed.second == 0) failed = {i, err};
            }
        }
    };
    const size_t threads = std::min<size_t>(8, (paths.size() + 15) / 16);
    std::vector<std::thread> pool;
    // A thread that cannot be had (no memory for its stack) leaves the work to fewer: never a failure, and never an
    // exception past the threads already running.
    try {
        pool.reserve(threads);
        for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
    } catch (const std::exception&) {
    }
    work();
    for (std::thread& t : pool) t.join();
    return failed;
}

// The old file kept under a hidden name beside it until the commit ends: a hard link, or where the file system
// has none a copy.
int KeepOld(Staged& e) {
    const std::string dir = DirOf(e.target);
    int err = MakeUnique(dir, ".pinlore-", ".old", &e.keep, [&](const std::string& n) {
        return ::linkat(e.dir, NameOf(e.target).c_str(), e.dir, n.c_str(), 0) == 0 ? 0 : errno;
    });
    if (err != EPERM && err != EMLINK && err != ENOTSUP && err != EOPNOTSUPP) {
        if (err != 0) e.keep.clear();
        return err;
    }
    const int fd = CreateUnique(e.dir, dir, ".pinlore-", &e.keep);
    if (fd < 0) {
        e.keep.clear();
        return errno;
    }
    err = CopyInto(e.dir, e.target, fd) && ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return err;
}

// A mark in the record, on disk before the next step: 0 or the errno.
int MarkRecord(State& s, char tag) {
    return !s.journal.Active() || s.files.empty() ? 0 : s.journal.AddAndSync(tag, std::string());
}

// The new content of a file written in place, from its staged copy over the file itself: 0 or the errno.
int WriteOver(State& s, Staged& e) {
    const int in = ::open(e.staged.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return errno;
    const int out = ::openat(e.dir, NameOf(e.target).c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    int err = out < 0 ? errno : 0;
    struct stat st {};
    if (err == 0) err = ::fstat(out, &st) == 0 ? 0 : errno;
    if (err == 0) err = s.journal.AddAndSync('W', e.target, e.staged, &st);
    if (err == 0) {
        e.written = true;
        err = detail::CopyOver(in, out);
    }
    if (err == 0 && ::fsync(out) != 0) err = errno;
    if (err == 0) err = ::fstat(out, &st) == 0 ? s.journal.AddAndSync('F', e.target, std::string(), &st) : errno;
    if (out >= 0 && ::close(out) != 0 && err == 0) err = errno;
    ::close(in);
    return err;
}

bool CommitLocked(State& s, std::string* error) {
    if (g_interrupted) return Fail(error, Message("write set", "interrupted", EINTR));
    if (!s.failure.empty()) return Fail(error, s.failure);
    // Each file whole on disk before the first is put in place: write-back of all of them started first, then each
    // waited for, so that an export of thousands of memo files costs little more than one.
    std::vector<At> toSync;
    for (const Staged& e : s.files) {
        if (e.remove) continue;
        const At file = !e.temp.empty()     ? At{e.dir, &e.temp}
                        : !e.staged.empty() ? At{AT_FDCWD, &e.staged}
                                            : At{e.dir, &e.target};
        if (!e.temp.empty() && !Settle(e, s.umask)) return Fail(error, Message(e.path, "write failed", errno));
        if (const int err = WithFd(file, O_RDONLY, [](int fd) {
                return ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
            });
            err != 0 && err != ESPIPE && err != EINVAL)
            return Fail(error, Message(e.path, "write failed", err));
        toSync.push_back(file);
    }
    if (const auto [i, err] = SyncAll(toSync, O_RDONLY); err != 0) {
        for (const Staged& e : s.files)
            if (&e.temp == toSync[i].path || &e.staged == toSync[i].path || &e.target == toSync[i].path)
                return Fail(error, Message(e.path, "write failed", err));
    }
    for (Staged& e : s.files) {
        if (e.existed && !e.remove && !e.temp.empty())
            if (const int err = KeepOld(e)) return Fail(error, Message(e.path, "cannot keep the old file", err));
    }
    // Side files first, the main file (the first a writer opened) last, then the removals: until the main file is
    // in place, nothing names a new side file, and an old one goes only after.
    std::vector<Staged*> order;
    for (size_t i = s.files.size(); i-- > 0;)
        if (!s.files[i].remove && !s.files[i].temp.empty()) order.push_back(&s.files[i]);
    for (Staged& e : s.files)
        if (e.remove && e.existed) order.push_back(&e);
    std::set<int> folders;
    for (const Staged& e : s.files) folders.insert(e.dir);
    for (const Dir& made : s.folders) folders.insert(made.fd);
    static const std::string kHere = ".";
    std::vector<At> folderList;
    for (const int fd : folders) folderList.push_back({fd, &kHere});
    // A folder by its path, for a message.
    const auto FolderName = [&s](const At& at) {
        for (const Dir& d : s.dirs)
            if (d.fd == at.dir) return d.real;
        return s.folder;
    };
    // The record of which old version belongs to which file, on disk before the first file is put in place.
    for (Staged* e : order) {
        int err = 0;
        struct stat st {};
        if (e->remove) {
            err = MakeUnique(DirOf(e->target), ".pinlore-", ".old", &e->keep, [e](const std::string& n) {
                struct stat there {};
                return ::fstatat(e->dir, n.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 ? EEXIST
                       : errno == ENOENT                                              ? 0
                                                                                      : errno;
            });
            // As the removal found it: nothing since has changed it.
            if (err == 0) err = s.journal.Add('X', e->target, e->keep, &e->old);
            else e->keep.clear();
        } else if (::fstatat(e->dir, NameOf(e->temp).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            err = errno;
        } else if (e->keep.empty()) {
            err = s.journal.Add('N', e->target, std::string(), &st);
        } else {
            struct stat kept {};
            err = ::fstatat(e->dir, NameOf(e->keep).c_str(), &kept, AT_SYMLINK_NOFOLLOW) == 0
                      ? s.journal.Add('R', e->target, e->keep, &st, &kept)
                      : errno;
        }
        if (err != 0) return Fail(error, Message(e->path, "cannot keep the record of the save", err));
    }
    if (const int err = MarkRecord(s, 'P'))
        return Fail(error, Message(s.files.front().path, "cannot keep the record of the save", err));
    if (const auto [i, err] = SyncAll(folderList, O_RDONLY | O_DIRECTORY); err != 0)
        return Fail(error, Message(FolderName(folderList[i]), "write failed", err));
    // Files written in place get their new content now, each between a line saying so and one with what it left,
    // both on disk before the next step: a crash in between is told from a user's change by the content alone.
    for (Staged& e : s.files) {
        if (e.staged.empty()) continue;
        if (g_interrupted) return Fail(error, Message("write set", "interrupted", EINTR));
        if (const int err = WriteOver(s, e)) return Fail(error, Message(e.path, "write failed", err));
    }
    // An interruption (Ctrl-C, kill, a closed terminal) is looked for between the steps and undoes them.
    for (Staged* e : order) {
        if (g_interrupted) return Fail(error, Message("write set", "interrupted", EINTR));
        int err = 0;
        if (e->remove) {
            err = RenameNoReplace(e->dir, e->target, e->keep);
        } else if (e->exclusive) {
            err = RenameNoReplace(e->dir, e->temp, e->target);
        } else if (::renameat(e->dir, NameOf(e->temp).c_str(), e->dir, NameOf(e->target).c_str()) != 0) {
            err = errno;
        }
        if (err != 0) return Fail(error, Message(e->path, e->remove ? "cannot remove" : "cannot replace", err));
        e->placed = true;
        // What the rename left (it changed the ctime of the file moved, and of a kept old version whose link went),
        // so that the next command can tell it from a change the user makes after a crash.
        struct stat moved {}, kept {};
        if (::fstatat(e->dir, NameOf(e->remove ? e->keep : e->target).c_str(), &moved, AT_SYMLINK_NOFOLLOW) != 0)
            err = errno;
        else if (!e->remove && !e->keep.empty() &&
                 ::fstatat(e->dir, NameOf(e->keep).c_str(), &kept, AT_SYMLINK_NOFOLLOW) != 0)
            err = errno;
        else err = s.journal.Add('F', e->target, std::string(), &moved, e->remove || e->keep.empty() ? nullptr : &kept);
        if (err != 0) return Fail(error, Message(e->path, "cannot keep the record of the save", err));
    }
    // What each step left, on disk with the steps themselves: a step without its line is judged by its file's print
    // from before it, the step's own change of the ctime let go.
    if (const int err = s.journal.Sync())
        return Fail(error, Message(s.files.front().path, "cannot keep the record of the save", err));
    if (const auto [i, err] = SyncAll(folderList, O_RDONLY | O_DIRECTORY); err != 0)
        return Fail(error, Message(FolderName(folderList[i]), "write failed", err));
    if (g_interrupted) return Fail(error, Message("write set", "interrupted", EINTR));
    // The commit point: from here on the new files stand, whatever happens.
    if (const int err = MarkRecord(s, 'C'))
        return Fail(error, Message(s.files.front().path, "cannot keep the record of the save", err));
    // An old version that cannot be dropped now stays named by the committed record, so that the next command in
    // the folder drops it, instead of lying about for ever where no sweep looks (a memo folder).
    bool dropped = true;
    for (Staged& e : s.files) {
        if (!e.keep.empty() && ::unlinkat(e.dir, NameOf(e.keep).c_str(), 0) != 0 && errno != ENOENT) dropped = false;
        for (const std::string* old : {&e.backup, &e.staged})
            if (!old->empty() && ::unlink(old->c_str()) != 0 && errno != ENOENT) dropped = false;
    }
    if (dropped) s.journal.Finish();
    else s.journal.Drop();
    return true;
}

}  // namespace

WriteSet::WriteSet() {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.open) return;
    s.open = true;
    s.umask = ProcessUmask();
    s.id = detail::NewSaveId();
    owner_ = true;
}

WriteSet::WriteSet(const std::string& target) : WriteSet() {
    if (!owner_) return;
    State& s0 = TheState();
    Target t;
    {
        std::lock_guard<std::mutex> lock(s0.mutex);
        // A link the save may not follow refuses it here, before anything is made.
        if (Locate(s0, target, true, &t) != 0 || t.kind == Kind::Other) return;
    }
    const int fd = ::openat(t.dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;  // no folder: nothing to write there either
    // Waited for, and a save cut short here before undone, without the state's mutex, which an interruption takes:
    // whatever holds either up, a signal still ends the process, and an undoing stopped part-way is the next
    // command's to finish.
    detail::LockFolder(fd, LOCK_EX);
    const std::string folder = DirOf(t.path);
    const int undone = detail::RecoverFolder(fd, folder, true);
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.lockFd = fd;
    s.folder = folder;
    // Where that save cannot be undone, nothing is written.
    if (const int err = undone) {
        s.refusal = detail::UndoRefusal(folder, err);
        if (s.failure.empty()) s.failure = s.refusal;
        return;
    }
    detail::RemoveUnnamedLeftovers(fd, folder);
    // The record's name carries the save's id: where another's file has taken it, the save takes another id. In a
    // folder where nothing can be made, files are written in place and no record can be kept.
    bool started = false;
    for (int tries = 0; !started && tries < 100; ++tries) {
        if (tries > 0) s.id = detail::NewSaveId();
        started = s.journal.Start(fd, folder, s.id);
        if (!started && errno != EEXIST) break;
    }
    if (!started && errno != EACCES && errno != EPERM && errno != EROFS && s.failure.empty())
        s.failure = Message(target, "cannot keep the record of the save", errno);
}

std::string WriteSet::Refusal() const {
    if (!owner_) return std::string();
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.refusal;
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
    std::unique_lock<std::mutex> lock(s.mutex);
    bool committed = false;
    try {
        committed = CommitLocked(s, error);
    } catch (...) {  // out of memory: every file back as it was, and the exception goes on
        AbortLocked(s);
        throw;
    }
    if (!committed) {
        AbortLocked(s);
        if (g_interrupted) {
            // The thread that took the signal ends the process once the files are back; nothing more is said here.
            lock.unlock();
            for (;;) ::pause();
        }
        return false;
    }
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

namespace {

// The old content could not be kept in the temporary folder (missing, full, not ours): the file is then not
// written at all, and the failure names that folder, which is what the person has to mend.
void NoteNoBackup(State& s, const Staged& staged, const std::string& where, int err) {
    const std::string what = "cannot keep the old content in " + where;
    NoteLocked(s, staged.path, what.c_str(), err);
    NoteFileFailure(where.c_str(), ErrorFromErrno(err), err);
}

// The record of a file about to be written in place: the file as it is and its backup as kept, on disk.
int KeepInPlaceRecord(State& s, const Staged& staged) {
    struct stat target {}, backup {};
    if (::fstatat(staged.dir, NameOf(staged.target).c_str(), &target, AT_SYMLINK_NOFOLLOW) != 0 ||
        ::lstat(staged.backup.c_str(), &backup) != 0)
        return errno;
    return s.journal.AddAndSync('B', staged.target, staged.backup, &backup, &target);
}

// A copy in the temporary folder of the file staged names, of its content unless truncate (a name in *name): 0, or
// the errno, having noted the failure, which names that folder.
int CopyToTemporaryFolder(State& s, const Staged& staged, bool truncate, std::string* name) {
    const std::string folder = TemporaryFolder();
    const int tmp = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int fd = tmp < 0 ? -1 : CreateUnique(tmp, folder, "pinlore-", name);
    if (tmp >= 0) {
        const int err = errno;
        ::close(tmp);
        errno = err;
    }
    if (fd < 0) {
        const int err = errno;
        name->clear();
        NoteNoBackup(s, staged, folder, err);
        return err;
    }
    int err = truncate || (CopyInto(staged.dir, staged.target, fd) && ::fsync(fd) == 0) ? 0 : errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) {
        NoteNoBackup(s, staged, *name, err);
        ::unlink(name->c_str());
        name->clear();
    }
    return err;
}

// A file to be written in place: its old content first kept in the temporary folder, and the writer given a copy
// there, which the commit writes over the file, so that nothing of it changes before the commit and its record
// knows both contents: a descriptor, or -1 and errno.
int OpenInPlace(State& s, Staged staged, int flags, int reopen) {
    staged.temp.clear();
    staged.inherit = false;
    int err = CopyToTemporaryFolder(s, staged, false, &staged.backup);
    if (err == 0) err = CopyToTemporaryFolder(s, staged, (flags & O_TRUNC) != 0, &staged.staged);
    if (err == 0 && (err = KeepInPlaceRecord(s, staged)) != 0)
        NoteLocked(s, staged.path, "cannot keep the record of the save", err);
    const int out = err == 0 ? ::open(staged.staged.c_str(), (reopen & ~O_TRUNC) | O_NOFOLLOW) : -1;
    if (out < 0) {
        if (err == 0) err = errno;
        for (const std::string* name : {&staged.backup, &staged.staged})
            if (!name->empty()) ::unlink(name->c_str());
        errno = err;
        return -1;
    }
    Add(s, std::move(staged));
    return out;
}

// A new temporary for staged (whose target exists when it inherits), filled with the old content unless the
// open truncates: a descriptor, or -1 and errno, having noted a storage failure.
int OpenTemporary(State& s, Staged& staged, int flags, int reopen) {
    // A failure here is the caller's to note: a folder where nothing can be made means writing in place.
    int fd = CreateUnique(staged.dir, DirOf(staged.target), ".pinlore-", &staged.temp);
    if (fd < 0) {
        staged.temp.clear();
        return -1;
    }
    if (staged.inherit && !Inherit(fd, staged.dir, staged.target, staged.old)) {
        const int err = errno;
        ::close(fd);
        ::unlinkat(staged.dir, NameOf(staged.temp).c_str(), 0);
        staged.temp.clear();
        errno = err;
        // Only an owner or attribute the process may not give means writing in place; any other error is a failure.
        return err == EPERM || err == EACCES || err == ENOTSUP ? -3 : -1;
    }
    const bool copied =
        !staged.existed || staged.remove || (flags & O_TRUNC) || CopyInto(staged.dir, staged.target, fd);
    int err = errno;
    if (!copied) NoteLocked(s, staged.path, "write failed", err);
    ::close(fd);
    const int out = copied ? ::openat(staged.dir, NameOf(staged.temp).c_str(), (reopen & ~O_TRUNC) | O_NOFOLLOW) : -1;
    if (out < 0) {
        if (copied) err = errno;
        ::unlinkat(staged.dir, NameOf(staged.temp).c_str(), 0);
        staged.temp.clear();
        errno = err;
        return -1;
    }
    return out;
}

}  // namespace

int OpenStaged(const std::string& osPath, int flags) {
    State& s = TheState();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (!s.open) return -2;
    const int reopen = (flags & ~(O_CREAT | O_EXCL)) | O_CLOEXEC;
    Target t;
    Staged* e = Find(s, osPath);
    if (!e) {
        if (const int err = Locate(s, osPath, true, &t)) {
            errno = err;
            return -1;
        }
        e = Find(s, t.path);  // the same file through another link
    }
    if (e && e->remove) {
        // Removed by the set: a new file in its place, which replaces the old one at the commit.
        if (!(flags & O_CREAT)) {
            errno = ENOENT;
            return -1;
        }
        const int out = OpenTemporary(s, *e, O_TRUNC, reopen);
        if (out >= 0) e->remove = false;
        return out;
    }
    if (e) {
        if ((flags & O_CREAT) && (flags & O_EXCL)) {
            errno = EEXIST;
            return -1;
        }
        if (!e->temp.empty()) return ::openat(e->dir, NameOf(e->temp).c_str(), reopen | O_NOFOLLOW);
        if (!e->staged.empty()) return ::open(e->staged.c_str(), reopen | O_NOFOLLOW);
        return ::openat(e->dir, NameOf(e->target).c_str(), reopen | O_NOFOLLOW);
    }
    if (t.kind == Kind::Other) {
        lock.unlock();  // a pipe's open waits for its reader
        // One not open for writing fails the first write, as it would.
        if (t.ownFd >= 0) return ::fcntl(t.ownFd, F_DUPFD_CLOEXEC, 0);
        return ::openat(t.dir, t.name.c_str(), reopen);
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
    Staged staged;
    staged.path = osPath;
    staged.target = t.path;
    staged.dir = t.dir;
    staged.existed = staged.inherit = t.kind == Kind::Regular;
    staged.exclusive = (flags & O_CREAT) && (flags & O_EXCL);
    staged.old = t.st;
    const int out = OpenTemporary(s, staged, flags, reopen);
    if (out >= 0) {
        Add(s, std::move(staged));
        return out;
    }
    // A folder where nothing can be made, or an old file whose owner or attributes its temporary cannot get.
    if (out == -3 || (staged.existed && (errno == EACCES || errno == EPERM || errno == EROFS)))
        return OpenInPlace(s, std::move(staged), flags, reopen);
    return -1;
}

std::string StagedPath(const std::string& osPath) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.open) return osPath;
    const Staged* e = Find(s, osPath);
    if (e && e->remove) return std::string();
    if (e && !e->temp.empty()) return e->temp;
    return e && !e->staged.empty() ? e->staged : osPath;
}

int RemoveStaged(const std::string& osPath) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.open) return -2;
    if (Staged* e = Find(s, osPath)) {
        if (e->remove) {
            errno = ENOENT;
            return -1;
        }
        if (e->temp.empty()) {  // written in place: its folder takes no change
            errno = EACCES;
            return -1;
        }
        ::unlinkat(e->dir, NameOf(e->temp).c_str(), 0);
        e->temp.clear();
        e->remove = true;
        e->inherit = false;
        return 0;
    }
    Staged staged;
    Target t;
    if (const int err = Locate(s, osPath, false, &t)) {
        errno = err;
        return -1;
    }
    if (::fstatat(t.dir, t.name.c_str(), &staged.old, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    if (::faccessat(t.dir, ".", W_OK | X_OK, AT_EACCESS) != 0) return -1;
    staged.path = osPath;
    staged.target = t.path;
    staged.dir = t.dir;
    staged.existed = staged.remove = true;
    Add(s, std::move(staged));
    return 0;
}

int MakeFolder(const std::string& osPath) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.open) return -2;
    Target t;
    if (const int err = Locate(s, osPath, false, &t)) {
        errno = err;
        return -1;
    }
    if (::mkdirat(t.dir, t.name.c_str(), 0777) != 0) return -1;
    s.journal.Add('D', t.path);
    Dir made;
    made.fd = t.dir;
    made.real = t.path;
    s.folders.push_back(std::move(made));
    return 0;
}

void NoteFailure(const std::string& osPath, const char* what, int err) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    NoteLocked(s, osPath, what, err);
}

}  // namespace detail
}  // namespace platform
