#include "save_journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <system_error>
#include <vector>

#include "os_path.h"
#include "platform/files.h"
#include "platform/folder_lock.h"
#include "platform/shown_name.h"

namespace platform {
namespace detail {
namespace {

constexpr char kIdDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr size_t kLongestLine = 64 * 1024;

std::string RealFolder(const std::string& folder) {
    char real[PATH_MAX];
    if (::realpath(folder.c_str(), real)) return real;
    if (!folder.empty() && folder[0] == '/') return folder;
    char cwd[PATH_MAX];
    return ::getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + folder : folder;
}

void Escape(const std::string& in, std::string* out) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char c : in) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7f || b == '\\') {
            *out += "\\x";
            *out += kHex[b >> 4];
            *out += kHex[b & 15];
        } else {
            *out += c;
        }
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// false for a field that is not one this record writes.
bool Unescape(const std::string& in, std::string* out) {
    out->clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            *out += in[i];
            continue;
        }
        if (i + 3 >= in.size() || in[i + 1] != 'x') return false;
        const int hi = HexDigit(in[i + 2]), lo = HexDigit(in[i + 3]);
        if (hi < 0 || lo < 0) return false;
        *out += static_cast<char>(hi * 16 + lo);
        i += 3;
    }
    return true;
}

// The check of line number n of the record of save id: FNV-1a over the id, the number and the text, as 16 hex digits.
std::string LineSum(const std::string& id, unsigned long long n, const char* text, size_t size) {
    unsigned long long h = 0xcbf29ce484222325ull;
    const auto mix = [&h](const char* p, size_t k) {
        for (size_t i = 0; i < k; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 0x100000001b3ull;
    };
    const std::string key = id + '\n' + std::to_string(n) + '\n';
    mix(key.data(), key.size());
    mix(text, size);
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<size_t>(i)] = "0123456789abcdef"[h & 15];
    return out;
}

// What a save left of a file: a fingerprint line field.
struct Print {
    bool set = false;
    bool full = false;  // mode, uid and gid given (an older record's prints have none)
    unsigned long long dev = 0, ino = 0, size = 0, ms = 0, mn = 0, cs = 0, cn = 0, mode = 0, uid = 0, gid = 0;
};

Print PrintOf(const struct stat& st) {
    Print p;
    p.set = true;
    p.dev = st.st_dev;
    p.ino = st.st_ino;
    p.size = static_cast<unsigned long long>(st.st_size);
    p.ms = static_cast<unsigned long long>(st.st_mtim.tv_sec);
    p.mn = static_cast<unsigned long long>(st.st_mtim.tv_nsec);
    p.cs = static_cast<unsigned long long>(st.st_ctim.tv_sec);
    p.cn = static_cast<unsigned long long>(st.st_ctim.tv_nsec);
    p.mode = st.st_mode;
    p.uid = st.st_uid;
    p.gid = st.st_gid;
    p.full = true;
    return p;
}

}  // namespace

std::string Fingerprint(const struct stat& st) {
    const Print p = PrintOf(st);
    std::string out;
    for (const unsigned long long v : {p.dev, p.ino, p.size, p.ms, p.mn, p.cs, p.cn, p.mode, p.uid, p.gid}) {
        if (!out.empty()) out += '.';
        out += std::to_string(v);
    }
    return out;
}

namespace {

bool ParsePrint(const std::string& text, Print* p) {
    unsigned long long* fields[] = {&p->dev, &p->ino, &p->size, &p->ms, &p->mn, &p->cs, &p->cn, &p->mode, &p->uid, &p->gid};
    const size_t count = static_cast<size_t>(std::count(text.begin(), text.end(), '.')) + 1;
    if (count != 7 && count != 10) return false;
    p->full = count == 10;
    size_t at = 0;
    for (size_t i = 0; i < count; ++i) {
        const size_t end = i + 1 == count ? text.size() : text.find('.', at);
        if (end == std::string::npos || end == at || end - at > 20) return false;
        unsigned long long v = 0;
        for (size_t k = at; k < end; ++k) {
            if (text[k] < '0' || text[k] > '9') return false;
            v = v * 10 + static_cast<unsigned long long>(text[k] - '0');
        }
        *fields[i] = v;
        at = end + 1;
    }
    return p->set = true;
}

// Whether st is still exactly the file the print was taken of. Without the print taken after the step that moved
// it (a crash between the step and its line, or a power cut before the record was flushed), the step's own change
// of the ctime is allowed, nothing else: a chmod, chown or touch since still shows.
bool Same(const Print& p, const struct stat& st, bool afterStep) {
    const Print now = PrintOf(st);
    if (!p.set || now.dev != p.dev || now.ino != p.ino || now.size != p.size || now.ms != p.ms || now.mn != p.mn)
        return false;
    if (p.full && (now.mode != p.mode || now.uid != p.uid || now.gid != p.gid)) return false;
    if (afterStep) return now.cs == p.cs && now.cn == p.cn;
    return now.cs > p.cs || (now.cs == p.cs && now.cn >= p.cn);
}

struct Item {
    char tag;
    std::string path, second;
    Print a, b;            // as the item's line gives them
    Print fa, fb;          // as its F line gives them, taken after the step
    bool after = false;    // an F line was written
    bool written = false;  // B: its W line was written, the new content about to be written over it
    std::string staged;    // ...from this file
    Print w;               // ...over the file as this print
};

// A name below the record's folder: components, none empty, "." or "..", no NUL.
bool PlainRelative(const std::string& path) {
    if (path.empty() || path[0] == '/' || path.find('\0') != std::string::npos) return false;
    for (size_t at = 0;;) {
        const size_t end = path.find('/', at);
        const std::string part = path.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == std::string::npos) return true;
        at = end + 1;
    }
}

