// Files: MFC's CFile with its status and time classes, file attributes and directory creation.
//
// Paths reach the OS through platform::ResolveOsPath: '\' separators become '/' (platform::ToOsPath), and
// a name that does not exist as written matches an existing one that differs only in ASCII case, as
// names do on Windows (a writer that upper-cases its whole path still finds its folder). Nothing here throws: where MFC's
// CFile raises an exception (a failed read, write, seek or close, e.g. a full disk), this CFile records
// the Windows error code of the first failure, which GetErrorCode() answers (0 while all went well), and
// sets the thread's last error. Share modes are accepted and not enforced: Linux has no mandatory locks.
#pragma once
#include "platform/cstring.h"
#include "platform/win_errors.h"
#include "platform/win_types.h"

#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

#ifndef _WIN32

typedef long long LONGLONG;
typedef unsigned long long ULONGLONG;

#ifndef INVALID_FILE_ATTRIBUTES
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#endif
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080

typedef struct _SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

// FILE_ATTRIBUTE_DIRECTORY for a directory; ARCHIVE (plus READONLY without write permission) for a file.
DWORD GetFileAttributesA(LPCSTR lpFileName);
// Creates one directory; fails with ERROR_ALREADY_EXISTS or ERROR_PATH_NOT_FOUND as Windows does.
BOOL CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
// Removes one file (never a directory); fails with ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND or
// ERROR_ACCESS_DENIED as Windows does.
BOOL DeleteFileA(LPCSTR lpFileName);
// The path with every short (8.3) component in its long form: its length, or the size needed (NUL included) when
// the buffer is too small; 0 with the last error set when the path names nothing (ERROR_FILE_NOT_FOUND for a
// missing last name in a folder that is there, ERROR_PATH_NOT_FOUND for a missing folder or one through a file,
// ERROR_INVALID_NAME for a file followed by a separator, ERROR_FILENAME_EXCED_RANGE for MAX_PATH characters or more,
// a double-byte one counting once). The answer is in bytes.
// Separators, "." and ".." stay as given. Files of the Windows side (platform::AddSystemFile) have both forms; a
// file on this machine's disk only its long one.
DWORD GetLongPathNameA(LPCSTR lpszShortPath, LPSTR lpszLongPath, DWORD cchBuffer);

#ifndef INVALID_HANDLE_VALUE
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
#endif

// A folder entry found by FindFirstFileA / FindNextFileA. Here only dwFileAttributes (as GetFileAttributesA answers
// them), the size and cFileName are filled; the times and the short name are zero.
typedef struct _WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
} WIN32_FIND_DATAA, *PWIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;

// The entries of one folder whose names match the last component of lpFileName, where '*' stands for any run of
// characters and '?' for one, ignoring ASCII case ("D:\data\*.V04"); "." and ".." are not listed, nor a name
// longer than cFileName holds. INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND when nothing matches, or
// ERROR_PATH_NOT_FOUND when the folder cannot be read.
HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData);
// FALSE with ERROR_NO_MORE_FILES after the last match.
BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData);
BOOL FindClose(HANDLE hFindFile);

// A point in time; the getters answer local time.
class CTime {
public:
    CTime() = default;
    explicit CTime(time_t t) : m_time(t) {}
    time_t GetTime() const { return m_time; }
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;  // 1 = Sunday
    // Local time, milliseconds 0; FALSE when the time cannot be expressed.
    BOOL GetAsSystemTime(SYSTEMTIME& st) const;

private:
    bool Local(struct tm& out) const;
    time_t m_time = 0;
};

struct CFileStatus {
    CTime m_ctime;
    CTime m_mtime;
    CTime m_atime;
    ULONGLONG m_size = 0;
    BYTE m_attribute = 0;
    char m_szFullName[MAX_PATH] = {};
};

class CFile {
public:
    enum OpenFlags : unsigned {
        modeRead = 0x00000,
        modeWrite = 0x00001,
        modeReadWrite = 0x00002,
        shareCompat = 0x00000,
        shareExclusive = 0x00010,
        shareDenyWrite = 0x00020,
        shareDenyRead = 0x00030,
        shareDenyNone = 0x00040,
        modeNoInherit = 0x00080,
        modeCreate = 0x01000,
        modeNoTruncate = 0x02000,
        typeText = 0x04000,
        typeBinary = 0x08000,
        osNoBuffer = 0x10000,
        osWriteThrough = 0x20000,
        osRandomAccess = 0x40000,
        osSequentialScan = 0x80000,
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };
    // What Seek answers when it fails.
    static constexpr ULONGLONG seekFailed = ~0ULL;

    CFile() = default;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    virtual ~CFile();

