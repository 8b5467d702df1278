/*
 * Implements shell path functions over CP932 paths, where separators, colons, dots and spaces are
 * recognised only as single-byte characters, never as a trail byte. Special folders live in a
 * mutex-guarded map filled by SetSpecialFolderPath. SHGetFolderPathA copies from that map, and
 * SHGetSpecialFolderLocation wraps a path in a one-item list block that SHGetPathFromIDListA reads
 * and ILFree releases.
 */
#include "platform/paths.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/cp932.h"

namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Bytes of the root ("X:\", "X:", "\\", "\" or none) that no path function removes.
size_t RootLen(const char* s, size_t n) {
    // C:\a gives 3, C:a gives 2, \\server gives 2, \a gives 1 and a relative path gives 0.
    if (n >= 2 && IsAsciiLetter(s[0]) && s[1] == ':') return (n >= 3 && IsSep(s[2])) ? 3 : 2;
    if (n >= 1 && IsSep(s[0])) return (n >= 2 && IsSep(s[1])) ? 2 : 1;
    return 0;
}

// Calls f(offset, byte) for every single-byte character; double-byte characters are stepped over whole.
template <class F>
void ForEachSingleByte(const char* s, size_t n, F f) {
    const char* end = s + n;
    for (const char* p = s; p < end;) {
        size_t len = cp932::CharLen(p, end);
        if (len == 1) f(static_cast<size_t>(p - s), *p);
        p += len;
    }
}

// Offset of the last character's first byte (n when empty).
size_t LastCharStart(const char* s, size_t n) {
    size_t last = n;
    const char* end = s + n;
    // Steps over whole characters, so the last start is never a trail byte.
    for (const char* p = s; p < end; p += cp932::CharLen(p, end)) last = static_cast<size_t>(p - s);
    return last;
}

bool EndsWithSep(const char* s, size_t n) {
    size_t last = LastCharStart(s, n);
    return last < n && last + 1 == n && IsSep(s[last]);
}

std::mutex g_folderMutex;
std::map<int, std::string>& Folders() {
    static std::map<int, std::string> folders;
    return folders;
}

bool LookUpFolder(int csidl, std::string& out) {
    std::lock_guard<std::mutex> lock(g_folderMutex);
    auto it = Folders().find(csidl);
    // A path of MAX_PATH bytes or more is treated as unset, so a copy of it with its NUL always
    // fits a MAX_PATH buffer.
    if (it == Folders().end() || it->second.size() >= MAX_PATH) return false;
    out = it->second;
    return true;
}

}  // namespace

LPSTR PathFindFileNameA(LPCSTR pszPath) {
    if (!pszPath) return nullptr;
    size_t n = std::strlen(pszPath);
    size_t name = 0;
    ForEachSingleByte(pszPath, n, [&](size_t i, char c) {
        // The colon of a drive also ends the folder, so C:x gives x.
        bool sep = IsSep(c) || (c == ':' && i == 1 && IsAsciiLetter(pszPath[0]));
        // A trailing separator belongs to the last name ("a\dir\" gives "dir\").
        if (sep && i + 1 < n && !IsSep(pszPath[i + 1])) name = i + 1;
    });
    return const_cast<LPSTR>(pszPath + name);
}

LPSTR PathFindExtensionA(LPCSTR pszPath) {
    if (!pszPath) return nullptr;
    size_t n = std::strlen(pszPath);
    size_t dot = n;
    // An extension holds no space: "a.b c" has none.
    ForEachSingleByte(pszPath, n, [&](size_t i, char c) {
        // A separator or a space drops any dot seen so far: a.b.c gives .c, and dir.x\name gives
        // the terminator.
        if (IsSep(c) || c == ' ') dot = n;
        else if (c == '.') dot = i;
    });
    return const_cast<LPSTR>(pszPath + dot);
}

void PathRemoveExtensionA(LPSTR pszPath) {
    if (pszPath) *PathFindExtensionA(pszPath) = '\0';
}

BOOL PathRemoveFileSpecA(LPSTR pszPath) {
    if (!pszPath) return FALSE;
    size_t n = std::strlen(pszPath);
    size_t root = RootLen(pszPath, n);
    size_t cut = root;
    ForEachSingleByte(pszPath + root, n - root, [&](size_t i, char c) {
        if (IsSep(c)) cut = root + i;
    });
    if (cut >= n) return FALSE;
    pszPath[cut] = '\0';
    return TRUE;
}

