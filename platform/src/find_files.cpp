/*
 * Lists a folder for FindFirstFileA's pattern. The text is cut after its last single-byte
 * separator into a folder and a name pattern, the folder is read once with readdir, and every
 * matching name is kept, sorted, in a heap Search whose address is the handle. FindNextFileA hands
 * out the stored names in order and FindClose deletes the Search, so the handle must not be used
 * after FindClose. Attributes and size are read for each name only when Fill returns it.
 */
#include <dirent.h>
#include <cerrno>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ascii_fold.h"
#include "platform/files.h"

namespace {

// The CP932 characters of a name, ASCII letters folded to upper case.
std::vector<std::string> Characters(const std::string& text) {
    // Folding first makes the match ignore ASCII case, and each element is one whole character, so
    // a double-byte character is never split or matched by half.
    const std::string folded = platform::detail::FoldAsciiUpper(text);
    std::vector<std::string> out;
    const char* end = folded.data() + folded.size();
    for (const char* p = folded.data(); p < end;) {
        const size_t n = cp932::CharLen(p, end);
        out.emplace_back(p, n);
        p += n;
    }
    return out;
}

// Whether name matches pattern: '*' any run of characters, '?' one. Greedy, going back to the last '*' on a
// mismatch, which is linear in practice and never worse than their product.
bool Matches(const std::vector<std::string>& pattern, const std::vector<std::string>& name) {
    // For pattern A*C and name ABBC: A matches, the star is noted with resume 1, and both Bs
    // mismatch C and restart after the star with n at 2, then 3. Then C matches and p ends at 3,
    // the pattern's size, so the name matches.
    size_t p = 0, n = 0, star = std::string::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == "*") {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == "?" || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == "*") ++p;
    // Trailing stars match nothing, so A* matches A; an empty pattern matches only an empty name.
    return p == pattern.size();
}

struct Search {
    std::string folder;  // as the plug-in wrote it, ending in a separator, or ""
    // Matching names, sorted bytewise before the first is returned.
    std::vector<std::string> names;
    // Index of the next name to hand out.
    size_t next = 0;
};

// Zeroes the record, then takes the attributes for the folder as given plus the name, and takes
// the size only when stat finds a regular file, so a folder reports 0.
void Fill(const Search& s, const std::string& name, WIN32_FIND_DATAA* data) {
    std::memset(data, 0, sizeof *data);
    const std::string path = s.folder + name;
    data->dwFileAttributes = GetFileAttributesA(path.c_str());
    struct stat st {};
    if (::stat(platform::ResolveOsPath(path.c_str()).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        data->nFileSizeHigh = static_cast<DWORD>(static_cast<unsigned long long>(st.st_size) >> 32);
        data->nFileSizeLow = static_cast<DWORD>(st.st_size);
    }
    std::memcpy(data->cFileName, name.c_str(), name.size() + 1);
}

}  // namespace

HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
    if (!lpFileName || !*lpFileName || !lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string text = lpFileName;
    // The last single-byte separator (a trail byte 5C is none) ends the folder.
    size_t cut = 0;
    const char* end = text.data() + text.size();
    for (const char* p = text.data(); p < end;) {
        const size_t n = cp932::CharLen(p, end);
        if (n == 1 && (*p == '\\' || *p == '/')) cut = static_cast<size_t>(p - text.data()) + 1;
        p += n;
    }
    auto search = std::make_unique<Search>();
    search->folder = text.substr(0, cut);
    const std::vector<std::string> pattern = Characters(text.substr(cut));
    // An empty folder part lists the current directory.
    const std::string osFolder = search->folder.empty() ? "." : platform::ResolveOsPath(search->folder.c_str());
    DIR* dir = ::opendir(osFolder.c_str());
    if (!dir) {
        // No such folder is an answer; a folder that could not be listed is a failure, never an empty one.
        const int err = errno;
        if (err != ENOENT && err != ENOTDIR) platform::NoteFileError(search->folder.empty() ? "." : search->folder.c_str(), err);
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // errno is cleared before each readdir. A null result with errno still 0 then means the end of
    // the listing, and anything else means a read error; the work done between calls may set errno
    // too.
    errno = 0;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        errno = 0;
        // Names of MAX_PATH bytes or more are skipped, so every stored name fits cFileName with
        // its NUL.
        if (name == "." || name == ".." || name.size() >= MAX_PATH) continue;
        if (Matches(pattern, Characters(name))) search->names.push_back(name);
        errno = 0;
    }
    const int err = errno;
    ::closedir(dir);
    if (err != 0) {
        platform::NoteFileError(search->folder.empty() ? "." : search->folder.c_str(), err);
        SetLastError(platform::ErrorFromErrno(err));
        return INVALID_HANDLE_VALUE;
    }
    if (search->names.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::sort(search->names.begin(), search->names.end());
    Fill(*search, search->names[search->next++], lpFindFileData);
    // Ownership passes to the caller: the raw Search pointer is the handle until FindClose deletes
    // it.
    return search.release();
}

BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
    if (!hFindFile || hFindFile == INVALID_HANDLE_VALUE || !lpFindFileData) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Search* search = static_cast<Search*>(hFindFile);
    // Once every name has been returned, each further call fails with ERROR_NO_MORE_FILES.
    if (search->next >= search->names.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    Fill(*search, search->names[search->next++], lpFindFileData);
    return TRUE;
}

BOOL FindClose(HANDLE hFindFile) {
    if (!hFindFile || hFindFile == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete static_cast<Search*>(hFindFile);
    return TRUE;
}
