#include "platform/environment.h"

#include <cstring>
#include <string>

#include "ascii_fold.h"
#include "platform/cp932.h"
#include "platform/win_errors.h"

extern char** environ;

namespace {

using platform::detail::FoldAsciiUpper;

// What every Windows installation defines, for a machine whose own environment does not.
struct SystemVariable {
    const char* name;
    const char* value;
};
constexpr SystemVariable kSystem[] = {
    {"ProgramFiles", "C:\\Program Files"},
    {"ProgramFiles(x86)", "C:\\Program Files (x86)"},
    {"CommonProgramFiles", "C:\\Program Files\\Common Files"},
    {"SystemDrive", "C:"},
    {"SystemRoot", "C:\\Windows"},
    {"windir", "C:\\Windows"},
};

bool Lookup(const std::string& name, std::string* value) {
    std::string folded = FoldAsciiUpper(name);
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq && eq != *e && FoldAsciiUpper(std::string(*e, static_cast<size_t>(eq - *e))) == folded) {
            *value = eq + 1;
            return true;
        }
    }
    for (const SystemVariable& v : kSystem) {
        if (FoldAsciiUpper(v.name) == folded) {
            *value = v.value;
            return true;
        }
    }
    return false;
}

}  // namespace

DWORD ExpandEnvironmentStringsA(LPCSTR lpSrc, LPSTR lpDst, DWORD nSize) {
    if (!lpSrc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string out;
    const char* end = lpSrc + std::strlen(lpSrc);
    for (const char* p = lpSrc; p < end;) {
        size_t len = cp932::CharLen(p, end);
        if (len != 1 || *p != '%') {
            out.append(p, len);
            p += len;
            continue;
        }
        const char* close = std::strchr(p + 1, '%');  // '%' is never the trail byte of a character
        std::string value;
        if (!close) {
            out.append(p, end);
            break;
        }
        if (close > p + 1 && Lookup(std::string(p + 1, close), &value)) {
            out += value;
            p = close + 1;
        } else {
            // Not a variable: its text stays, and the closing '%' may open the next one.
            out.append(p, close);
            p = close;
        }
    }
    // The ANSI form needs one byte more than it answers, as Windows' does.
    if (lpDst && out.size() + 2 <= nSize) std::memcpy(lpDst, out.c_str(), out.size() + 1);
    return static_cast<DWORD>(out.size() + 1);
}
