#include "device_codecs/memo_files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>

#include "platform/cp932.h"
#include "platform/file_identity.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace device_codecs {

namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }

// Offset of the first single-byte separator at or after start (double-byte characters stepped over whole),
// or -1.
int FindSep(const CString& s, int start = 0) {
    const char* begin = s.GetString();
    const char* end = begin + s.GetLength();
    for (const char* p = begin + start; p < end;) {
        const size_t n = cp932::CharLen(p, end);
        if (n == 1 && IsSep(*p)) return static_cast<int>(p - begin);
        p += n;
    }
    return -1;
}

bool EndsWithSep(const CString& s) {
    const char* p = s.GetString();
    const char* end = p + s.GetLength();
    const char* last = nullptr;
    while (p < end) {
        last = p;
        p += cp932::CharLen(p, end);
    }
    return last && end - last == 1 && IsSep(*last);
}

// "X:" alone: a drive's current folder.
bool IsDriveOnly(const CString& s) {
    if (s.GetLength() != 2 || s[1] != ':') return false;
    const char c = s[0];
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsRooted(const CString& s) {
    if (s.IsEmpty()) return false;
    if (IsSep(s[0])) return true;
    const char c = s[0];
    return s.GetLength() >= 2 && s[1] == ':' && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
}

// folder + name with one separator between; an empty folder (or a drive alone) is the current folder.
CString Join(const CString& folder, const CString& name) {
    if (folder.IsEmpty() || IsDriveOnly(folder) || EndsWithSep(folder)) return folder + name;
    return folder + "\\" + name;
}

// The Path* functions work in place; a buffer with room for their additions.
std::string PathBuffer(LPCSTR path) {
    std::string buf = path ? path : "";
    buf.resize(buf.size() + 2, '\0');
    return buf;
}

CString RemoveFileSpec(const CString& path) {
    std::string buf = PathBuffer(path);
    PathRemoveFileSpecA(buf.data());
    return CString(buf.c_str());
}

CString RemoveBackslash(const CString& path) {
    std::string buf = PathBuffer(path);
    PathRemoveBackslashA(buf.data());
    return CString(buf.c_str());
}

enum class Claim { Taken, Busy, Failed };

// Walks the V04 memo names in order from number first; claim decides for each path. "" when none is taken; *taken
// is then the number of the name taken.
template <class ClaimFn>
CString SearchMemoName(const CString& folder, LPCSTR pointFilePath, const HostTextServices& host, int first,
                       int* taken, ClaimFn claim) {
    std::string file = PathBuffer(PathFindFileNameA(pointFilePath ? pointFilePath : ""));
    PathRemoveExtensionA(file.data());
    CString base(file.c_str());
    LimitBytes(host, base, 21);
    for (int j = first; j < 2000; ++j) {
        if (j == std::max(first, 1000)) LimitBytes(host, base, 20);
        CString name;
        name.Format("%s_%03d.txt", base.GetString(), j);
        name.MakeUpper();  // the folder keeps its case
        switch (claim(folder + name, name)) {
        case Claim::Taken: *taken = j; return name;
        case Claim::Busy: break;
        case Claim::Failed: return CString();
        }
    }
    return CString();
}

// Writes text in one piece and closes f: 0, or the errno of the first step that failed.
int WriteAll(std::FILE* f, const CString& text) {
    const size_t n = static_cast<size_t>(text.GetLength());
    int err = 0;
    if (std::fwrite(text.GetString(), 1, n, f) != n) err = errno;
    if (std::fflush(f) != 0 && err == 0) err = errno;
    if (std::fclose(f) != 0 && err == 0) err = errno;
    return err;
}

// The errno of a call that failed, never 0: a failure must not read as success.
int Reason(int err) { return err != 0 ? err : EIO; }

// Whether path is a regular file and no link: what an old memo is, and all that is overwritten or removed. 0, or the
// errno of a look-up that failed, which must not pass for "something else" (the old memo would stay behind).
int IsPlainFile(const CString& path, bool* plain) {
    platform::FileIdentity id;
    const int err = platform::IdentifyFile(platform::ResolveOsPath(path), &id);
    *plain = err == 0 && !id.link && id.kind == platform::FileIdentity::Regular;
    return err;
}

// The name before its extension, as PathRemoveExtensionA cuts it.
std::string Stem(const std::string& name) {
    std::string buf = PathBuffer(name.c_str());
    PathRemoveExtensionA(buf.data());
    return buf.c_str();
}

// The OS folder that holds a DAT file's DETAIL, named after the file (links followed, its folder as the OS has it)
// in the file's own case; "" where that name is the file itself (no extension). A folder whose name differs only in
// case stands in for it while the exact one is not there, unless another file of the folder has that exact stem.
std::string DatStemFolder(const CString& pointFile) {
    const std::string osFile = platform::ResolveOsPath(pointFile);
    const size_t slash = osFile.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : osFile.substr(0, slash + 1);
    const std::string name = osFile.substr(dir.size());
    const std::string stem = Stem(name);
    if (stem == name) return std::string();
    if (stem.empty()) return dir.empty() ? "." : dir;
    const std::string exact = dir + stem;
    bool there = false;
    if (platform::NameIsThere(exact, &there) != 0 || there) return exact;
    const std::string variant = platform::ResolveOsPath(exact.c_str());
    if (variant == exact || variant.compare(0, dir.size(), dir) != 0) return exact;
    const std::string variantName = variant.substr(dir.size());
    bool claimed = false;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((dir + variantName + ".*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && Stem(found.cFileName) == variantName)
                claimed = true;
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    return claimed ? exact : variant;
}

}  // namespace

CString MemoFolder(LPCSTR pointFilePath, MemoFormat format) {
    CString folder;
    if (format == MemoFormat::V04) {
        folder = RemoveFileSpec(pointFilePath);
    } else {
        std::string buf = PathBuffer(pointFilePath);
        PathRemoveExtensionA(buf.data());
        folder = buf.c_str();
    }
    return Join(folder, "DETAIL\\");
}

bool IsBareFileName(const CString& name) {
    if (name.IsEmpty() || name == "." || name == "..") return false;
    const char* p = name.GetString();
    const char* end = p + name.GetLength();
    while (p < end) {
        const size_t n = cp932::CharLen(p, end);
        if (n == 1 && (IsSep(*p) || *p == ':')) return false;
        p += n;
    }
    return true;
}

std::string FoldedMemoName(const CString& name) {
    CString folded = name;
    folded.MakeUpper();
    return folded.str();
}

bool PathExists(const CString& path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

CString FindFreeMemoName(const CString& folder, LPCSTR pointFilePath, const HostTextServices& host,
                         const PathExistsFn& exists) {
    int taken = 0;
    return SearchMemoName(folder, pointFilePath, host, 1, &taken, [&](const CString& path, const CString&) {
        return exists(path) ? Claim::Busy : Claim::Taken;
    });
}

MemoFiles::MemoFiles(LPCSTR pointFilePath, MemoFormat format)
    : m_pointFile(platform::LinkTarget(pointFilePath)), m_folder(MemoFolder(m_pointFile, format)), m_format(format) {
    if (format != MemoFormat::Dat) return;
    m_stemFolder = DatStemFolder(m_pointFile);
    if (!m_stemFolder.empty()) m_folder = CString((m_stemFolder + "/DETAIL/").c_str());
}

bool MemoFiles::Fail(const CString& path, int err) const {
    platform::NoteFileError(path, Reason(err));
    m_failed = true;
    return false;
}

namespace {

// What the memo folder needs of one folder of its path: there as a folder, or made. A file or a link to nothing in its
// place is refused before anything is made.
int EnsureFolder(const std::string& osPath) {
    platform::FileIdentity id;
    if (const int err = platform::IdentifyFile(osPath, &id)) return err;
    if (id.kind == platform::FileIdentity::Directory) return 0;
    bool there = false;
    if (const int err = platform::NameIsThere(osPath, &there)) return err;
    if (id.kind != platform::FileIdentity::Missing || there) return ENOTDIR;
    return platform::MakeFolderExactly(osPath);
}

}  // namespace

bool MemoFiles::PrepareFolder() {
    if (m_folderReady) return true;
    if (m_format == MemoFormat::Dat) {
        // The file has no extension: its memo folder would be the file itself.
        if (m_stemFolder.empty()) return Fail(RemoveBackslash(m_folder), ENOTDIR);
        if (const int err = EnsureFolder(m_stemFolder)) return Fail(m_stemFolder.c_str(), err);
    }
    const CString detail = RemoveBackslash(m_folder);
    if (const int err = EnsureFolder(platform::ResolveOsPath(detail))) return Fail(detail, err);
    m_folderReady = true;
    return true;
}

void MemoFiles::SetReplaceable(const std::vector<CString>& names) {
    m_replaceable.clear();
    for (const CString& name : names)
        if (IsBareFileName(name)) m_replaceable.emplace(FoldedMemoName(name), name);
}

CString MemoFiles::Write(const CString& memo, int recordId, const HostTextServices& host) {
    if (memo.IsEmpty() || m_failed || !PrepareFolder()) return CString();

    if (m_format == MemoFormat::Dat) {
        CString name;
        name.Format("%d.TXT", recordId);
        const CString path = m_folder + name;
        std::FILE* f = platform::FOpen(path, "wb");
        if (!f) return Fail(path, errno), CString();
        if (const int err = WriteAll(f, memo)) return Fail(path, err), CString();
        return name;
    }

    // Created exclusively, unless the file being replaced named it: a name that turns out to be taken moves on to
    // the next number.
    int err = 0;
    CString last;
    int taken = 0;
    CString name = SearchMemoName(m_folder, m_pointFile, host, m_nextNumber, &taken, [&](const CString& path,
                                                                                         const CString& candidate) {
        last = path;
        const auto old = m_replaceable.find(FoldedMemoName(candidate));
        if (old != m_replaceable.end()) {
            m_replaceable.erase(old);
            bool plain = false;
            if ((err = IsPlainFile(path, &plain)) != 0) return Claim::Failed;
            if (plain) {
                std::FILE* f = platform::FOpen(path, "wb");
                err = f ? WriteAll(f, memo) : Reason(errno);
                return err == 0 ? Claim::Taken : Claim::Failed;
            }
        }
        // A link to nothing is taken too: creating through it would make a file wherever it points.
        bool there = false;
        err = platform::NameIsThere(platform::ResolveOsPath(path), &there);
        if (err != 0) return Claim::Failed;
        if (there) return Claim::Busy;
        errno = 0;
        std::FILE* f = platform::FOpen(path, "wbx");
        if (!f) {
            if (errno == EEXIST || errno == EISDIR) return Claim::Busy;
            err = Reason(errno);
            return Claim::Failed;
        }
        err = WriteAll(f, memo);
        return err == 0 ? Claim::Taken : Claim::Failed;
    });
    // Every name up to the last number taken is a failure too: the memo would be lost.
    if (name.IsEmpty()) return Fail(last.IsEmpty() ? m_folder : last, err != 0 ? err : EEXIST), CString();
    // Every name below stays taken while the save holds the folder's lock: the next memo's search goes on from here,
    // so that a file's memos cost a look-up each, not one for each memo before them (the last number stays, so that
    // a full folder fails on its last name).
    m_nextNumber = std::min(taken + 1, 1999);
    return name;
}

bool MemoFiles::RemoveUntaken() {
    for (const auto& [folded, name] : m_replaceable) {
        const CString path = m_folder + name;
        bool plain = false;
        int err = IsPlainFile(path, &plain);
        if (err == 0 && plain && !DeleteFileA(path)) err = platform::ErrnoFromError(GetLastError());
        if (err != 0) {
            m_replaceable.clear();
            return Fail(path, err);
        }
    }
    m_replaceable.clear();
    return true;
}

CString WriteMemoFile(LPCSTR pointFilePath, const CString& memo, MemoFormat format, int recordId,
                      const HostTextServices& host) {
    return MemoFiles(pointFilePath, format).Write(memo, recordId, host);
}

CString ReadMemoFile(LPCSTR pointFilePath, const CString& memoFile, MemoFormat format) {
    return MemoFiles(pointFilePath, format).Read(memoFile);
}

CString MemoFiles::Read(const CString& memoFile) const {
    if (!IsBareFileName(memoFile)) return CString();
    // A DAT file whose own folder is not there has no memos, even where another file's folder differs only in case.
    bool there = true;
    if (m_format == MemoFormat::Dat && !m_stemFolder.empty() && platform::NameIsThere(m_stemFolder, &there) == 0 &&
        !there)
        return CString();
    const CString path = m_folder + memoFile;
    std::string text;
    const size_t most = static_cast<size_t>(INT_MAX);
    const int err = platform::ReadRegularFile(platform::ResolveOsPath(path), most + 1, text);
    // Only a memo that is not there is no memo.
    if (err == ENOENT || err == ENOTDIR) return CString();
    if (err == EINVAL) {  // a pipe, a device or a socket, which a read would wait on for ever
        platform::NoteFileRefusal(path, "not a regular file");
        m_failed = true;
        return CString();
    }
    if (err != 0 || text.size() > most) return Fail(path, err != 0 ? err : EFBIG), CString();
    if (text.empty()) return CString();
    CString memo(text);
    DecodeMemoText(memo);
    return memo;
}

BOOL DirectoryExists(LPCSTR path) {
    // An empty path names nothing (with a backslash added it would be the root).
    if (!path || !*path) return FALSE;
    CString withSep = path;
    if (!EndsWithSep(withSep)) withSep += "\\";
    const DWORD attributes = GetFileAttributesA(withSep);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

BOOL FindExistingDirectory(CString& path) {
    CString work = RemoveBackslash(path);
    for (;;) {
        if (DirectoryExists(work)) {
            path = work;
            return TRUE;
        }
        const CString previous = work;
        work = RemoveBackslash(RemoveFileSpec(work));
        if (work.CompareNoCase(previous) == 0) return FALSE;
    }
}

BOOL CreateDirectoryTree(LPCSTR path) {
    if (!path || !*path || DirectoryExists(path)) return FALSE;
    const CString full = path;
    CString existing = full;
    if (!FindExistingDirectory(existing)) {
        // A relative path grows from the current folder, never from the root.
        if (IsRooted(full)) return FALSE;
        existing.Empty();
    }
    CString rest = full.Mid(existing.GetLength());
    int skip = 0;
    while (skip < rest.GetLength() && IsSep(rest[skip])) ++skip;
    rest = rest.Mid(skip);
    if (rest.IsEmpty()) return FALSE;
    const int sep = FindSep(rest);
    if (sep >= 0) {
        if (!CreateDirectoryA(Join(existing, rest.Left(sep)), nullptr)) return FALSE;
        CreateDirectoryTree(Join(existing, rest));
        return TRUE;
    }
    return CreateDirectoryA(Join(existing, rest), nullptr);
}

}  // namespace device_codecs
