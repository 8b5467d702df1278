#include "device_codecs/memo_files.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>

#include "platform/cp932.h"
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

// Walks the V04 memo names in order; claim decides for each path. "" when none is taken.
template <class ClaimFn>
CString SearchMemoName(const CString& folder, LPCSTR pointFilePath, const HostTextServices& host, ClaimFn claim) {
    std::string file = PathBuffer(PathFindFileNameA(pointFilePath ? pointFilePath : ""));
    PathRemoveExtensionA(file.data());
    CString base(file.c_str());
    LimitBytes(host, base, 21);
    for (int j = 1; j < 2000; ++j) {
        if (j == 1000) LimitBytes(host, base, 20);
        CString name;
        name.Format("%s_%03d.txt", base.GetString(), j);
        name.MakeUpper();  // the folder keeps its case
        switch (claim(folder + name, name)) {
        case Claim::Taken: return name;
        case Claim::Busy: break;
        case Claim::Failed: return CString();
        }
    }
    return CString();
}

// Writes text in one piece; false when any step failed.
bool WriteAll(std::FILE* f, const CString& text) {
    const size_t n = static_cast<size_t>(text.GetLength());
    bool ok = std::fwrite(text.GetString(), 1, n, f) == n;
    ok = std::fflush(f) == 0 && ok;
    return std::fclose(f) == 0 && ok;
}

// A file that is neither a folder nor a link: what an old memo is, and all that is overwritten or removed.
bool IsPlainFile(const CString& path) {
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           platform::LinkTarget(path) == path;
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
    return SearchMemoName(folder, pointFilePath, host, [&](const CString& path, const CString&) {
        return exists(path) ? Claim::Busy : Claim::Taken;
    });
}

MemoFiles::MemoFiles(LPCSTR pointFilePath, MemoFormat format)
    : m_pointFile(platform::LinkTarget(pointFilePath)), m_folder(MemoFolder(m_pointFile, format)), m_format(format) {}

void MemoFiles::SetReplaceable(const std::vector<CString>& names) {
    m_replaceable.clear();
    for (const CString& name : names)
        if (IsBareFileName(name)) m_replaceable.emplace(FoldedMemoName(name), name);
}

CString MemoFiles::Write(const CString& memo, int recordId, const HostTextServices& host) {
    if (memo.IsEmpty()) return CString();
    CreateDirectoryTree(m_folder);
    if (!DirectoryExists(m_folder)) return CString();

    if (m_format == MemoFormat::Dat) {
        CString name;
        name.Format("%d.TXT", recordId);
        std::FILE* f = platform::FOpen(m_folder + name, "wb");
        if (!f || !WriteAll(f, memo)) return CString();
        return name;
    }

    // Created exclusively, unless the file being replaced named it: a name that turns out to be taken moves on to
    // the next number.
    bool written = false;
    CString name = SearchMemoName(m_folder, m_pointFile, host, [&](const CString& path, const CString& candidate) {
        const auto old = m_replaceable.find(FoldedMemoName(candidate));
        if (old != m_replaceable.end()) {
            m_replaceable.erase(old);
            if (IsPlainFile(path)) {
                std::FILE* f = platform::FOpen(path, "wb");
                if (!f) return Claim::Failed;
                written = WriteAll(f, memo);
                return Claim::Taken;
            }
        }
        if (PathExists(path)) return Claim::Busy;
        errno = 0;
        std::FILE* f = platform::FOpen(path, "wbx");
        if (!f) return errno == EEXIST || errno == EISDIR ? Claim::Busy : Claim::Failed;
        written = WriteAll(f, memo);
        return Claim::Taken;
    });
    return written ? name : CString();
}

void MemoFiles::RemoveUntaken() {
    for (const auto& [folded, name] : m_replaceable) {
        const CString path = m_folder + name;
        if (IsPlainFile(path)) DeleteFileA(path);
    }
    m_replaceable.clear();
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
    CFile file;
    if (!file.Open(m_folder + memoFile, CFile::modeRead | CFile::shareDenyNone))
        return CString();
    const ULONGLONG length = file.GetLength();
    if (length == 0 || length > static_cast<ULONGLONG>(INT_MAX)) return CString();
    std::string text(static_cast<size_t>(length), '\0');
    const UINT got = file.Read(text.data(), static_cast<UINT>(length));
    file.Close();
    text.resize(got);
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