// Whether name is one of the save id's own made names: PREFIX<id>XXXX followed by one of the suffixes.
bool OwnName(const std::string& name, const char* prefix, const std::string& id, bool oldToo) {
    const std::string pre = std::string(prefix) + id;
    if (name.size() != pre.size() + 8 || name.compare(0, pre.size(), pre) != 0) return false;
    for (size_t i = pre.size(); i < pre.size() + 4; ++i)
        if (!std::strchr(kIdDigits, name[i]) || name[i] == '\0') return false;
    const std::string suffix = name.substr(pre.size() + 4);
    return suffix == ".tmp" || (oldToo && suffix == ".old");
}

// A hidden name of the save's beside a file of the folder: .pinlore-<id>XXXX.tmp or .old.
bool OwnHidden(const std::string& path, const std::string& id) {
    return PlainRelative(path) && OwnName(NameOf(path), ".pinlore-", id, true);
}

// The backup of a file written in place: a pinlore-<id>XXXX.tmp in the temporary folder, named plainly; below the
// record's folder when the temporary folder is (relative then, as the record writes it).
bool OwnBackup(const std::string& path, const std::string& id) {
    return (path[0] == '/' ? PlainRelative(path.substr(1)) : PlainRelative(path)) &&
           OwnName(NameOf(path), "pinlore-", id, false);
}

