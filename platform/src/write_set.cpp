#include "platform/write_set.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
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

// Notes in the open set's record a name about to be made (tag 'T'), or one that turned out to be another's ('K').
void RecordMade(char tag, const std::string& name);
// The open set's id (four letters or digits), which its hidden names carry.
const std::string& SaveId();

// Makes a unique name DIR/PREFIXxxxxxxxx.SUFFIX with make (0 or an errno; EEXIST tries another name): 0, or
// the errno. The name has a fixed short length, so that it is legal wherever the file it stands in for is.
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
        *name = dir + "/" + prefix + suffixed + suffix;
        // Named before it is made, so that no moment leaves it unnamed.
        RecordMade('T', *name);
        const int err = make(*name);
        if (err != EEXIST) return err;
        RecordMade('K', *name);
    }
    return EEXIST;
}

// A new empty file DIR/PREFIXxxxxxxxx.tmp of a unique name, mode 0600: its descriptor, or -1 with errno.
int CreateUnique(const std::string& dir, const char* prefix, std::string* name) {
    int fd = -1;
    const int err = MakeUnique(dir, prefix, ".tmp", name, [&](const std::string& n) {
        fd = ::open(n.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        return fd >= 0 ? 0 : errno;
    });
    errno = err;
    return err == 0 ? fd : -1;
}

// Renames from to to where no file has that name: 0 or the errno (EEXIST when one has). A file system without
// such a rename gets a link and an unlink.
int RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

// Copies the whole of the file at from into to; false with errno.
bool CopyInto(const std::string& from, int to) {
    // A file swapped for a pipe since it was looked at must not hold the save (and its lock) for ever.
    const int in = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
    std::string temp;    // beside the target; empty when written in place or removed
    std::string backup;  // written in place over an old file: its old content, in the temporary folder
    std::string staged;  // ...and its new content, written there until the commit writes it over the file
    bool written = false;  // ...which the commit has begun
    std::string keep;    // while committing: the old file under a hidden name beside it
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
    std::vector<std::string> folders;
    std::string id;           // the save's, in its hidden names and its record
    std::string folder;       // the locked folder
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
        if (!staged.temp.empty()) ::unlink(staged.temp.c_str());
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
    s.open = false;
}

void Restore(const Staged& e) {
    // Over the file itself, never a link put in its place; a shorter old content leaves nothing of the new after it.
    const int fd = ::open(e.target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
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
        if (it->placed) {
            if (!it->keep.empty()) ::rename(it->keep.c_str(), it->target.c_str());
            else ::unlink(it->target.c_str());
        } else {
            if (!it->temp.empty()) ::unlink(it->temp.c_str());
            if (!it->keep.empty()) ::unlink(it->keep.c_str());
        }
        if (it->written) Restore(*it);
        if (!it->backup.empty()) ::unlink(it->backup.c_str());
        if (!it->staged.empty()) ::unlink(it->staged.c_str());
    }
    for (auto it = s.folders.rbegin(); it != s.folders.rend(); ++it) ::rmdir(it->c_str());
    // What the steps above could not put back, the record still names: undone now, or by the next command.
    if (s.journal.Active()) {
        s.journal.Drop();
        detail::RecoverFolder(s.lockFd, s.folder, false);
    }
    Clear(s);
}

// The old file's owner and group, extended attributes and ACL on its temporary fd; false with errno where one
// cannot be given. The bits stay the writer's alone (0600) until the commit.
bool Inherit(int fd, const std::string& from, const struct stat& old) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) return false;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    std::string names(static_cast<size_t>(size), '\0'), value;
    size = ::listxattr(from.c_str(), names.data(), names.size());
    if (size < 0) return false;
    names.resize(static_cast<size_t>(size));
    for (size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        const char* name = names.c_str() + at;
        ssize_t n = ::getxattr(from.c_str(), name, nullptr, 0);
        if (n < 0) return false;
        value.assign(static_cast<size_t>(n), '\0');
        n = ::getxattr(from.c_str(), name, value.data(), value.size());
        if (n < 0 || ::fsetxattr(fd, name, value.data(), static_cast<size_t>(n), 0) != 0) return false;
    }
    // An ACL set its bits: the writer's alone again.
    return ::fchmod(fd, 0600) == 0;
}

// The temporary's final bits: the old file's, or the usual ones of a new file.
bool Settle(const Staged& e, mode_t umask) {
    const mode_t mode = e.inherit ? e.old.st_mode & 07777 : 0666 & ~umask;
    return ::chmod(e.temp.c_str(), mode) == 0;
}

