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
    unsigned long long dev = 0, ino = 0, size = 0, ms = 0, mn = 0, cs = 0, cn = 0;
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
    return p;
}

}  // namespace

std::string Fingerprint(const struct stat& st) {
    const Print p = PrintOf(st);
    std::string out;
    for (const unsigned long long v : {p.dev, p.ino, p.size, p.ms, p.mn, p.cs, p.cn}) {
        if (!out.empty()) out += '.';
        out += std::to_string(v);
    }
    return out;
}

namespace {

bool ParsePrint(const std::string& text, Print* p) {
    unsigned long long* fields[] = {&p->dev, &p->ino, &p->size, &p->ms, &p->mn, &p->cs, &p->cn};
    size_t at = 0;
    for (size_t i = 0; i < 7; ++i) {
        const size_t end = i == 6 ? text.size() : text.find('.', at);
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
// it (a crash between the step and its line), the step's own change of the ctime is allowed, nothing else.
bool Same(const Print& p, const struct stat& st, bool afterStep) {
    const Print now = PrintOf(st);
    if (!p.set || now.dev != p.dev || now.ino != p.ino || now.size != p.size || now.ms != p.ms || now.mn != p.mn)
        return false;
    if (afterStep) return now.cs == p.cs && now.cn == p.cn;
    return now.cs > p.cs || (now.cs == p.cs && now.cn >= p.cn);
}

struct Item {
    char tag;
    std::string path, second;
    Print a, b;            // as the item's line gives them
    Print fa, fb;          // as its F line gives them, taken after the step
    bool after = false;    // an F line was written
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

// A name of a record's item, opened for the steps on it: a folder descriptor and the name in it, or, for an
// absolute backup, its folder opened by its path (the user's own temporary folder, links and all).
class Place {
public:
    Place(int dirFd, const std::string& path) {
        if (!path.empty() && path[0] == '/') {
            name_ = NameOf(path);
            fd_ = ::open(DirOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

// The old content of a file written in place, from its backup: 0 or the errno. Only while the backup is the one
// the save kept and the file is still the one it wrote; a shorter old content leaves nothing of the new after it.
int RestoreInPlace(int dirFd, const Item& item) {
    const Place backup(dirFd, item.second), target(dirFd, item.path);
    const int in = backup.Open(O_RDONLY);
    if (in < 0) return errno == ENOENT || errno == ELOOP ? 0 : errno;
    struct stat kept {}, now {};
    int err = ::fstat(in, &kept) == 0 ? 0 : errno;
    const bool whole = err == 0 && S_ISREG(kept.st_mode) && Ours(kept) && kept.st_nlink == 1 &&
                       Same(item.a, kept, true);
    const int out = whole ? target.Open(O_WRONLY) : -1;
    if (whole && out < 0 && errno != ENOENT && errno != ELOOP && errno != ENXIO) err = errno;
    const bool mine = out >= 0 && ::fstat(out, &now) == 0 && S_ISREG(now.st_mode) &&
                      (item.after ? Same(item.fa, now, true)
                                  : now.st_dev == item.b.dev && now.st_ino == item.b.ino);
    if (mine && err == 0) err = CopyOver(in, out);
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

std::string OwnerName(uid_t uid) {
    struct passwd pw {}, *found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &pw, buffer, sizeof buffer, &found) == 0 && found) return found->pw_name;
    return "user " + std::to_string(uid);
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
    const std::string line = std::string(program_invocation_short_name) + ": " + ShownName(real) + ": " + kJournalName +
                             " there is not acted on: " + why + "\n";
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

// Reads the record in the folder dirFd as a stream, line by line: None when there is none, Leave with *why when it
// is not this user's save's own whole record, else Obey with its items. -errno in *err when it cannot be read.
Found ReadRecord(int dirFd, std::vector<Item>* items, std::string* id, std::string* why, int* err) {
    *err = 0;
    struct stat seen {}, st {};
    if (::fstatat(dirFd, kJournalName, &seen, AT_SYMLINK_NOFOLLOW) != 0) {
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
    const int fd = ::openat(dirFd, kJournalName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return Found::None;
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
        }
        if (whole.compare(tab + 1, 16, LineSum(*id, number, text.data(), text.size())) != 0) return false;
        if (number == 1) return true;
        static const std::string kCounts = "T1K1D1B4R4N2X3F2F3P0C0";
        bool known = false;
        for (size_t i = 0; i < kCounts.size(); i += 2)
            known = known || (kCounts[i] == tag && static_cast<size_t>(kCounts[i + 1] - '0') == fields.size());
        if (!known) return false;
        Item item{tag, {}, {}, {}, {}, {}, {}, false};
        const size_t prints = tag == 'B' || tag == 'R' ? 2 : tag == 'N' ? 1 : tag == 'X' ? 1 : tag == 'F' ? fields.size() - 1 : 0;
        const size_t names = fields.size() - prints;
        if (names > 0 && !Unescape(fields[0], &item.path)) return false;
        if (names > 1 && !Unescape(fields[1], &item.second)) return false;
        Print* slots[] = {&item.a, &item.b};
        for (size_t i = 0; i < prints; ++i)
            if (!ParsePrint(fields[names + i], slots[i])) return false;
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

// Whether an item's names are ones the save id made or replaced: else it is not acted on.
bool Plausible(const Item& item, const std::string& id) {
    switch (item.tag) {
        case 'T':
        case 'K':
            return OwnHidden(item.path, id) || OwnBackup(item.path, id);
        case 'D':
        case 'N':
            return PlainRelative(item.path);
        case 'B':
            return PlainRelative(item.path) && OwnBackup(item.second, id);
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
    fd_ = ::openat(dirFd, kJournalName, O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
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
    return ::unlinkat(dirFd_, kJournalName, 0) == 0 || errno == ENOENT ? 0 : errno;
}

void Journal::Drop() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int RecoverFolder(int dirFd, const std::string& folder, bool mustFlush, bool* left) {
    if (left) *left = false;
    std::vector<Item> items;
    std::string id, why;
    int readErr = 0;
    const Found found = ReadRecord(dirFd, &items, &id, &why, &readErr);
    if (readErr != 0) return readErr;
    if (found == Found::None) return 0;
    if (found == Found::Leave) {
        Warn(folder, why);
        if (left) *left = true;
        return 0;
    }
    bool committed = false;
    std::set<std::string> notOurs, folders{"."};
    for (Item& item : items) {
        if (!Plausible(item, id)) item.tag = '-';  // not a name this save made: nothing is done to it
        if (item.tag == 'C') committed = true;
        if (item.tag == 'K') notOurs.insert(item.path);
    }
    struct stat target {}, kept {};
    if (!committed) {
        // Back to the old version, the last step first; a file that is no longer what the save left is the user's.
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            int err = 0;
            if (it->tag == 'R' || it->tag == 'X') {
                const Place at(dirFd, it->path), keep(dirFd, it->second);
                const int has = keep.Look(&kept);
                if (has < 0) return -has;
                if (has == 0) continue;
                const int now = at.Look(&target);
                if (now < 0) return -now;
                // The kept old version as the save left it: for R taken after its link, for X it is the file itself.
                const Print& keptPrint = it->tag == 'R' ? (it->after ? it->fb : it->b) : (it->after ? it->fa : it->a);
                const bool keptWhole = S_ISREG(kept.st_mode) && Same(keptPrint, kept, it->after);
                if (now == 1 && target.st_dev == kept.st_dev && target.st_ino == kept.st_ino) {
                    // Never replaced: the kept name only goes (below).
                } else if (it->tag == 'R' && now == 1 && keptWhole &&
                           Same(it->after ? it->fa : it->a, target, it->after)) {
                    err = keep.RenameTo(at, false);
                } else if (it->tag == 'X' && now == 0 && keptWhole) {
                    err = keep.RenameTo(at, true);
                }
                folders.insert(DirOf(it->path));
            } else if (it->tag == 'N') {
                const Place at(dirFd, it->path);
                const int now = at.Look(&target);
                if (now < 0) return -now;
                if (now == 1 && Same(it->after ? it->fa : it->a, target, it->after)) err = at.Unlink();
                folders.insert(DirOf(it->path));
            } else if (it->tag == 'B') {
                err = RestoreInPlace(dirFd, *it);
            }
            if (err != 0) return err;
        }
    }
    for (const Item& item : items) {
        int err = 0;
        if (item.tag == 'T' && !notOurs.count(item.path)) err = DropSpare(dirFd, item.path);
        else if (item.tag == 'B' || item.tag == 'R' || item.tag == 'X') err = DropSpare(dirFd, item.second);
        if (err != 0) return err;
    }
    if (!committed) {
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
    if (::unlinkat(dirFd, kJournalName, 0) != 0 && errno != ENOENT) return errno;
    return ::fsync(dirFd) == 0 || !mustFlush ? 0 : errno;
}

void RemoveUnnamedLeftovers(int dirFd, const std::string& folder) {
    // A save locks only its main file's folder, yet puts side files in folders below it: whatever a save locking a
    // folder above this one made here is named by its own record there, live or not, and is its to remove.
    std::string real = RealFolder(folder);
    while (real != "/") {
        real = DirOf(real);
        struct stat st {};
        if (::lstat(((real == "/" ? "" : real) + "/" + kJournalName).c_str(), &st) == 0) return;
    }
    const int fd = ::dup(dirFd);
    if (fd < 0) return;
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return;
    }
    ::rewinddir(listing);
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(listing)) {
        const std::string name = e->d_name;
        if (name.size() == 21 && name.compare(0, 9, ".pinlore-") == 0 &&
            (name.compare(17, 4, ".tmp") == 0 || name.compare(17, 4, ".old") == 0))
            names.push_back(name);
    }
    ::closedir(listing);
    for (const std::string& name : names) {
        struct stat st {};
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
        struct stat record {};
        if (::fstatat(fd_, detail::kJournalName, &record, AT_SYMLINK_NOFOLLOW) != 0) return;
        // A save was cut short: undone under the writers' lock, then looked at again.
        detail::LockFolder(fd_, LOCK_UN);
        detail::LockFolder(fd_, LOCK_EX);
        bool left = false;
        if (const int err = detail::RecoverFolder(fd_, folder, true, &left)) {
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