// Opens the folder holding path (checked plain), below dirFd and following no link at any component: its descriptor
// (to be closed) with the last name in *name; -1 and errno.
int OpenBeneath(int dirFd, const std::string& path, std::string* name) {
    *name = NameOf(path);
    const std::string folder = DirOf(path);
    if (folder == ".") return ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    static std::atomic<bool> noOpenat2{false};
    if (!noOpenat2) {
        open_how how{};
        how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        const long fd = ::syscall(SYS_openat2, dirFd, folder.c_str(), &how, sizeof how);
        if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return static_cast<int>(fd);
        noOpenat2 = true;  // a kernel without it (or a sandbox refusing it): one component at a time
    }
    int fd = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    for (size_t at = 0; fd >= 0 && at < folder.size();) {
        const size_t end = std::min(folder.find('/', at), folder.size());
        const int next = ::openat(fd, folder.substr(at, end - at).c_str(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int err = errno;
        ::close(fd);
        errno = err;
        fd = next;
        at = end + 1;
    }
    return fd;
}

// A name of a record's item, opened for the steps on it: a folder descriptor and the name in it; for an absolute
// backup, its folder opened from the root, following no link (the record names the real path of the temporary
// folder the save used).
class Place {
public:
    Place(int dirFd, const std::string& path) {
        if (!path.empty() && path[0] == '/') {
            const int root = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            fd_ = root < 0 ? -1 : OpenBeneath(root, path.substr(1), &name_);
            const int err = errno;
            if (root >= 0) ::close(root);
            errno = err;
        } else {
            fd_ = OpenBeneath(dirFd, path, &name_);
        }
        err_ = fd_ < 0 ? errno : 0;
    }
    ~Place() {
        if (fd_ >= 0) ::close(fd_);
    }
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

    // Whether the name is there: 1, 0 when it (or its folder) is not, or -errno. A link at any folder above counts
    // as nothing there: nothing is done through it.
    int Look(struct stat* st) const {
        if (fd_ < 0) return err_ == ENOENT || err_ == ENOTDIR || err_ == ELOOP || err_ == EXDEV ? 0 : -err_;
        if (::fstatat(fd_, name_.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0) return 1;
        return errno == ENOENT ? 0 : -errno;
    }
    int Unlink(int flags = 0) const {
        if (fd_ < 0) return 0;
        if (::unlinkat(fd_, name_.c_str(), flags) == 0 || errno == ENOENT) return 0;
        return errno;
    }
    // Renames this name to to, where nothing is: 0 or the errno.
    int RenameTo(const Place& to, bool noReplace) const {
        if (fd_ < 0 || to.fd_ < 0) return fd_ < 0 ? err_ : to.err_;
        const int r = ::renameat2(fd_, name_.c_str(), to.fd_, to.name_.c_str(), noReplace ? RENAME_NOREPLACE : 0);
        return r == 0 ? 0 : errno;
    }
    int Open(int flags) const {
        if (fd_ < 0) {
            errno = err_;
            return -1;
        }
        return ::openat(fd_, name_.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    }
    int Sync() const { return fd_ >= 0 && ::fsync(fd_) != 0 ? errno : 0; }

private:
    int fd_ = -1, err_ = 0;
    std::string name_;
};

bool Ours(const struct stat& st) { return st.st_uid == ::geteuid(); }

// Where a file of the save stands after the crash. The save as a whole goes back when no file is NewChanged, else
// stays new when every file is New, NewChanged or Neutral; otherwise nothing is touched.
enum class Side {
    Old,         // as before the save: nothing to put back
    OldChanged,  // the old version, changed by the user since: nothing to put back, and the save cannot be finished
    New,         // exactly as the save left it: put back when the save goes back
    NewChanged,  // the new version, changed by the user since (or its old version gone): cannot go back
    Partial,     // written in place part-way (or whole, before its fingerprint was on record): put back
    Neutral,     // removed, or replaced by a file of the user's own: left as it is either way
};

// How a file written in place stands against the two contents the save knew, read side by side: the old (its backup)
// and the new (staged). Mixed: every byte is the old or the new one at its offset, and its size between the two, as
// the save's own write over it leaves it at any moment (a power cut too); some byte new.
enum class Content { Old, Mixed, Other };

Content CompareInPlace(int target, int oldFd, int newFd) {
    struct stat t {}, o {}, n {};
    if (::fstat(target, &t) != 0 || ::fstat(oldFd, &o) != 0 || ::fstat(newFd, &n) != 0) return Content::Other;
    if (t.st_size < std::min(o.st_size, n.st_size) || t.st_size > std::max(o.st_size, n.st_size))
        return Content::Other;
    static constexpr size_t kChunk = 65536;
    std::vector<char> tb(kChunk), ob(kChunk), nb(kChunk);
    bool allOld = t.st_size == o.st_size;
    const auto readAt = [](int fd, char* p, size_t want, off_t at) -> ssize_t {
        size_t got = 0;
        while (got < want) {
            const ssize_t r = ::pread(fd, p + got, want - got, at + static_cast<off_t>(got));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return -1;
            if (r == 0) break;
            got += static_cast<size_t>(r);
        }
        return static_cast<ssize_t>(got);
    };
    for (off_t at = 0; at < t.st_size; at += static_cast<off_t>(kChunk)) {
        const size_t want = static_cast<size_t>(std::min<off_t>(static_cast<off_t>(kChunk), t.st_size - at));
        const ssize_t gt = readAt(target, tb.data(), want, at);
        const ssize_t go = at < o.st_size ? readAt(oldFd, ob.data(), want, at) : 0;
        const ssize_t gn = at < n.st_size ? readAt(newFd, nb.data(), want, at) : 0;
        if (gt != static_cast<ssize_t>(want) || go < 0 || gn < 0) return Content::Other;
        for (size_t i = 0; i < want; ++i) {
            const bool isOld = static_cast<ssize_t>(i) < go && tb[i] == ob[i];
            const bool isNew = static_cast<ssize_t>(i) < gn && tb[i] == nb[i];
            if (!isOld && !isNew) return Content::Other;
            allOld = allOld && isOld;
        }
    }
    return allOld ? Content::Old : Content::Mixed;
}

// Whether this process may give a file times of its choosing: its owner's, or root's.
bool MaySetTimes(const struct stat& st) { return ::geteuid() == 0 || st.st_uid == ::geteuid(); }

// Where a file the save wrote in place stands. Only from its W line on is anything of it written; from its F line on
// its print says exactly what the save left. Between the two only the content can tell the save's own write from
// the user's: a file that is the old and the new content mixed is the save's, and is put back (a touch or chmod
// made meanwhile keeps its time and bits, which the content does not carry); other content is the user's.
Side InPlaceSide(int dirFd, const Item& item, bool legacy) {
    const Place target(dirFd, item.path), backup(dirFd, item.second);
    struct stat now {}, kept {};
    const int has = target.Look(&now);
    if (has <= 0 || !S_ISREG(now.st_mode) || now.st_dev != item.b.dev || now.st_ino != item.b.ino) return Side::Neutral;
    const bool backupWhole = backup.Look(&kept) == 1 && S_ISREG(kept.st_mode) && Ours(kept) && kept.st_nlink == 1 &&
                             Same(item.a, kept, true);
    if (!item.written && !legacy) return Same(item.b, now, true) ? Side::Old : Side::OldChanged;
    if (item.after && Same(item.fa, now, true)) return backupWhole ? Side::New : Side::NewChanged;
    if (legacy || !backupWhole) return Side::NewChanged;  // an older save wrote it all along: its print alone tells
    const Place staged(dirFd, item.staged);
    const int t = target.Open(O_RDONLY), o = backup.Open(O_RDONLY), n = staged.Open(O_RDONLY);
    const Content content = t >= 0 && o >= 0 && n >= 0 ? CompareInPlace(t, o, n) : Content::Other;
    for (const int fd : {t, o, n})
        if (fd >= 0) ::close(fd);
    if (n < 0 && Same(item.w, now, true)) return Side::Old;
    if (content == Content::Old) return item.after ? Side::Neutral : Same(item.w, now, true) ? Side::Old : Side::OldChanged;
    if (content != Content::Mixed) return Side::Neutral;
    if (item.after) return Side::NewChanged;
    // The save's own writes leave the modification and change times equal; a touch or chmod since parts them, and
    // where the times cannot be given back (another's file) the content is not put back either.
    const bool timesLeft = now.st_mtim.tv_sec == now.st_ctim.tv_sec && now.st_mtim.tv_nsec == now.st_ctim.tv_nsec;
    return timesLeft || MaySetTimes(now) ? Side::Partial : Side::NewChanged;
}

// The old content of a file written in place, from its backup, over the file judged New or Partial: 0 or the errno.
// Only while the backup is the one the save kept and the file is still that one; a shorter old content leaves nothing
// of the new after it. A Partial file keeps the modification time it was found with.
int RestoreInPlace(int dirFd, const Item& item, bool keepTime) {
    const Place backup(dirFd, item.second), target(dirFd, item.path);
    const int in = backup.Open(O_RDONLY);
    if (in < 0) return errno == ENOENT || errno == ELOOP ? 0 : errno;
    struct stat kept {}, now {};
    int err = ::fstat(in, &kept) == 0 ? 0 : errno;
    const bool whole = err == 0 && S_ISREG(kept.st_mode) && Ours(kept) && kept.st_nlink == 1 &&
                       Same(item.a, kept, true);
    const int out = whole ? target.Open(O_WRONLY) : -1;
    if (whole && out < 0 && errno != ENOENT && errno != ELOOP && errno != ENXIO) err = errno;
    const bool mine = out >= 0 && ::fstat(out, &now) == 0 && S_ISREG(now.st_mode) && now.st_dev == item.b.dev &&
                      now.st_ino == item.b.ino;
    if (mine && err == 0) err = CopyOver(in, out);
    if (mine && err == 0 && keepTime && MaySetTimes(now)) {
        const timespec times[2] = {{0, UTIME_OMIT}, now.st_mtim};
        if (::futimens(out, times) != 0) err = errno;
    }
    if (mine && err == 0 && ::fsync(out) != 0) err = errno;
    if (out >= 0 && ::close(out) != 0 && err == 0 && mine) err = errno;
    ::close(in);
    return err;
}

int SyncFolder(int dirFd, const std::string& folder) {
    const Place place(dirFd, folder + "/x");
    return place.Sync();
}

// A spare copy of the save's (a temporary, a kept old version, a backup) removed: only this user's regular file.
int DropSpare(int dirFd, const std::string& path) {
    const Place place(dirFd, path);
    struct stat st {};
    const int has = place.Look(&st);
    if (has < 0) return -has;
    return has == 1 && S_ISREG(st.st_mode) && Ours(st) ? place.Unlink() : 0;
}

// One line on standard error about a record left as it is, once a folder in this process.
void Warn(const std::string& folder, const std::string& why) {
    static std::mutex mutex;
    static std::set<std::string>* warned = new std::set<std::string>;
    const std::string real = RealFolder(folder);
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!warned->insert(real).second) return;
    }
    // The record's names are anyone's bytes: shown escaped, so that none can move the terminal or forge a line.
    const std::string line =
        std::string(program_invocation_short_name) + ": " + ShownName(real) + ": " + ShownName(why) + "\n";
    (void)WriteAll(STDERR_FILENO, line.data(), line.size());
}

enum class Found { None, Obey, Leave };

// Splits a line's text (its check already taken off) into its tag and fields.
bool SplitLine(const std::string& line, char* tag, std::vector<std::string>* fields) {
    if (line.empty()) return false;
    *tag = line[0];
    fields->clear();
    size_t from = 1;
    while (from < line.size() && line[from] == '\t') {
        const size_t next = line.find('\t', from + 1);
        fields->push_back(line.substr(from + 1, next == std::string::npos ? std::string::npos : next - from - 1));
        from = next == std::string::npos ? line.size() : next;
    }
    return from == line.size();
}

// Reads the record name in the folder dirFd as a stream, line by line: None when there is none, Leave with *why when
// it is not this user's save's own whole record, else Obey with its items. -errno in *err when it cannot be read.
Found ReadRecord(int dirFd, const std::string& name, std::vector<Item>* items, std::string* id, std::string* why,
                 int* err) {
    *err = 0;
    struct stat seen {}, st {};
    if (::fstatat(dirFd, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return Found::None;
        *err = errno;
        return Found::None;
    }
    const std::string owner = OwnerName(seen.st_uid);
    if (!S_ISREG(seen.st_mode)) {
        // Never opened: a pipe would wait for a writer, a device do what it does.
        *why = std::string(S_ISDIR(seen.st_mode) ? "a folder" : S_ISLNK(seen.st_mode) ? "a link"
                           : S_ISFIFO(seen.st_mode) ? "a pipe" : S_ISSOCK(seen.st_mode) ? "a socket" : "a device") +
               ", not a record (its owner " + owner + ")";
        return Found::Leave;
    }
    if (!Ours(seen)) {
        *why = "the record of an interrupted save of " + owner + "'s, not of " + OwnerName(::geteuid()) + "'s";
        return Found::Leave;
    }
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return Found::None;
        if (errno == ELOOP) {
            *why = "it became a link as it was opened (its owner " + owner + ")";
            return Found::Leave;
        }
        *err = errno;
        return Found::None;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &st) != 0) {
        *err = errno;
        return Found::None;
    }
    if (!S_ISREG(st.st_mode) || st.st_dev != seen.st_dev || st.st_ino != seen.st_ino || !Ours(st)) {
        *why = "it changed while it was opened (its owner " + OwnerName(st.st_uid) + ")";
        return Found::Leave;
    }
    if (st.st_nlink != 1) {
        *why = "it has " + std::to_string(st.st_nlink) + " links (its owner " + owner + ")";
        return Found::Leave;
    }
    if (st.st_size > kJournalLimit) {
        *why = "it is larger than any save writes (its owner " + owner + ")";
        return Found::Leave;
    }
    std::unordered_map<std::string, size_t> latest;  // target -> its last R, N, X or B item
    std::string line;
    unsigned long long number = 0;
    static thread_local char buffer[65536];  // off the stack: a command may run on a small one
    const auto take = [&](const std::string& whole) -> bool {
        ++number;
        const size_t tab = whole.rfind('\t');
        if (tab == std::string::npos || whole.size() - tab != 17) return false;
        std::string text = whole.substr(0, tab);
        char tag = 0;
        std::vector<std::string> fields;
        if (!SplitLine(text, &tag, &fields)) return false;
        if (number == 1) {
            if (tag != 'I' || fields.size() != 1 || fields[0].size() != 4) return false;
            for (const char c : fields[0])
                if (!std::strchr(kIdDigits, c) || c == '\0') return false;
            *id = fields[0];
            if (name != kJournalName && name.substr(name.size() - 4) != *id) return false;
        }
        if (whole.compare(tab + 1, 16, LineSum(*id, number, text.data(), text.size())) != 0) return false;
        if (number == 1) return true;
        static const std::string kCounts = "T1K1D1B4W3R4N2X3F2F3P0C0";
        bool known = false;
        for (size_t i = 0; i < kCounts.size(); i += 2)
            known = known || (kCounts[i] == tag && static_cast<size_t>(kCounts[i + 1] - '0') == fields.size());
        if (!known) return false;
        Item item{tag, {}, {}, {}, {}, {}, {}, false, false, {}, {}};
        const size_t prints = tag == 'B' || tag == 'R' ? 2 : tag == 'N' || tag == 'X' || tag == 'W' ? 1
                              : tag == 'F' ? fields.size() - 1 : 0;
        const size_t names = fields.size() - prints;
        if (names > 0 && !Unescape(fields[0], &item.path)) return false;
        if (names > 1 && !Unescape(fields[1], &item.second)) return false;
        Print* slots[] = {&item.a, &item.b};
        for (size_t i = 0; i < prints; ++i)
            if (!ParsePrint(fields[names + i], slots[i])) return false;
        if (tag == 'W') {
            const auto it = latest.find(item.path);
            if (it != latest.end() && (*items)[it->second].tag == 'B') {
                Item& of = (*items)[it->second];
                of.written = true;
                of.staged = item.second;
                of.w = item.a;
            }
            return true;
        }
        if (tag == 'F') {
            const auto it = latest.find(item.path);
            if (it != latest.end()) {
                Item& of = (*items)[it->second];
                of.fa = item.a;
                of.fb = item.b;
                of.after = true;
            }
            return true;
        }
        if (tag == 'B' || tag == 'R' || tag == 'N' || tag == 'X') latest[item.path] = items->size();
        items->push_back(std::move(item));
        return true;
    };
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            *err = errno;
            return Found::None;
        }
        if (got == 0) break;
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] != '\n') {
                line += buffer[i];
                if (line.size() > kLongestLine) {
                    *why = "its line " + std::to_string(number + 1) + " is longer than any save writes";
                    return Found::Leave;
                }
                continue;
            }
            if (!take(line)) {
                *why = "its line " + std::to_string(number) + " fails its check";
                return Found::Leave;
            }
            line.clear();
        }
    }
    return Found::Obey;  // a last line without its '\n' was torn: never written
}

