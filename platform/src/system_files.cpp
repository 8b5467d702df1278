// Files of the Windows side ("C:\Program Files\…") that exist nowhere on this machine's disk: the executables the
// stand-in programs install. Each entry keeps the short (8.3) name Windows gives it, so a path can be given in
// either form and GetLongPathNameA answers the long one.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ascii_fold.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/win_errors.h"

namespace {

struct Entry {
    std::string name;       // as installed
    std::string shortName;  // the 8.3 name; the name itself when it already is one
    bool directory = true;
    std::vector<std::unique_ptr<Entry>> children;
};

std::mutex g_mutex;
std::vector<std::unique_ptr<Entry>>& Drives() {  // name "C:", no short name of their own
    static std::vector<std::unique_ptr<Entry>> drives;
    return drives;
}

bool IsSep(char c) { return c == '\\' || c == '/'; }

using platform::detail::FoldAsciiUpper;

// "X:" and the components after it (separators of either kind, never a trail byte); false for a path that is
// not absolute on a drive.
bool SplitPath(const char* path, std::string* drive, std::vector<std::string>* parts, std::vector<char>* seps) {
    size_t n = std::strlen(path);
    if (n < 3 || !((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) || path[1] != ':' ||
        !IsSep(path[2]))
        return false;
    *drive = std::string(path, 2);
    const char* end = path + n;
    std::string part;
    for (const char* p = path + 2; p < end;) {
        size_t len = cp932::CharLen(p, end);
        if (len == 1 && IsSep(*p)) {
            if (p != path + 2) parts->push_back(part);
            part.clear();
            seps->push_back(*p);
        } else {
            part.append(p, len);
        }
        p += len;
    }
    parts->push_back(part);  // empty after a trailing separator
    return true;
}

bool IsShortNameChar(unsigned char c) {
    if (c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    return c && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

// At most eight bytes, then at most one dot and one to three more, of the characters a short name may hold.
bool IsShortName(const std::string& name) {
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3 || (dot != std::string::npos && ext.empty())) return false;
    std::string chars = base + ext;
    const char* end = chars.data() + chars.size();
    for (const char* p = chars.data(); p < end; p += cp932::CharLen(p, end))
        if (cp932::CharLen(p, end) == 1 && !IsShortNameChar(static_cast<unsigned char>(*p))) return false;
    return true;
}

// Up to `bytes` bytes of whole characters.
std::string Cut(const std::string& s, size_t bytes) {
    const char* begin = s.data();
    const char* end = begin + s.size();
    const char* p = begin;
    while (p < end) {
        size_t len = cp932::CharLen(p, end);
        if (static_cast<size_t>(p - begin) + len > bytes) break;
        p += len;
    }
    return std::string(begin, p);
}

// Windows' short name for a new entry of a folder: upper case, spaces and all dots but the last gone, characters a
// short name cannot hold as '_', six bytes of the name, "~" and the first free number, three bytes of the extension.
// (Windows turns to a hashed form after the fourth alike name; nothing here installs that many.)
std::string MakeShortName(const std::string& name, const std::vector<std::unique_ptr<Entry>>& siblings) {
    if (IsShortName(name)) return name;
    std::string clean;
    const char* end = name.data() + name.size();
    for (const char* p = name.data(); p < end;) {
        size_t len = cp932::CharLen(p, end);
        if (len == 2) clean.append(p, 2);
        else if (*p != ' ') clean += IsShortNameChar(static_cast<unsigned char>(*p)) || *p == '.' ? *p : '_';
        p += len;
    }
    clean = FoldAsciiUpper(clean);
    size_t lead = clean.find_first_not_of('.');
    clean = lead == std::string::npos ? std::string() : clean.substr(lead);
    size_t dot = clean.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : Cut(clean.substr(dot + 1), 3);
    std::string base = dot == std::string::npos ? clean : clean.substr(0, dot);
    base.erase(std::remove(base.begin(), base.end(), '.'), base.end());
    for (int k = 1;; ++k) {
        std::string tail = "~" + std::to_string(k);
        std::string candidate = Cut(base, std::min<size_t>(6, 8 - tail.size())) + tail + (ext.empty() ? "" : "." + ext);
        bool taken = false;
        for (const auto& s : siblings)
            taken = taken || FoldAsciiUpper(s->shortName) == candidate || FoldAsciiUpper(s->name) == candidate;
        if (!taken) return candidate;
    }
}

Entry* FindChild(const std::vector<std::unique_ptr<Entry>>& entries, const std::string& name) {
    std::string folded = FoldAsciiUpper(name);
    for (const auto& e : entries)
        if (FoldAsciiUpper(e->name) == folded || FoldAsciiUpper(e->shortName) == folded) return e.get();
    return nullptr;
}

// The long form of a path on a drive of the Windows side: ERROR_SUCCESS with *out set, kNotThere when the drive
// holds no file of that side (the path is this machine's to answer), or the error Windows gives. Separators, "."
// and ".." stay as given; a doubled separator counts as one and ".." at the root stays there.
constexpr DWORD kNotThere = ~DWORD{0};

DWORD LongForm(const char* path, std::string* out) {
    std::string drive;
    std::vector<std::string> parts;
    std::vector<char> seps;
    if (!SplitPath(path, &drive, &parts, &seps)) return kNotThere;
    std::lock_guard<std::mutex> lock(g_mutex);
    const Entry* root = FindChild(Drives(), drive);
    if (!root) return kNotThere;
    std::vector<const Entry*> trail{root};  // the folders walked into, for ".."
    std::string result = drive;
    for (size_t k = 0; k < parts.size(); ++k) {
        result += seps[k];
        const std::string& part = parts[k];
        const bool last = k + 1 == parts.size();
        if (part.empty()) {
            if (last && !trail.back()->directory) return ERROR_INVALID_NAME;  // a file named as a folder
            continue;
        }
        if (!trail.back()->directory) return ERROR_PATH_NOT_FOUND;  // through a file
        if (part == "." || part == "..") {
            if (part == ".." && trail.size() > 1) trail.pop_back();
            result += part;
            continue;
        }
        const Entry* next = FindChild(trail.back()->children, part);
        if (!next) return last ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
        trail.push_back(next);
        result += next->name;
    }
    *out = result;
    return ERROR_SUCCESS;
}

// The CP932 characters of a text: the limits of the ANSI forms count these, as Windows converts the text before
// it measures it.
size_t Characters(const char* text) {
    const char* end = text + std::strlen(text);
    size_t n = 0;
    for (const char* p = text; p < end; p += cp932::CharLen(p, end)) ++n;
    return n;
}

}  // namespace

namespace platform {

bool AddSystemFile(const char* path) {
    std::string drive;
    std::vector<std::string> parts;
    std::vector<char> seps;
    if (!path || !SplitPath(path, &drive, &parts, &seps) || parts.back().empty()) return false;
    for (const std::string& p : parts)
        if (p.empty() || p == "." || p == "..") return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    Entry* at = FindChild(Drives(), drive);
    if (!at) {
        Drives().push_back(std::make_unique<Entry>(Entry{FoldAsciiUpper(drive), FoldAsciiUpper(drive), true, {}}));
        at = Drives().back().get();
    }
    for (size_t k = 0; k < parts.size(); ++k) {
        const bool last = k + 1 == parts.size();
        Entry* next = FindChild(at->children, parts[k]);
        if (next) {
            if (next->directory == last) return false;  // a file where a folder is wanted, or the other way
        } else {
            auto e = std::make_unique<Entry>(Entry{parts[k], MakeShortName(parts[k], at->children), !last, {}});
            next = e.get();
            at->children.push_back(std::move(e));
        }
        at = next;
    }
    return true;
}

void ClearSystemFiles() {
    std::lock_guard<std::mutex> lock(g_mutex);
    Drives().clear();
}

}  // namespace platform

DWORD GetLongPathNameA(LPCSTR lpszShortPath, LPSTR lpszLongPath, DWORD cchBuffer) {
    if (!lpszShortPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (Characters(lpszShortPath) >= MAX_PATH) {  // the ANSI form takes no longer path (a Japanese one in more bytes)
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return 0;
    }
    std::string result;
    DWORD error = LongForm(lpszShortPath, &result);
    if (error == kNotThere) {
        // This machine's own disk keeps no short names: a file that exists is named in its long form already.
        if (GetFileAttributesA(lpszShortPath) == INVALID_FILE_ATTRIBUTES) return 0;
        result = lpszShortPath;
    } else if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return 0;
    }
    if (!lpszLongPath || result.size() + 1 > cchBuffer) return static_cast<DWORD>(result.size() + 1);
    std::memmove(lpszLongPath, result.c_str(), result.size() + 1);  // the two buffers may be one
    return static_cast<DWORD>(result.size());
}