LPSTR PathAddBackslashA(LPSTR pszPath) {
    if (!pszPath) return nullptr;
    size_t n = std::strlen(pszPath);
    // An empty path stays empty; the result points at the terminator.
    if (n == 0 || EndsWithSep(pszPath, n)) return pszPath + n;
    // Returns nullptr when the separator and the NUL would not fit within MAX_PATH.
    if (n + 1 >= MAX_PATH) return nullptr;
    pszPath[n] = '\\';
    pszPath[n + 1] = '\0';
    return pszPath + n + 1;
}

LPSTR PathRemoveBackslashA(LPSTR pszPath) {
    if (!pszPath) return nullptr;
    size_t n = std::strlen(pszPath);
    if (n == 0) return pszPath;
    // A separator that is the root, as in C:\, is kept; otherwise the result points at the last
    // character.
    if (EndsWithSep(pszPath, n) && n > RootLen(pszPath, n)) {
        pszPath[n - 1] = '\0';
        return pszPath + n - 1;
    }
    return pszPath + LastCharStart(pszPath, n);
}

HRESULT SHGetSpecialFolderLocation(HWND, int nFolder, LPITEMIDLIST* ppidl) {
    if (!ppidl) return E_INVALIDARG;
    *ppidl = nullptr;
    std::string path;
    if (!LookUpFolder(nFolder, path)) return E_FAIL;
    // One item (size word, path, NUL) and the terminating zero size word.
    size_t itemSize = sizeof(USHORT) + path.size() + 1;
    // calloc zeroes the block, which supplies the terminating size word.
    auto* block = static_cast<BYTE*>(std::calloc(1, itemSize + sizeof(USHORT)));
    if (!block) return E_FAIL;
    USHORT cb = static_cast<USHORT>(itemSize);
    std::memcpy(block, &cb, sizeof cb);
    std::memcpy(block + sizeof(USHORT), path.c_str(), path.size() + 1);
    *ppidl = reinterpret_cast<LPITEMIDLIST>(block);
    return S_OK;
}

BOOL SHGetPathFromIDListA(LPCITEMIDLIST pidl, LPSTR pszPath) {
    if (!pszPath) return FALSE;
    pszPath[0] = '\0';
    if (!pidl) return FALSE;
    const BYTE* block = reinterpret_cast<const BYTE*>(pidl);
    USHORT cb;
    std::memcpy(&cb, block, sizeof cb);
    // Only the first item is read. Its size must leave room for at least one byte of path and at
    // most MAX_PATH, and the path must end within the item.
    if (cb <= sizeof(USHORT) + 1 || cb - sizeof(USHORT) > MAX_PATH) return FALSE;
    const char* text = reinterpret_cast<const char*>(block + sizeof(USHORT));
    size_t len = strnlen(text, cb - sizeof(USHORT));
    if (len == 0 || len >= cb - sizeof(USHORT)) return FALSE;
    std::memcpy(pszPath, text, len + 1);
    return TRUE;
}

void ILFree(LPITEMIDLIST pidl) { std::free(pidl); }

HRESULT SHGetFolderPathA(HWND, int csidl, HANDLE, DWORD, LPSTR pszPath) {
    if (!pszPath) return E_INVALIDARG;
    pszPath[0] = '\0';
    std::string path;
    if (!LookUpFolder(csidl, path)) return E_FAIL;
    std::memcpy(pszPath, path.c_str(), path.size() + 1);
    return S_OK;
}

namespace platform {

std::string ToOsPath(const char* path) {
    if (!path) return std::string();
    std::string os(path);
    // Only single-byte backslashes are turned into slashes; a trail byte equal to 5C is left as it
    // is.
    ForEachSingleByte(os.data(), os.size(), [&](size_t i, char c) {
        if (c == '\\') os[i] = '/';
    });
    return os;
}

void SetSpecialFolderPath(int csidl, const char* path) {
    std::lock_guard<std::mutex> lock(g_folderMutex);
    // A null or empty path removes the folder.
    if (path && *path) Folders()[csidl] = path;
    else Folders().erase(csidl);
}

}  // namespace platform

namespace platform {

CString AppDataFolder() {
    CString strPath;
    LPITEMIDLIST pidl = nullptr;
    if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_APPDATA, &pidl)) && pidl != nullptr) {
        char szPath[MAX_PATH] = {};
        if (SHGetPathFromIDListA(pidl, szPath)) strPath = szPath;
        ILFree(pidl);
    }
    // Empty when no application data folder is set.
    return strPath;
}

}  // namespace platform