// Whether path is a backup of the save id's in the one temporary folder the save used (*temp, the first such folder
// the record names: a save uses one).
bool InTemporaryFolder(const std::string& path, const std::string& id, std::string* temp) {
    if (!OwnBackup(path, id)) return false;
    if (path[0] != '/') return true;
    if (temp->empty()) *temp = DirOf(path);
    return DirOf(path) == *temp;
}

// Whether an item's names are ones the save id made or replaced: else it is not acted on.
bool Plausible(const Item& item, const std::string& id, std::string* temp) {
    switch (item.tag) {
        case 'T':
        case 'K':
            return OwnHidden(item.path, id) || InTemporaryFolder(item.path, id, temp);
        case 'D':
        case 'N':
            return PlainRelative(item.path);
        case 'B':
            return PlainRelative(item.path) && InTemporaryFolder(item.second, id, temp) &&
                   (!item.written || InTemporaryFolder(item.staged, id, temp));
        case 'R':
        case 'X':
            return PlainRelative(item.path) && OwnHidden(item.second, id) && DirOf(item.path) == DirOf(item.second);
        default:
            return true;
    }
}

}  // namespace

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

int CopyRest(int in, int out) {
    static thread_local char buffer[65536];  // off the stack: a command may run on a small one
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) return 0;
        if (!WriteAll(out, buffer, static_cast<size_t>(got))) return errno;
    }
}

