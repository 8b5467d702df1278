// Case folding of names the way the registry and the file system compare them: single-byte ASCII
// letters only, stepping by whole CP932 characters (the trail byte 'a' of ヂ = 83 61 stays as it is).
#pragma once
#include <string>

#include "platform/cp932.h"

namespace platform::detail {

inline std::string FoldAsciiUpper(std::string name) {
    const char* begin = name.data();
    const char* end = begin + name.size();
    for (const char* p = begin; p < end;) {
        size_t len = cp932::CharLen(p, end);
        if (len == 1 && *p >= 'a' && *p <= 'z') name[static_cast<size_t>(p - begin)] = static_cast<char>(*p - 32);
        p += len;
    }
    return name;
}

}  // namespace platform::detail
