// Saving over a file a person has, so that a failure leaves it as it was and what the path is stays what it is:
// a symbolic link stays a link, a device or a pipe is never replaced, and no other file beside it is touched.
#pragma once
#include <sys/types.h>

#include <string>
#include <string_view>

namespace pinlore::host {

// Writes bytes to path. A regular file, or a new one, is written to a uniquely named temporary file beside it,
// flushed to disk, given the old file's permission bits and renamed over it; through a symbolic link the link's
// target is replaced. What is no regular file (a device, a pipe, /dev/stdout) is written in place. false and
// *error (one line naming path) on failure, with the old file untouched.
bool SaveFile(const std::string& path, std::string_view bytes, std::string* error);

// For a writer that must write the path itself (a plug-in, which names its memo folders after it): an existing
// regular file there (through a link, its target) is moved aside under a unique name. Keep() removes it and gives
// the new file its permission bits; without Keep() the old file is put back over what was written.
class OldFileAside {
public:
    explicit OldFileAside(const std::string& path);
    ~OldFileAside();
    OldFileAside(const OldFileAside&) = delete;
    OldFileAside& operator=(const OldFileAside&) = delete;

    void Keep();

private:
    std::string target_;  // the file that was moved, empty when none
    std::string aside_;
    mode_t mode_ = 0;
};

}  // namespace pinlore::host