int CopyOver(int in, int out) {
    if (::lseek(out, 0, SEEK_SET) != 0) return errno;
    if (const int err = CopyRest(in, out)) return err;
    const off_t size = ::lseek(out, 0, SEEK_CUR);
    return size >= 0 && ::ftruncate(out, size) == 0 ? 0 : errno;
}

std::string JournalLine(const std::string& id, unsigned long long n, const std::string& text) {
    return text + '\t' + LineSum(id, n, text.data(), text.size()) + '\n';
}

std::string NewSaveId() {
    unsigned char bytes[4] = {};
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const unsigned long long v = static_cast<unsigned long long>(now.tv_nsec) ^
                                     (static_cast<unsigned long long>(::getpid()) << 20);
        for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(v >> (8 * i));
    }
    std::string id;
    for (const unsigned char b : bytes) id += kIdDigits[b % 36];
    return id;
}

bool Journal::Start(int dirFd, const std::string& folder, const std::string& id) {
    name_ = JournalName(id);
    fd_ = ::openat(dirFd, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) return false;
    dirFd_ = dirFd;
    failed_ = 0;
    lines_ = 0;
    size_ = 0;
    id_ = id;
    folder_ = RealFolder(folder);
    realFolders_.clear();
    Put("I\t" + id);  // a failure is kept, and fails the save's first step
    return true;
}

