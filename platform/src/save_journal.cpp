#include "save_journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <set>
#include <system_error>
#include <vector>

#include "os_path.h"
#include "platform/files.h"
#include "platform/folder_lock.h"

namespace platform {
namespace detail {
namespace {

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

struct Item {
    char tag;
    std::string path, second;
};

// The items of a record's whole lines; a torn last line and what this record never writes are left out.
std::vector<Item> Parse(const std::string& text) {
    std::vector<Item> items;
    size_t at = 0;
    for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = text.substr(at, end - at);
        if (line.empty() || std::string("TDBRNXPCK").find(line[0]) == std::string::npos) continue;
        Item item{line[0], {}, {}};
        std::vector<std::string> fields;
        size_t from = 1;
        while (from < line.size() && line[from] == '\t') {
            const size_t next = line.find('\t', from + 1);
            fields.push_back(line.substr(from + 1, next == std::string::npos ? std::string::npos : next - from - 1));
            from = next == std::string::npos ? line.size() : next;
        }
        if (from != line.size()) continue;
        const size_t wanted = item.tag == 'P' || item.tag == 'C' ? 0 : item.tag == 'T' || item.tag == 'D' ||
                                                                     item.tag == 'K' ? 1 : item.tag == 'R' ? 3 : 2;
        if (fields.size() != wanted) continue;
        if (wanted > 0 && (!Unescape(fields[0], &item.path) || item.path.empty())) continue;
        if (wanted > 1 && (!Unescape(fields[1], &item.second) || item.second.empty())) continue;
        if (item.tag == 'R') item.second += '\t' + fields[2];  // the inode, kept beside the kept file's name
        items.push_back(std::move(item));
    }
    return items;
}

// Whether path (relative to dirFd) names something: 1, 0 when it does not, or -errno.
int Look(int dirFd, const std::string& path, struct stat* st) {
    if (::fstatat(dirFd, path.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0) return 1;
    return errno == ENOENT ? 0 : -errno;
}

int Unlink(int dirFd, const std::string& path, int flags = 0) {
    if (::unlinkat(dirFd, path.c_str(), flags) == 0 || errno == ENOENT) return 0;
    return errno;
}

int Rename(int dirFd, const std::string& from, const std::string& to) {
    return ::renameat(dirFd, from.c_str(), dirFd, to.c_str()) == 0 ? 0 : errno;
}

// The old content of a file written in place, from its backup: 0 or the errno.
int RestoreInPlace(int dirFd, const std::string& target, const std::string& backup) {
    const int in = ::openat(dirFd, backup.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno == ENOENT ? 0 : errno;
    int err = 0;
    const int out = ::openat(dirFd, target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0) err = errno;
    char buffer[65536];
    while (err == 0) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got < 0) err = errno;
            break;
        }
        for (ssize_t put = 0, n; put < got && err == 0; put += n)
            if ((n = ::write(out, buffer + put, static_cast<size_t>(got - put))) < 0) err = errno == EINTR ? 0 : errno, n = 0;
    }
    if (out >= 0 && err == 0 && ::fsync(out) != 0) err = errno;
    if (out >= 0 && ::close(out) != 0 && err == 0) err = errno;
    ::close(in);
    return err;
}

int SyncFolder(int dirFd, const std::string& folder) {
    const int fd = ::openat(dirFd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? 0 : errno;
    const int err = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return err;
}

}  // namespace

bool Journal::Start(int dirFd, const std::string& folder) {
    fd_ = ::openat(dirFd, kJournalName, O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) return false;
    dirFd_ = dirFd;
    failed_ = 0;
    folder_ = RealFolder(folder);
    realFolders_.clear();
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

int Journal::Add(char tag, const std::string& path, const std::string& second) {
    std::string line(1, tag);
    for (const std::string* field : {&path, &second}) {
        if (field->empty()) continue;
        line += '\t';
        Escape(Relative(*field), &line);
    }
    return Put(line + '\n');
}

int Journal::Add(char tag, const std::string& path, const std::string& second, ino_t ino) {
    std::string line(1, tag);
    line += '\t';
    Escape(Relative(path), &line);
    if (!second.empty()) {
        line += '\t';
        Escape(Relative(second), &line);
    }
    return Put(line + '\t' + std::to_string(ino) + '\n');
}

int Journal::Put(const std::string& line) {
    if (fd_ < 0 || failed_) return failed_;
    for (size_t put = 0; put < line.size();) {
        const ssize_t n = ::write(fd_, line.data() + put, line.size() - put);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return failed_ = n < 0 ? errno : ENOSPC;
        put += static_cast<size_t>(n);
    }
    return 0;
}

int Journal::Sync() {
    if (fd_ < 0 || failed_) return failed_;
    return ::fsync(fd_) == 0 ? 0 : (failed_ = errno);
}

int Journal::AddAndSync(char tag, const std::string& path, const std::string& second) {
    const int err = Add(tag, path, second);
    return err != 0 ? err : Sync();
}

int Journal::Finish() {
    if (fd_ < 0) return 0;
    Drop();
    return Unlink(dirFd_, kJournalName);
}

void Journal::Drop() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int RecoverFolder(int dirFd, bool mustFlush) {
    const int fd = ::openat(dirFd, kJournalName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? 0 : errno;
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int err = errno;
            ::close(fd);
            return err;
        }
        if (got == 0) break;
        text.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    const std::vector<Item> items = Parse(text);
    bool committed = false;
    std::set<std::string> notOurs, folders{"."};
    for (const Item& item : items) {
        if (item.tag == 'C') committed = true;
        if (item.tag == 'K') notOurs.insert(item.path);
    }
    struct stat target {}, kept {};
    if (!committed) {
        // Back to the old version, the last step first.
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            int err = 0;
            if (it->tag == 'R' || it->tag == 'X') {
                const size_t tab = it->second.find('\t');
                const std::string keep = it->second.substr(0, tab);
                const int has = Look(dirFd, keep, &kept);
                if (has < 0) return -has;
                if (has == 0) continue;
                const int now = Look(dirFd, it->path, &target);
                if (now < 0) return -now;
                // Still the old file (never replaced, or a link not yet dropped): its kept name only goes.
                const bool old = now == 1 && (it->tag == 'X' ? target.st_ino == kept.st_ino
                                                             : std::to_string(target.st_ino) != it->second.substr(tab + 1));
                err = old ? Unlink(dirFd, keep) : Rename(dirFd, keep, it->path);
                folders.insert(DirOf(it->path));
            } else if (it->tag == 'N') {
                const int now = Look(dirFd, it->path, &target);
                if (now < 0) return -now;
                if (now == 1 && std::to_string(target.st_ino) == it->second) err = Unlink(dirFd, it->path);
                folders.insert(DirOf(it->path));
            } else if (it->tag == 'B') {
                err = RestoreInPlace(dirFd, it->path, it->second);
            }
            if (err != 0) return err;
        }
    }
    for (const Item& item : items) {
        int err = 0;
        if (item.tag == 'T' && !notOurs.count(item.path)) err = Unlink(dirFd, item.path);
        else if (item.tag == 'B') err = Unlink(dirFd, item.second);
        else if (item.tag == 'R' || item.tag == 'X') err = Unlink(dirFd, item.second.substr(0, item.second.find('\t')));
        if (err != 0) return err;
    }
    if (!committed) {
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            if (it->tag != 'D') continue;
            if (::unlinkat(dirFd, it->path.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT && errno != ENOTEMPTY &&
                errno != EEXIST)
                return errno;
            folders.insert(DirOf(it->path));
        }
    }
    // What was put back is on disk before the record that says how goes.
    for (const std::string& folder : folders)
        if (const int err = SyncFolder(dirFd, folder); err != 0 && mustFlush) return err;
    if (const int err = Unlink(dirFd, kJournalName)) return err;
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
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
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
        if (const int err = detail::RecoverFolder(fd_)) {
            refusal_ = detail::UndoRefusal(folder, err);
            ::close(fd_);
            fd_ = -1;
            return;
        }
        detail::LockFolder(fd_, LOCK_UN);
    }
}

FolderReadLock::~FolderReadLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace platform