    // FALSE (and the last error set) when the file cannot be opened; a directory never opens.
    virtual BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags);
    // Bytes read: fewer than asked only at the end of the file or on a failure.
    virtual UINT Read(void* lpBuf, UINT nCount);
    // Writes everything or records the failure (see GetErrorCode).
    virtual void Write(const void* lpBuf, UINT nCount);
    // The new position, or seekFailed (position unchanged) for a position before the start.
    virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetLength() const;
    virtual ULONGLONG GetPosition() const;
    // Writes reach the OS at once (no buffer here); this does not force them to the disk.
    virtual void Flush();
    virtual void Close();
    virtual BOOL GetStatus(CFileStatus& rStatus) const;
    // The name as passed to Open.
    CString GetFilePath() const { return CString(m_strFileName.c_str()); }
    BOOL IsOpen() const { return m_fd >= 0; }
    // 0, or the Windows error code of the first failed operation since Open.
    DWORD GetErrorCode() const { return m_dwError; }

private:
    void Fail(int err, const char* what);
    void FailWith(DWORD code, int err, const char* what);
    int m_fd = -1;
    std::string m_strFileName;
    DWORD m_dwError = 0;
};

#endif  // _WIN32

namespace platform {
// The OS path for a plug-in path (see above); what does not exist in any case stays as written.
std::string ResolveOsPath(const char* path);
#ifndef _WIN32
// Follows the symbolic links at the end of an OS path, one after another, to the path of the file they finally name,
// which need not exist. A link the kernel makes for an open file (/proc/self/fd/N, and /dev/stdout through it) names
// no place in a folder and is not followed: *final is that link. false with errno on a loop or a failed look-up.
bool FollowLinks(const std::string& osPath, std::string* final);
// A descriptor of the file at an OS path open for reading, or -1 with errno (EISDIR for a folder).
int OpenForReading(const std::string& osPath);
// The whole file at an OS path into bytes, read with read(2), for a folder or a failed read must not pass for an
// empty or short file: 0, or the errno with *opened false when it could not be opened (EISDIR for a folder, ENODEV
// for a device, which is never read: /dev/zero has no end, a terminal waits for a person) and true when a read
// failed part-way (bytes then empty). A pipe is read to its end.
int ReadWholeFile(const std::string& osPath, std::string& bytes, bool* opened);
#endif
// The file a plug-in path finally names, its symbolic links followed (FollowLinks); the path as given when it is no
// link or its links cannot be followed.
CString LinkTarget(const char* path);
// fopen for a plug-in path (mapped with ResolveOsPath); NULL for a directory.
std::FILE* FOpen(const char* path, const char* mode);
#ifndef _WIN32
// Test hook: the next CFile::Close of an open file still closes it but records the given Windows error, as a
// close that could not write the file's last data does (a full disk).
void FileFailNextClose(DWORD error);
// Test hook: the nth CFile::Read of an open file from now on (1: the next one) reads nothing and records the given
// Windows error, as a device that fails part-way through a file does; 0 disarms it. Answers how many reads the
// choice made before still had to wait: 0 when that read has failed (or there was none).
unsigned FileFailRead(unsigned nth, DWORD error);
#endif
// The first failure of a file operation in the process since ClearFileFailure: a CFile open, read, write, seek or
// close, an FOpen, a look-up (GetFileAttributesA, FindFirstFileA), CreateDirectoryA or DeleteFileA that failed with
// an error that is no answer (see write_set.h), or a reader of its own that noted it (a stdio reader after ferror). A data plug-in's
// import entry clears it first and fails when the reading noted one, for a plug-in that took a failed read for
// the end of the file would report its points so far as the whole; the host then tells the reason.
struct FileFailure {
    std::string path;  // as the plug-in named it
    DWORD error = 0;   // Windows error code
    int errnum = 0;    // the system's own error where one was noted, which says more than the Windows code
    std::string reason;  // where no system error says it: why the file was refused ("not a regular file")
};
// errnum: the system's error behind error, where there was one.
void NoteFileFailure(const char* path, DWORD error, int errnum = 0);
// The same with the system's error as it came (EFBIG, EROFS, ENOTDIR …). While a write set is open it also fails
// the set's commit, whatever the error: a writer that notes a failure of one of its files has lost that file.
void NoteFileError(const char* path, int err);
// A file refused for what it is rather than for a failing call (a pipe where a file was expected), with the reason
// the message gives; fails the open write set as NoteFileError does.
void NoteFileRefusal(const char* path, const char* reason);
void ClearFileFailure();
// None while nothing failed.
std::optional<FileFailure> FirstFileFailure();
// The system's text for a Windows error code as this platform gives it ("Input/output error").
std::string ErrorText(DWORD error);
// The text of a failure: its system error's where one was noted, else its Windows code's.
std::string ErrorText(const FileFailure& failure);
// A file of the Windows side ("X:\folder\name.exe", absolute), with the folders on its way: a program's
// executable that an installation put there. Each new entry gets the short name Windows would give it in its
// folder. False for a path that is not absolute or that runs through a file.
bool AddSystemFile(const char* path);
void ClearSystemFiles();
}  // namespace platform