std::string Journal::Relative(const std::string& path) {
    const std::string dir = DirOf(path);
    auto it = realFolders_.find(dir);
    if (it == realFolders_.end()) it = realFolders_.emplace(dir, RealFolder(dir)).first;
    const std::string full = (it->second == "/" ? "" : it->second) + "/" + NameOf(path);
    const std::string prefix = folder_ == "/" ? "/" : folder_ + "/";
    return full.compare(0, prefix.size(), prefix) == 0 ? full.substr(prefix.size()) : full;
}

int Journal::Add(char tag, const std::string& path, const std::string& second, const struct stat* a,
                 const struct stat* b) {
    if (fd_ < 0 || failed_) return failed_;
    std::string line(1, tag);
    for (const std::string* field : {&path, &second}) {
        if (field->empty()) continue;
        line += '\t';
        Escape(Relative(*field), &line);
    }
    for (const struct stat* st : {a, b}) {
        if (!st) continue;
        line += '\t';
        line += Fingerprint(*st);
    }
    return Put(std::move(line));
}

int Journal::Put(std::string line) {
    if (fd_ < 0 || failed_) return failed_;
    line = JournalLine(id_, ++lines_, line);
    if (size_ + static_cast<off_t>(line.size()) > kJournalLimit) return failed_ = EFBIG;
    if (!WriteAll(fd_, line.data(), line.size())) return failed_ = errno;
    size_ += static_cast<off_t>(line.size());
    return 0;
}

int Journal::Sync() {
    if (fd_ < 0 || failed_) return failed_;
    return ::fsync(fd_) == 0 ? 0 : (failed_ = errno);
}

int Journal::AddAndSync(char tag, const std::string& path, const std::string& second, const struct stat* a,
                        const struct stat* b) {
    const int err = Add(tag, path, second, a, b);
    return err != 0 ? err : Sync();
}

int Journal::Finish() {
    if (fd_ < 0) return 0;
    Drop();
    return ::unlinkat(dirFd_, name_.c_str(), 0) == 0 || errno == ENOENT ? 0 : errno;
}

void Journal::Drop() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

namespace {

// Whether name is a record's: the old name, or .pinlore-journal-<id>.
bool RecordName(const std::string& name) {
    const size_t base = std::strlen(kJournalName);
    if (name.compare(0, base, kJournalName) != 0) return false;
    if (name.size() == base) return true;
    if (name.size() != base + 5 || name[base] != '-') return false;
    for (size_t i = base + 1; i < name.size(); ++i)
        if (!std::strchr(kIdDigits, name[i]) || name[i] == '\0') return false;
    return true;
}

// The names in the folder dirFd for which keep(name) holds, sorted; false when it cannot be listed (errno).
template <class Keep>
bool ListFolder(int dirFd, std::vector<std::string>* names, Keep keep) {
    names->clear();
    const int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return false;
    }
    errno = 0;
    while (const dirent* e = ::readdir(listing))
        if (keep(std::string(e->d_name))) names->push_back(e->d_name);
    const int err = errno;
    ::closedir(listing);
    std::sort(names->begin(), names->end());
    errno = err;
    return err == 0;
}

