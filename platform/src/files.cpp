#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "ascii_fold.h"
#include "platform/paths.h"
#include "platform/write_set.h"

namespace {

// A failure that is an answer rather than a failure, for an operation that creates nothing: the name is not there,
// or a path runs through a file. Everything else (EIO, EACCES, ENOMEM, EMFILE …) is a failure.
bool NotThere(int err) { return err == ENOENT || err == ENOTDIR; }

// Whether an open's failure is an answer: a missing file opened without creating it, or a file found by an
// exclusive creation (a free-name search relies on that one).
bool IsAnswer(int err, bool creates, bool exclusive) {
    return (exclusive && err == EEXIST) || (!creates && NotThere(err));
}

// A failed file operation: the process's failure record (the path as the caller named it, the system's error) and,
// while a write set is open, its commit's failure, for a writer that goes on without a file has lost it.
void Failed(const char* named, const std::string& osPath, const char* what, int err) {
    platform::NoteFileFailure(named ? named : "", platform::ErrorFromErrno(err), err);
    platform::detail::NoteFailure(osPath, what, err);
}

bool IsDirectoryFd(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

// ENOENT splits as on Windows: a missing folder on the way is ERROR_PATH_NOT_FOUND.
DWORD ErrorForPath(const std::string& osPath, int err) {
    if (err != ENOENT) return platform::ErrorFromErrno(err);
    size_t slash = osPath.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return ERROR_FILE_NOT_FOUND;
    struct stat st;
    std::string parent = osPath.substr(0, slash);
    return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

BOOL FailFor(const std::string& osPath, int err) {
    SetLastError(ErrorForPath(osPath, err));
    return FALSE;
}

// Folded name -> name of one folder's entries, valid while the folder's identity and mtime are unchanged.
// Kept so that writing many files into one folder does not read the folder once a file. Only names that
// differ in case come from here (an exact name is found by stat first), so a change by another process
// within the same clock tick can at worst hide such a variant until the folder changes again.
struct Listing {
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime = {};
    std::unordered_map<std::string, std::string> byFolded;
};

std::mutex g_listingMutex;
std::unordered_map<std::string, Listing>& Listings() {
    static std::unordered_map<std::string, Listing> listings;
    return listings;
}
constexpr size_t kMaxListings = 64;

bool SameFolder(const Listing& l, const struct stat& st) {
    return l.dev == st.st_dev && l.ino == st.st_ino && l.mtime.tv_sec == st.st_mtim.tv_sec &&
           l.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

void Remember(Listing& l, const std::string& name) {
    auto [it, inserted] = l.byFolded.emplace(platform::detail::FoldAsciiUpper(name), name);
    if (!inserted && name < it->second) it->second = name;  // the first in byte order wins
}

// The entry of dir whose name equals name but for ASCII case, or "".
std::string FindFoldedEntry(const std::string& dir, const std::string& name) {
    std::string folder = dir.empty() ? "." : dir;
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) {
        if (!NotThere(errno)) Failed(folder.c_str(), folder, "cannot look up", errno);
        return std::string();
    }
    if (!S_ISDIR(st.st_mode)) return std::string();
    std::lock_guard<std::mutex> lock(g_listingMutex);
    auto& listings = Listings();
    auto it = listings.find(folder);
    if (it == listings.end() || !SameFolder(it->second, st)) {
        if (it == listings.end() && listings.size() >= kMaxListings) listings.clear();
        Listing fresh;
        fresh.dev = st.st_dev;
        fresh.ino = st.st_ino;
        fresh.mtime = st.st_mtim;
        DIR* d = opendir(folder.c_str());
        if (!d) {
            // A folder one may search but not list has no other spelling to offer: the name stays as written.
            if (!NotThere(errno) && errno != EACCES) Failed(folder.c_str(), folder, "cannot list", errno);
            return std::string();
        }
        errno = 0;
        while (const dirent* e = readdir(d)) {
            std::string entry = e->d_name;
            if (entry != "." && entry != "..") Remember(fresh, entry);
            errno = 0;
        }
        const int err = errno;
        closedir(d);
        if (err != 0) {  // a listing cut short would hide a spelling, and the file would be written twice
            Failed(folder.c_str(), folder, "cannot list", err);
            return std::string();
        }
        it = listings.insert_or_assign(folder, std::move(fresh)).first;
    }
    auto found = it->second.byFolded.find(platform::detail::FoldAsciiUpper(name));
    return found == it->second.byFolded.end() ? std::string() : found->second;
}

// After this process made osPath, its folder's listing learns the name instead of being read again.
void NoteCreated(const std::string& osPath) {
    size_t slash = osPath.find_last_of('/', osPath.size() > 1 ? osPath.size() - 2 : 0);
    std::string folder = slash == std::string::npos ? "." : osPath.substr(0, slash + 1);
    std::string name = osPath.substr(slash == std::string::npos ? 0 : slash + 1);
    if (!name.empty() && name.back() == '/') name.pop_back();
    struct stat st;
    if (name.empty() || stat(folder.c_str(), &st) != 0) return;
    std::lock_guard<std::mutex> lock(g_listingMutex);
    auto it = Listings().find(folder);
    if (it == Listings().end()) return;
    Remember(it->second, name);
    it->second.mtime = st.st_mtim;
}

}  // namespace

namespace platform {

std::string ResolveOsPath(const char* path) {
    std::string os = ToOsPath(path);
    struct stat st;
    // A look-up that failed otherwise than by finding nothing says nothing of other spellings: the path as written
    // then, and the operation that follows meets the failure itself.
    if (os.empty() || stat(os.c_str(), &st) == 0 || !NotThere(errno)) return os;
    std::vector<std::string> parts;
    for (size_t start = 0; start <= os.size();) {
        size_t slash = os.find('/', start);
        if (slash == std::string::npos) slash = os.size();
        if (slash > start) parts.push_back(os.substr(start, slash - start));
        start = slash + 1;
    }
    std::string resolved = os[0] == '/' ? "/" : "";
    bool found = true;
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string part = parts[i];
        if (found && part != "." && part != ".." && stat((resolved + part).c_str(), &st) != 0) {
            std::string match = NotThere(errno) ? FindFoldedEntry(resolved, part) : std::string();
            // Below a missing folder nothing can match: the rest stays as given.
            if (match.empty()) found = false;
            else part = match;
        }
        resolved += part;
        if (i + 1 < parts.size()) resolved += '/';
    }
    if (os.back() == '/' && resolved.back() != '/') resolved += '/';
    return resolved;
}

}  // namespace platform

DWORD GetFileAttributesA(LPCSTR lpFileName) {
    if (!lpFileName || !*lpFileName) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_FILE_ATTRIBUTES;
    }
    struct stat st;
    std::string osPath = platform::detail::StagedPath(platform::ResolveOsPath(lpFileName));
    if (stat(osPath.c_str(), &st) != 0) {
        const int err = errno;
        if (!NotThere(err)) Failed(lpFileName, osPath, "cannot look up", err);
        FailFor(osPath, err);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
    DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
    if (!(st.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes;
}

BOOL CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES) {
    if (!lpPathName || !*lpPathName) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::string osPath = platform::ResolveOsPath(lpPathName);
    const int made = platform::detail::MakeFolder(osPath);
    if (made == 0 || (made == -2 && mkdir(osPath.c_str(), 0777) == 0)) {
        NoteCreated(osPath);
        return TRUE;
    }
    int err = errno;
    if (err == EEXIST) {
        // Only a folder already there is the answer a writer expects; a file or a dangling link in its place is not.
        struct stat st;
        if (stat(osPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        if (errno != ENOENT) err = errno == 0 ? EEXIST : errno;
    }
    Failed(lpPathName, osPath, "cannot create", err);
    SetLastError(err == ENOENT ? ERROR_PATH_NOT_FOUND : platform::ErrorFromErrno(err));
    return FALSE;
}

BOOL DeleteFileA(LPCSTR lpFileName) {
    if (!lpFileName || !*lpFileName) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    const std::string osPath = platform::ResolveOsPath(lpFileName);
    struct stat st;
    if (lstat(osPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        Failed(lpFileName, osPath, "cannot remove", EISDIR);
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Within a write set the file goes with the set's commit.
    const int staged = platform::detail::RemoveStaged(osPath);
    if (staged == 0 || (staged == -2 && unlink(osPath.c_str()) == 0)) return TRUE;
    const int err = errno;
    if (!NotThere(err)) Failed(lpFileName, osPath, "cannot remove", err);
    FailFor(osPath, err);
    return FALSE;
}

bool CTime::Local(struct tm& out) const { return localtime_r(&m_time, &out) != nullptr; }

#define PLATFORM_CTIME_GETTER(name, expr) \
    int CTime::name() const {             \
        struct tm t;                      \
        return Local(t) ? (expr) : 0;     \
    }
PLATFORM_CTIME_GETTER(GetYear, t.tm_year + 1900)
PLATFORM_CTIME_GETTER(GetMonth, t.tm_mon + 1)
PLATFORM_CTIME_GETTER(GetDay, t.tm_mday)
PLATFORM_CTIME_GETTER(GetHour, t.tm_hour)
PLATFORM_CTIME_GETTER(GetMinute, t.tm_min)
PLATFORM_CTIME_GETTER(GetSecond, t.tm_sec)
PLATFORM_CTIME_GETTER(GetDayOfWeek, t.tm_wday + 1)
#undef PLATFORM_CTIME_GETTER

BOOL CTime::GetAsSystemTime(SYSTEMTIME& st) const {
    struct tm t;
    if (!Local(t) || t.tm_year + 1900 < 1601 || t.tm_year + 1900 > 30827) return FALSE;
    st.wYear = static_cast<WORD>(t.tm_year + 1900);
    st.wMonth = static_cast<WORD>(t.tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(t.tm_wday);
    st.wDay = static_cast<WORD>(t.tm_mday);
    st.wHour = static_cast<WORD>(t.tm_hour);
    st.wMinute = static_cast<WORD>(t.tm_min);
    st.wSecond = static_cast<WORD>(t.tm_sec);
    st.wMilliseconds = 0;
    return TRUE;
}

namespace {
std::atomic<DWORD> g_failNextClose{0};
std::atomic<unsigned> g_readsBeforeFailure{0};  // 0: no read fails
std::atomic<DWORD> g_readFailure{0};

// Whether the read being made is the one FileFailRead chose.
bool ReadFailsNow() {
    unsigned left = g_readsBeforeFailure.load();
    while (left != 0 && !g_readsBeforeFailure.compare_exchange_weak(left, left - 1)) {
    }
    return left == 1;
}
}  // namespace

void platform::FileFailNextClose(DWORD error) { g_failNextClose = error; }

namespace {
// For the process, not the thread: a plug-in may read on a thread of its own while its entry waits.
std::mutex g_fileFailureMutex;
platform::FileFailure g_fileFailure;
}  // namespace

namespace {
// The first failure since ClearFileFailure is the one kept: the later ones follow from it.
void RememberFailure(const char* path, DWORD error, int errnum, const char* reason) {
    const std::lock_guard<std::mutex> lock(g_fileFailureMutex);
    if (g_fileFailure.error != 0 || error == 0) return;
    g_fileFailure.path = path ? path : "";
    g_fileFailure.error = error;
    g_fileFailure.errnum = errnum;
    g_fileFailure.reason = reason ? reason : "";
}
}  // namespace

void platform::NoteFileFailure(const char* path, DWORD error, int errnum) {
    RememberFailure(path, error, errnum, nullptr);
}

void platform::NoteFileError(const char* path, int err) {
    if (err != 0) Failed(path, platform::ResolveOsPath(path ? path : ""), "failed", err);
}

void platform::NoteFileRefusal(const char* path, const char* reason) {
    RememberFailure(path, ERROR_INVALID_PARAMETER, EINVAL, reason);
    platform::detail::NoteFailure(platform::ResolveOsPath(path ? path : ""), reason ? reason : "refused", EINVAL);
}

void platform::ClearFileFailure() {
    const std::lock_guard<std::mutex> lock(g_fileFailureMutex);
    g_fileFailure = {};
}

std::optional<platform::FileFailure> platform::FirstFileFailure() {
    const std::lock_guard<std::mutex> lock(g_fileFailureMutex);
    if (g_fileFailure.error == 0) return std::nullopt;
    return g_fileFailure;
}

std::string platform::ErrorText(DWORD error) { return std::generic_category().message(platform::ErrnoFromError(error)); }

std::string platform::ErrorText(const FileFailure& failure) {
    if (!failure.reason.empty()) return failure.reason;
    return failure.errnum != 0 ? std::generic_category().message(failure.errnum) : ErrorText(failure.error);
}

unsigned platform::FileFailRead(unsigned nth, DWORD error) {
    g_readFailure = error;
    return g_readsBeforeFailure.exchange(nth);
}

CFile::~CFile() {
    if (m_fd >= 0) ::close(m_fd);
}

void CFile::Fail(int err, const char* what) { FailWith(platform::ErrorFromErrno(err), err, what); }

void CFile::FailWith(DWORD code, int err, const char* what) {
    if (m_dwError == 0) m_dwError = code;
    SetLastError(code);
    platform::NoteFileFailure(m_strFileName.c_str(), code, err);
    platform::detail::NoteFailure(platform::ResolveOsPath(m_strFileName.c_str()), what,
                                  err != 0 ? err : platform::ErrnoFromError(code));
}

BOOL CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags) {
    if (m_fd >= 0) Close();
    m_dwError = 0;
    m_strFileName.clear();
    if (!lpszFileName || !*lpszFileName) {
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    int flags = O_CLOEXEC;
    switch (nOpenFlags & 3) {
    case modeRead: flags |= O_RDONLY; break;
    case modeWrite: flags |= O_WRONLY; break;
    case modeReadWrite: flags |= O_RDWR; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
    }
    if (nOpenFlags & modeCreate) {
        flags |= O_CREAT;
        if (!(nOpenFlags & modeNoTruncate)) flags |= O_TRUNC;
    }
    std::string osPath = platform::ResolveOsPath(lpszFileName);
    // Within a write set, writing goes to the file's temporary and reading sees it.
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    int fd = writing ? platform::detail::OpenStaged(osPath, flags) : -2;
    if (!writing) osPath = platform::detail::StagedPath(osPath);
    const bool staged = fd != -2;
    if (!staged) {
        do {
            fd = ::open(osPath.c_str(), flags, 0666);
        } while (fd < 0 && errno == EINTR);
    }
    if (fd < 0) {
        const int err = errno;
        if (!IsAnswer(err, flags & O_CREAT, false))
            Failed(lpszFileName, osPath, (flags & O_CREAT) ? "cannot create" : "cannot open", err);
        return FailFor(osPath, err);
    }
    if (IsDirectoryFd(fd)) {
        ::close(fd);
        Failed(lpszFileName, osPath, "cannot open", EISDIR);
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if ((flags & O_CREAT) && !staged) NoteCreated(osPath);
    m_fd = fd;
    m_strFileName = lpszFileName;
    return TRUE;
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
    if (m_fd < 0) {
        Fail(EBADF, "read failed");
        return 0;
    }
    if (ReadFailsNow()) {
        FailWith(g_readFailure.load(), 0, "read failed");
        return 0;
    }
    auto* out = static_cast<char*>(lpBuf);
    UINT done = 0;
    while (done < nCount) {
        ssize_t got = ::read(m_fd, out + done, nCount - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            Fail(errno == EBADF ? EACCES : errno, "read failed");  // open, but not for reading
            break;
        }
        if (got == 0) break;
        done += static_cast<UINT>(got);
    }
    return done;
}

void CFile::Write(const void* lpBuf, UINT nCount) {
    if (m_fd < 0) {
        Fail(EBADF, "write failed");
        return;
    }
    const auto* in = static_cast<const char*>(lpBuf);
    UINT done = 0;
    while (done < nCount) {
        ssize_t put = ::write(m_fd, in + done, nCount - done);
        if (put <= 0) {
            if (put < 0 && errno == EINTR) continue;
            const int err = put < 0 ? errno : ENOSPC;
            Fail(err == EBADF ? EACCES : err, "write failed");  // open, but not for writing
            return;
        }
        done += static_cast<UINT>(put);
    }
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom) {
    if (m_fd < 0) {
        Fail(EBADF, "seek failed");
        return seekFailed;
    }
    int whence = nFrom == begin ? SEEK_SET : nFrom == current ? SEEK_CUR : nFrom == end ? SEEK_END : -1;
    if (whence < 0) {
        Fail(EINVAL, "seek failed");
        return seekFailed;
    }
    off_t pos = ::lseek(m_fd, static_cast<off_t>(lOff), whence);
    if (pos < 0) {
        if (errno == EINVAL) {
            if (m_dwError == 0) m_dwError = ERROR_NEGATIVE_SEEK;
            SetLastError(ERROR_NEGATIVE_SEEK);
        } else {
            Fail(errno, "seek failed");
        }
        return seekFailed;
    }
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetLength() const {
    struct stat st;
    if (m_fd < 0 || fstat(m_fd, &st) != 0) return 0;
    return static_cast<ULONGLONG>(st.st_size);
}

ULONGLONG CFile::GetPosition() const {
    if (m_fd < 0) return 0;
    off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
    return pos < 0 ? 0 : static_cast<ULONGLONG>(pos);
}

void CFile::Flush() {
    if (m_fd < 0) Fail(EBADF, "write failed");
}

void CFile::Close() {
    if (m_fd < 0) return;
    int fd = m_fd;
    m_fd = -1;
    const int result = ::close(fd);
    const int err = errno;
    if (const DWORD injected = g_failNextClose.exchange(0)) {
        FailWith(injected, 0, "write failed");
        return;
    }
    if (result != 0 && err != EINTR) Fail(err, "write failed");
}

BOOL CFile::GetStatus(CFileStatus& rStatus) const {
    struct stat st;
    if (m_fd < 0 || fstat(m_fd, &st) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    rStatus.m_ctime = CTime(st.st_ctime);
    rStatus.m_mtime = CTime(st.st_mtime);
    rStatus.m_atime = CTime(st.st_atime);
    rStatus.m_size = static_cast<ULONGLONG>(st.st_size);
    rStatus.m_attribute = (st.st_mode & S_IWUSR) ? 0 : FILE_ATTRIBUTE_READONLY;
    size_t len = m_strFileName.size() < MAX_PATH - 1 ? m_strFileName.size() : MAX_PATH - 1;
    std::memcpy(rStatus.m_szFullName, m_strFileName.data(), len);
    rStatus.m_szFullName[len] = '\0';
    return TRUE;
}

namespace platform {

namespace {

// open(2) flags for an fopen mode that writes, or 0 for one that only reads.
int WriteFlags(const char* mode) {
    const bool plus = std::strchr(mode, '+') != nullptr;
    int flags = plus ? O_RDWR : O_WRONLY;
    switch (mode[0]) {
    case 'w': flags |= O_CREAT | O_TRUNC; break;
    case 'a': flags |= O_CREAT | O_APPEND; break;
    case 'r': return plus ? O_RDWR : 0;
    default: return 0;
    }
    if (std::strchr(mode, 'x')) flags |= O_EXCL;
    return flags;
}

// A stream over a descriptor of the write set, whose failing writes and close fail the set's commit: glibc's own
// writes for a stream of fdopen would pass the set by.
struct SetStream {
    int fd;
    std::string path;
};

ssize_t StreamRead(void* cookie, char* buf, size_t size) {
    auto* stream = static_cast<SetStream*>(cookie);
    ssize_t got;
    do {
        got = ::read(stream->fd, buf, size);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        const int err = errno;
        Failed(stream->path.c_str(), stream->path, "read failed", err);
        errno = err;
    }
    return got;
}

ssize_t StreamWrite(void* cookie, const char* buf, size_t size) {
    auto* stream = static_cast<SetStream*>(cookie);
    size_t done = 0;
    while (done < size) {
        const ssize_t put = ::write(stream->fd, buf + done, size - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            const int err = put < 0 ? errno : ENOSPC;
            Failed(stream->path.c_str(), stream->path, "write failed", err);
            errno = err;
            return -1;
        }
        done += static_cast<size_t>(put);
    }
    return static_cast<ssize_t>(done);
}

int StreamSeek(void* cookie, off64_t* offset, int whence) {
    const off64_t at = ::lseek64(static_cast<SetStream*>(cookie)->fd, *offset, whence);
    if (at < 0) return -1;
    *offset = at;
    return 0;
}

int StreamClose(void* cookie) {
    auto* stream = static_cast<SetStream*>(cookie);
    const int result = ::close(stream->fd);
    const int err = errno;
    if (result != 0 && err != EINTR) Failed(stream->path.c_str(), stream->path, "write failed", err);
    delete stream;
    errno = err;
    return result != 0 && err != EINTR ? -1 : 0;
}

}  // namespace

std::FILE* FOpen(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    std::string osPath = ResolveOsPath(path);
    const int writeFlags = WriteFlags(mode);
    const bool creates = (writeFlags & O_CREAT) != 0, exclusive = (writeFlags & O_EXCL) != 0;
    if (writeFlags) {
        const int fd = detail::OpenStaged(osPath, writeFlags);
        if (fd >= 0) {  // never a folder: opening one for writing fails (EISDIR)
            // The exclusive creation is done: 'x' is no stream mode.
            std::string plain;
            for (const char* m = mode; *m; ++m)
                if (*m != 'x') plain += *m;
            auto* stream = new SetStream{fd, osPath};
            std::FILE* f = ::fopencookie(stream, plain.c_str(), {StreamRead, StreamWrite, StreamSeek, StreamClose});
            if (!f) {
                const int err = errno;
                ::close(fd);
                delete stream;
                Failed(path, osPath, "cannot open", err);
                errno = err;
            }
            return f;
        }
        if (fd != -2) {
            const int err = errno;
            if (!IsAnswer(err, creates, exclusive)) Failed(path, osPath, creates ? "cannot create" : "cannot open", err);
            errno = err;
            return nullptr;
        }
    } else {
        osPath = detail::StagedPath(osPath);
    }
    std::FILE* f = std::fopen(osPath.c_str(), mode);
    if (!f) {
        const int err = errno;
        const bool creating = mode[0] == 'w' || mode[0] == 'a';
        if (!IsAnswer(err, creating, std::strchr(mode, 'x') != nullptr))
            Failed(path, osPath, creating ? "cannot create" : "cannot open", err);
        errno = err;
        return nullptr;
    }
    if (IsDirectoryFd(fileno(f))) {
        std::fclose(f);
        Failed(path, osPath, "cannot open", EISDIR);
        errno = EISDIR;
        return nullptr;
    }
    if (f && mode[0] != 'r') NoteCreated(osPath);
    return f;
}

int OpenForReading(const std::string& osPath) {
    int fd;
    do {
        fd = ::open(osPath.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return -1;
    }
    return fd;
}

int ReadWholeFile(const std::string& osPath, std::string& bytes, bool* opened) {
    bytes.clear();
    *opened = false;
    const int fd = OpenForReading(osPath);
    if (fd < 0) return errno;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))) {
        ::close(fd);
        return ENODEV;
    }
    *opened = true;
    // Read straight into bytes, a block at a time: no buffer on the stack, which may be small.
    constexpr size_t kBlock = 1 << 16;
    if (S_ISREG(st.st_mode)) bytes.reserve(static_cast<size_t>(st.st_size) + kBlock);
    for (;;) {
        const size_t had = bytes.size();
        if (bytes.capacity() < had + kBlock) bytes.reserve(had + kBlock > 2 * had ? had + kBlock : 2 * had);
        bytes.resize(had + kBlock);
        const ssize_t n = ::read(fd, bytes.data() + had, kBlock);
        bytes.resize(had + (n > 0 ? static_cast<size_t>(n) : 0));
        if (n > 0) {
            continue;
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            const int err = errno;
            ::close(fd);
            bytes.clear();
            return err;
        }
    }
    ::close(fd);
    return 0;
}

}  // namespace platform
