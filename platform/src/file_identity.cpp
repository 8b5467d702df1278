/*
 * Answers questions about a path with POSIX calls, each returning 0 or an errno value: its
 * identity, whether the name exists, its bytes up to a limit, and making a folder through the
 * write set or plain mkdir. In the look-ups, a name that is not there (ENOENT or ENOTDIR) is an
 * answer of 0, not a failure.
 */
#include "platform/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/write_set.h"

namespace platform {

int IdentifyFile(const std::string& osPath, FileIdentity* id) {
    *id = FileIdentity();
    struct stat st {};
    if (::lstat(osPath.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
    id->link = S_ISLNK(st.st_mode);
    // A dangling link returns 0 with link set and every other field left at the default identity.
    if (id->link && ::stat(osPath.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
    id->kind = S_ISREG(st.st_mode)   ? FileIdentity::Regular
               : S_ISDIR(st.st_mode) ? FileIdentity::Directory
                                     : FileIdentity::Other;
    id->device = st.st_dev;
    id->inode = st.st_ino;
    return 0;
}

int NameIsThere(const std::string& osPath, bool* there) {
    struct stat st {};
    *there = ::lstat(osPath.c_str(), &st) == 0;
    if (*there || errno == ENOENT || errno == ENOTDIR) return 0;
    return errno;
}

int ReadRegularFile(const std::string& osPath, size_t maxBytes, std::string& bytes) {
    bytes.clear();
    int fd;
    do {
        // O_NONBLOCK keeps an open of a FIFO from waiting for a writer; the fstat below then
        // refuses it as not regular (EINVAL).
        fd = ::open(osPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    struct stat st {};
    int err = 0;
    if (::fstat(fd, &st) != 0) err = errno;
    else if (S_ISDIR(st.st_mode)) err = EISDIR;
    else if (!S_ISREG(st.st_mode)) err = EINVAL;
    if (err == 0) {
        const unsigned long long size = static_cast<unsigned long long>(st.st_size);
        bytes.resize(size < maxBytes ? static_cast<size_t>(size) : maxBytes);
        size_t got = 0;
        // A file that grew since fstat is read as far as it then was; one that shrank ends early.
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                err = errno;
                break;
            }
            if (n == 0) break;
            got += static_cast<size_t>(n);
        }
        // On a read error the caller gets no partial bytes.
        bytes.resize(err == 0 ? got : 0);
    }
    ::close(fd);
    return err;
}

int MakeFolderExactly(const std::string& osPath) {
    const int made = detail::MakeFolder(osPath);
    // When MakeFolder answers -2, plain mkdir does the work, and any mkdir failure, EEXIST
    // included, is returned.
    if (made == -2 && ::mkdir(osPath.c_str(), 0777) != 0) return errno;
    return made == -1 ? errno : 0;
}

}  // namespace platform
