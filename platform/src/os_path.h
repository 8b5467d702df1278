// The folder and the last name of a POSIX path, as the save code splits it.
#pragma once
#include <string>

namespace platform::detail {

// The folder of path: "." for a bare name, "/" for a name in the root.
inline std::string DirOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The last name of path, after its last '/'.
inline std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace platform::detail