// One record of this user's save, read whole (id and items): undone, or finished, then removed. 0 or the errno.
int RecoverRecord(int dirFd, const std::string& folder, const std::string& name, std::vector<Item>& items,
                  const std::string& id, bool mustFlush, bool* undone) {
    bool committed = false;
    std::string temp;
    std::set<std::string> notOurs, folders{"."};
    for (Item& item : items) {
        if (!Plausible(item, id, &temp)) item.tag = '-';  // not a name this save made: nothing is done to it
        if (item.tag == 'C') committed = true;
        if (item.tag == 'K') notOurs.insert(item.path);
    }
    const bool legacy = name == kJournalName;
    struct stat target {}, kept {};
    // Where each file stands, for the outcome of the save as a whole.
    std::vector<Side> sides(items.size(), Side::Neutral);
    bool back = true, forward = true;
    std::vector<std::string> changed;
    for (size_t i = 0; !committed && i < items.size(); ++i) {
        const Item& it = items[i];
        Side side = Side::Neutral;
        if (it.tag == 'R' || it.tag == 'X') {
            const Place at(dirFd, it.path), keep(dirFd, it.second);
            const int has = keep.Look(&kept);
            if (has < 0) return -has;
            const int now = at.Look(&target);
            if (now < 0) return -now;
            // The kept old version as the save left it: for R taken after its link, for X it is the file itself.
            const Print& keptPrint = it.tag == 'R' ? (it.after ? it.fb : it.b) : (it.after ? it.fa : it.a);
            const bool keptWhole = has == 1 && S_ISREG(kept.st_mode) && Same(keptPrint, kept, it.after);
            if (it.tag == 'R') {
                const Print& placed = it.after ? it.fa : it.a;
                if (now == 0) side = Side::Neutral;
                else if (has == 1 && target.st_dev == kept.st_dev && target.st_ino == kept.st_ino)
                    side = Same(it.b, kept, true) ? Side::Old : Side::OldChanged;  // never replaced
                else if (Same(placed, target, it.after)) side = keptWhole ? Side::New : Side::NewChanged;
                else side = target.st_dev == placed.dev && target.st_ino == placed.ino ? Side::NewChanged
                                                                                        : Side::Neutral;
            } else if (has == 0) {
                side = now == 0 ? Side::Neutral : Same(it.a, target, true) ? Side::Old : Side::OldChanged;
            } else {
                side = keptWhole && now == 0 ? Side::New : Side::NewChanged;
            }
            folders.insert(DirOf(it.path));
        } else if (it.tag == 'N') {
            const Place at(dirFd, it.path);
            const int now = at.Look(&target);
            if (now < 0) return -now;
            const Print& placed = it.after ? it.fa : it.a;
            if (now == 0) side = Side::Old;
            else if (Same(placed, target, it.after)) side = Side::New;
            else side = target.st_dev == placed.dev && target.st_ino == placed.ino ? Side::NewChanged
                                                                                    : Side::OldChanged;
            folders.insert(DirOf(it.path));
        } else if (it.tag == 'B') {
            side = InPlaceSide(dirFd, it, legacy);
        } else {
            continue;
        }
        sides[i] = side;
        back = back && side != Side::NewChanged;
        forward = forward && (side == Side::New || side == Side::NewChanged || side == Side::Neutral);
        if (side == Side::NewChanged || side == Side::OldChanged) changed.push_back(it.path);
    }
    if (!committed && !back && !forward) {
        // Changes on both sides: no whole version can be had, and none is made up; the user is told which.
        std::string list;
        for (size_t i = 0; i < changed.size() && i < 3; ++i) list += (i ? ", " : "") + changed[i];
        if (changed.size() > 3) list += " and " + std::to_string(changed.size() - 3) + " more";
        Warn(folder, "an interrupted save is left as it stands, some files old and some new, for files changed since "
                     "it was cut short: " + list);
    }
    if (!committed && back) {
        // Back to the old version, the last step first.
        for (size_t i = items.size(); i-- > 0;) {
            const Item& it = items[i];
            if (sides[i] != Side::New && sides[i] != Side::Partial) continue;
            int err = 0;
            if (it.tag == 'R' || it.tag == 'X') {
                const Place at(dirFd, it.path), keep(dirFd, it.second);
                err = keep.RenameTo(at, it.tag == 'X');
            } else if (it.tag == 'N') {
                err = Place(dirFd, it.path).Unlink();
            } else if (it.tag == 'B') {
                err = RestoreInPlace(dirFd, it, sides[i] == Side::Partial);
            }
            if (err != 0) return err;
        }
        if (undone) *undone = true;
    }
    for (const Item& item : items) {
        int err = 0;
        if (item.tag == 'T' && !notOurs.count(item.path)) err = DropSpare(dirFd, item.path);
        else if (item.tag == 'B' || item.tag == 'R' || item.tag == 'X') err = DropSpare(dirFd, item.second);
        if (err != 0) return err;
    }
    if (!committed && back) {
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            if (it->tag != 'D') continue;
            const Place made(dirFd, it->path);
            struct stat st {};
            const int has = made.Look(&st);
            if (has < 0) return -has;
            if (has == 1 && S_ISDIR(st.st_mode) && Ours(st)) {
                const int err = made.Unlink(AT_REMOVEDIR);
                if (err != 0 && err != ENOTEMPTY && err != EEXIST) return err;
            }
            folders.insert(DirOf(it->path));
        }
    }
    // What was put back is on disk before the record that says how goes.
    for (const std::string& done : folders)
        if (const int err = SyncFolder(dirFd, done); err != 0 && mustFlush) return err;
    if (::unlinkat(dirFd, name.c_str(), 0) != 0 && errno != ENOENT) return errno;
    return ::fsync(dirFd) == 0 || !mustFlush ? 0 : errno;
}

