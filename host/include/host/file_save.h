// Saving over a file a person has, so that a failure leaves it as it was and what the path is stays what it is:
// a symbolic link stays a link, a device or a pipe is never replaced, and no other file beside it is touched.
#pragma once
#include <string>
#include <string_view>

namespace pinlore::host {

// Writes bytes to path through a write set of the platform (see platform/write_set.h): a regular file, or a new
// one, is replaced whole or not at all, with its owner, group and permission bits; through a symbolic link the
// link's target is replaced; what is no regular file (a device, a pipe, /dev/stdout) is written in place. A file
// the user may not write is refused. false and *error (one line naming path) on failure, the old file untouched.
bool SaveFile(const std::string& path, std::string_view bytes, std::string* error);

// "" when the process may write the file at path (or there is none yet), else the one-line reason naming it.
std::string CannotWrite(const std::string& path);

// The whole file at path in bytes. false and *error (one line naming path and the system's reason) when it cannot
// be opened, is a folder or a device (never read: /dev/zero has no end), or a read fails part-way: what was read
// before a failure is no file. A pipe is read to its end.
bool LoadFile(const std::string& path, std::string& bytes, std::string* error);

// "" when the file at path can be opened for reading, else the one-line reason naming it.
std::string CannotRead(const std::string& path);

// Whether a plug-in's export writes files beside the one it is given (the memo files of V04 and DAT files). The
// plug-in interface cannot tell; the host knows them by their GUID text.
bool WritesSideFiles(const std::string& guid);

// Whether files can be written beside path: false when it names (links followed) standard output, a device or a
// pipe, which has no folder of its own for them. A path that cannot be followed, or a folder, answers true: the
// export itself fails there with its own reason.
bool CanHoldSideFiles(const std::string& path);

}  // namespace pinlore::host