// Opens path and runs op on it: 0 or the errno.
template <class Op>
int WithFd(const std::string& path, int flags, Op op) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return errno;
    const int err = op(fd) == 0 ? 0 : errno;
    ::close(fd);
    return err;
}

// fsync of each path from a few threads, so that the file system's journal takes many of them at once; the first
// failure's path index and errno, or err 0.
std::pair<size_t, int> SyncAll(const std::vector<const std::string*>& paths, int flags) {
    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::pair<size_t, int> failed{0, 0};
    const auto work = [&] {
        for (size_t i; (i = next++) < paths.size();) {
            if (const int err = WithFd(*paths[i], flags, ::fsync)) {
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
        return ::link(e.target.c_str(), n.c_str()) == 0 ? 0 : errno;
    });
    if (err != EPERM && err != EMLINK && err != ENOTSUP && err != EOPNOTSUPP) {
        if (err != 0) e.keep.clear();
        return err;
    }
    const int fd = CreateUnique(dir, ".pinlore-", &e.keep);
    if (fd < 0) {
        e.keep.clear();
        return errno;
    }
    err = CopyInto(e.target, fd) && ::fsync(fd) == 0 ? 0 : errno;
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
    const int out = ::open(e.target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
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
    std::vector<const std::string*> toSync;
    for (const Staged& e : s.files) {
        if (e.remove) continue;
        const std::string& file = !e.temp.empty() ? e.temp : !e.staged.empty() ? e.staged : e.target;
        if (!e.temp.empty() && !Settle(e, s.umask)) return Fail(error, Message(e.path, "write failed", errno));
        if (const int err = WithFd(file, O_RDONLY, [](int fd) {
                return ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
            });
            err != 0 && err != ESPIPE && err != EINVAL)
            return Fail(error, Message(e.path, "write failed", err));
        toSync.push_back(&file);
    }
    if (const auto [i, err] = SyncAll(toSync, O_RDONLY); err != 0) {
        for (const Staged& e : s.files)
            if (&e.temp == toSync[i] || &e.staged == toSync[i] || &e.target == toSync[i])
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
    std::set<std::string> folders{DirOf(s.files.empty() ? std::string(".") : s.files.front().target)};
    for (const Staged& e : s.files) folders.insert(DirOf(e.target));
    for (const std::string& folder : s.folders) folders.insert(DirOf(folder));
    std::vector<const std::string*> folderList;
    for (const std::string& folder : folders) folderList.push_back(&folder);
    // The record of which old version belongs to which file, on disk before the first file is put in place.
    for (Staged* e : order) {
        int err = 0;
        struct stat st {};
        if (e->remove) {
            err = MakeUnique(DirOf(e->target), ".pinlore-", ".old", &e->keep, [](const std::string& n) {
                struct stat there {};
                return ::lstat(n.c_str(), &there) == 0 ? EEXIST : errno == ENOENT ? 0 : errno;
            });
            // As the removal found it: nothing since has changed it.
            if (err == 0) err = s.journal.Add('X', e->target, e->keep, &e->old);
            else e->keep.clear();
        } else if (::lstat(e->temp.c_str(), &st) != 0) {
            err = errno;
        } else if (e->keep.empty()) {
            err = s.journal.Add('N', e->target, std::string(), &st);
        } else {
            struct stat kept {};
            err = ::lstat(e->keep.c_str(), &kept) == 0 ? s.journal.Add('R', e->target, e->keep, &st, &kept) : errno;
        }
        if (err != 0) return Fail(error, Message(e->path, "cannot keep the record of the save", err));
    }
    if (const int err = MarkRecord(s, 'P'))
        return Fail(error, Message(s.files.front().path, "cannot keep the record of the save", err));
    if (const auto [i, err] = SyncAll(folderList, O_RDONLY | O_DIRECTORY); err != 0)
        return Fail(error, Message(*folderList[i], "write failed", err));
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
            err = RenameNoReplace(e->target, e->keep);
        } else if (e->exclusive) {
            err = RenameNoReplace(e->temp, e->target);
        } else if (::rename(e->temp.c_str(), e->target.c_str()) != 0) {
            err = errno;
        }
        if (err != 0) return Fail(error, Message(e->path, e->remove ? "cannot remove" : "cannot replace", err));
        e->placed = true;
        // What the rename left (it changed the ctime of the file moved, and of a kept old version whose link went),
        // so that the next command can tell it from a change the user makes after a crash.
        struct stat moved {}, kept {};
        if (::lstat((e->remove ? e->keep : e->target).c_str(), &moved) != 0) err = errno;
        else if (!e->remove && !e->keep.empty() && ::lstat(e->keep.c_str(), &kept) != 0) err = errno;
        else err = s.journal.Add('F', e->target, std::string(), &moved, e->remove || e->keep.empty() ? nullptr : &kept);
        if (err != 0) return Fail(error, Message(e->path, "cannot keep the record of the save", err));
    }
    // What each step left, on disk with the steps themselves: a step without its line is judged by its file's print
    // from before it, the step's own change of the ctime let go.
    if (const int err = s.journal.Sync())
        return Fail(error, Message(s.files.front().path, "cannot keep the record of the save", err));
    if (const auto [i, err] = SyncAll(folderList, O_RDONLY | O_DIRECTORY); err != 0)
        return Fail(error, Message(*folderList[i], "write failed", err));
    if (g_interrupted) return Fail(error, Message("write set", "interrupted", EINTR));
    // The commit point: from here on the new files stand, whatever happens.
    if (const int err = MarkRecord(s, 'C'))
        return Fail(error, Message(s.files.front().path, "cannot keep the record of the save", err));
    // An old version that cannot be dropped now stays named by the committed record, so that the next command in
    // the folder drops it, instead of lying about for ever where no sweep looks (a memo folder).
    bool dropped = true;
    for (Staged& e : s.files) {
        for (const std::string* old : {&e.keep, &e.backup, &e.staged})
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
    Target t;
    if (!Follow(target, &t) || t.kind == Kind::Other) return;
    const int fd = ::open(DirOf(t.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
    if (::lstat(staged.target.c_str(), &target) != 0 || ::lstat(staged.backup.c_str(), &backup) != 0) return errno;
    return s.journal.AddAndSync('B', staged.target, staged.backup, &backup, &target);
}

// A copy in the temporary folder of the file staged names, of its content unless truncate (a name in *name): 0, or
// the errno, having noted the failure, which names that folder.
int CopyToTemporaryFolder(State& s, const Staged& staged, bool truncate, std::string* name) {
    const std::string folder = TemporaryFolder();
    const int fd = CreateUnique(folder, "pinlore-", name);
    if (fd < 0) {
        const int err = errno;
        name->clear();
        NoteNoBackup(s, staged, folder, err);
        return err;
    }
    int err = truncate || (CopyInto(staged.target, fd) && ::fsync(fd) == 0) ? 0 : errno;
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
    int fd = CreateUnique(DirOf(staged.target), ".pinlore-", &staged.temp);
    if (fd < 0) {
        staged.temp.clear();
        return -1;
    }
    if (staged.inherit && !Inherit(fd, staged.target, staged.old)) {
        const int err = errno;
        ::close(fd);
        ::unlink(staged.temp.c_str());
        staged.temp.clear();
        errno = err;
        // Only an owner or attribute the process may not give means writing in place; any other error is a failure.
        return err == EPERM || err == EACCES || err == ENOTSUP ? -3 : -1;
    }
    const bool copied = !staged.existed || staged.remove || (flags & O_TRUNC) || CopyInto(staged.target, fd);
    int err = errno;
    if (!copied) NoteLocked(s, staged.path, "write failed", err);
    ::close(fd);
    const int out = copied ? ::open(staged.temp.c_str(), reopen & ~O_TRUNC) : -1;
    if (out < 0) {
        if (copied) err = errno;
        ::unlink(staged.temp.c_str());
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
        if (!Follow(osPath, &t)) return -1;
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
        return ::open((!e->temp.empty() ? e->temp : !e->staged.empty() ? e->staged : e->target).c_str(), reopen);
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
    Staged staged;
    staged.path = osPath;
    staged.target = t.path;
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
        ::unlink(e->temp.c_str());
        e->temp.clear();
        e->remove = true;
        e->inherit = false;
        return 0;
    }
    Staged staged;
    if (::lstat(osPath.c_str(), &staged.old) != 0) return -1;
    if (::faccessat(AT_FDCWD, DirOf(osPath).c_str(), W_OK | X_OK, AT_EACCESS) != 0) return -1;
    staged.path = staged.target = osPath;
    staged.existed = staged.remove = true;
    Add(s, std::move(staged));
    return 0;
}

void NoteNewFolder(const std::string& osPath) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.open) return;
    s.folders.push_back(osPath);
    s.journal.Add('D', osPath);
}

void NoteFailure(const std::string& osPath, const char* what, int err) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    NoteLocked(s, osPath, what, err);
}

}  // namespace detail
}  // namespace platform
