// Which file a path names, by the file system's identity (device and inode) rather than by its name, and the
// look-ups that side files need: whether a name is there at all, a read that never waits on what is no file, and a
// folder made under exactly the name given. Paths here are OS paths, taken as written (no other case is tried).
#pragma once
#ifndef _WIN32
#include <string>

namespace platform {

struct FileIdentity {
    enum Kind { Missing, Regular, Directory, Other };
    Kind kind = Missing;
    unsigned long long device = 0;
    unsigned long long inode = 0;
    bool link = false;  // the name itself is a symbolic link
    // The same file: through a symbolic link or a hard link, or under a name in another case where the file
    // system ignores case.
    bool Same(const FileIdentity& other) const {
        return kind != Missing && other.kind != Missing && device == other.device && inode == other.inode;
    }
};

// What path names with its links followed: 0 with *id (kind Missing for a name that is not there, a link whose target
// is not there, or a path through a missing folder or a file), or the errno of a look-up that failed otherwise.
int IdentifyFile(const std::string& osPath, FileIdentity* id);

// Whether a name is there at all, a link too whatever it names: 0 with *there, or the errno of a failed look-up.
int NameIsThere(const std::string& osPath, bool* there);

// The regular file at path into bytes, as far as maxBytes reaches, opened without blocking and checked before it is
// read, so that a pipe or a device is refused at once instead of waited for: 0; ENOENT when it is not there (ENOTDIR:
// a file stands where a folder of its path should be); EISDIR for a folder, EINVAL for anything else that is no
// regular file; else the errno of the failed open, look-up or read.
int ReadRegularFile(const std::string& osPath, size_t maxBytes, std::string& bytes);

// Makes one folder under exactly the name given, noted in the open write set (removed again if it is aborted): 0 or
// the errno.
int MakeFolderExactly(const std::string& osPath);

}  // namespace platform
#endif