// The id an old-named record at path gives on its first line, or "".
std::string OldRecordId(int dirFd, const std::string& path) {
    const int fd = ::openat(dirFd, path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::string();
    struct stat st {};
    char head[6] = {};
    const bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::pread(fd, head, sizeof head, 0) == 6;
    ::close(fd);
    if (!read || head[0] != 'I' || head[1] != '\t') return std::string();
    return std::string(head + 2, 4);
}

}  // namespace

std::string JournalName(const std::string& id) { return std::string(kJournalName) + "-" + id; }

std::string OwnerName(uid_t uid) {
    struct passwd pw {}, *found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &pw, buffer, sizeof buffer, &found) == 0 && found) return found->pw_name;
    return "user " + std::to_string(uid);
}

bool HasRecords(int dirFd) {
    std::vector<std::string> names;
    return ListFolder(dirFd, &names, RecordName) && !names.empty();
}

int RecoverFolder(int dirFd, const std::string& folder, bool mustFlush, bool* left, bool* undone) {
    if (left) *left = false;
    if (undone) *undone = false;
    std::vector<std::string> names;
    if (!ListFolder(dirFd, &names, RecordName)) return errno;
    std::string warning;
    size_t others = 0;
    for (const std::string& name : names) {
        std::vector<Item> items;
        std::string id, why;
        int readErr = 0;
        const Found found = ReadRecord(dirFd, name, &items, &id, &why, &readErr);
        if (readErr != 0) return readErr;
        if (found == Found::None) continue;
        if (found == Found::Leave) {
            if (others++ == 0) warning = name + " there is not acted on: " + why;
            if (left) *left = true;
            continue;
        }
        if (const int err = RecoverRecord(dirFd, folder, name, items, id, mustFlush, undone)) return err;
    }
    if (others > 1) warning += " (and " + std::to_string(others - 1) + " more such records)";
    if (others > 0) Warn(folder, warning);
    return 0;
}

void RemoveUnnamedLeftovers(int dirFd, const std::string& folder) {
    std::vector<std::string> names;
    if (!ListFolder(dirFd, &names, [](const std::string& name) {
            return name.size() == 21 && name.compare(0, 9, ".pinlore-") == 0 &&
                   (name.compare(17, 4, ".tmp") == 0 || name.compare(17, 4, ".old") == 0);
        }))
        return;
    if (names.empty()) return;
    // A leftover of a save whose record is here or in a folder above, live or not, is that record's to remove: a
    // save locks only its main file's folder, yet puts side files in folders below it. Any other record there keeps
    // nothing here.
    std::set<std::string> ids, kept;
    for (const std::string& name : names) ids.insert(name.substr(9, 4));
    std::string real = RealFolder(folder);
    for (;;) {
        const std::string base = real == "/" ? "" : real;
        struct stat st {};
        for (const std::string& id : ids)
            if (::lstat((base + "/" + JournalName(id)).c_str(), &st) == 0) kept.insert(id);
        if (const std::string old = OldRecordId(AT_FDCWD, base + "/" + kJournalName); !old.empty()) kept.insert(old);
        if (real == "/") break;
        real = DirOf(real);
    }
    for (const std::string& name : names) {
        struct stat st {};
        if (kept.count(name.substr(9, 4))) continue;
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && Ours(st))
            ::unlinkat(dirFd, name.c_str(), 0);
    }
}

std::string UndoRefusal(const std::string& folder, int err) {
    return RealFolder(folder) + ": an interrupted save must be undone here first, and cannot be (" +
           std::generic_category().message(err) + ")";
}

}  // namespace detail

FolderReadLock::FolderReadLock(const std::string& path) {
    std::string final;
    struct stat st {};
    if (!FollowLinks(path, &final) || ::lstat(final.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    const std::string folder = detail::DirOf(final);
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    for (;;) {
        detail::LockFolder(fd_, LOCK_SH);
        if (!detail::HasRecords(fd_)) return;
        // A save was cut short: undone under the writers' lock, then looked at again.
        detail::LockFolder(fd_, LOCK_UN);
        detail::LockFolder(fd_, LOCK_EX);
        bool left = false, undone = false;
        const int err = detail::RecoverFolder(fd_, folder, true, &left, &undone);
        undone_ = undone_ || undone;
        if (err != 0) {
            refusal_ = detail::UndoRefusal(folder, err);
            ::close(fd_);
            fd_ = -1;
            return;
        }
        if (left) {
            // Another's record stays, and the read goes on: held shared, no save of this folder can be under way.
            detail::LockFolder(fd_, LOCK_SH);
            return;
        }
        detail::LockFolder(fd_, LOCK_UN);
    }
}

FolderReadLock::~FolderReadLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace platform
