/*
 * Follows symbolic links to the file they end at, resolving relative targets against each link's
 * folder; LinkTarget wraps the result in a CString.
 */
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/files.h"

namespace platform {

bool FollowLinks(const std::string& osPath, std::string* final) {
    std::string path = osPath;
    // At most 40 hops are taken before the walk fails with ELOOP.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        // Any lstat error other than ENOENT fails, with errno left as lstat set it.
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) return false;
            *final = path;  // a link's missing target, or no file yet
            return true;
        }
        const size_t slash = path.rfind('/');
        const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        struct statfs fs {};
        // Links inside a procfs folder, such as the entries of /proc/self/fd, are returned as they
        // are rather than read.
        if (!S_ISLNK(st.st_mode) || (::statfs(dir.c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC)) {
            *final = path;
            return true;
        }
        std::string to(4096, '\0');
        const ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
        // A target that fills the 4096-byte buffer may have been cut short, so it fails with
        // ENAMETOOLONG.
        if (n <= 0 || static_cast<size_t>(n) >= to.size()) {
            if (n >= 0) errno = ENAMETOOLONG;
            return false;
        }
        to.resize(static_cast<size_t>(n));
        // A relative target counts from the link's own folder.
        path = to.front() == '/' || slash == std::string::npos ? to : path.substr(0, slash + 1) + to;
    }
    errno = ELOOP;
    return false;
}

CString LinkTarget(const char* path) {
    const std::string os = ResolveOsPath(path ? path : "");
    std::string final;
    // The given path comes back unchanged whenever resolution fails or leads nowhere new;
    // otherwise the final OS path is returned.
    if (os.empty() || !FollowLinks(os, &final) || final == os) return CString(path ? path : "");
    return CString(final.c_str());
}

}  // namespace platform
