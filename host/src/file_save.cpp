#include "host/file_save.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <system_error>
#include <utility>

#include "platform/files.h"
#include "platform/folder_lock.h"
#include "platform/write_set.h"

namespace pinlore::host {
namespace {

bool Fail(std::string* error, const std::string& path, const char* what, int err) {
    if (err == ENOMEM) throw std::bad_alloc();  // out of memory, said as such by the command, never as a file's fault
    if (error) *error = path + ": " + what + " (" + std::generic_category().message(err) + ")";
    return false;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Closes fd after writing it; false with *err the first failure's errno when the writing (ok false) or the close
// failed, for a close can report what the writes did not.
bool Close(int fd, bool ok, int* err) {
    *err = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        *err = errno;
        return false;
    }
    return ok;
}

}  // namespace

std::string CannotRead(const std::string& path) {
    std::string error;
    const int fd = platform::OpenForReading(path);
    if (fd < 0) Fail(&error, path, "cannot open", errno);
    else ::close(fd);
    return error;
}

bool LoadFile(const std::string& path, std::string& bytes, std::string* error) {
    const platform::FolderReadLock folder(path);
    if (!folder.Refusal().empty()) {
        if (error) *error = folder.Refusal();
        return false;
    }
    bool opened = false;
    const int err = platform::ReadWholeFile(path, bytes, &opened);
    if (err == ENODEV && !opened) {
        if (error) *error = "cannot read " + path + ": it is a device, not a file or a pipe";
        return false;
    }
    if (err != 0) {
        if (!opened && err == ENOENT && folder.Undone()) {
            if (error) *error = path + ": cannot open (" + platform::kUndoneFirstSave + ")";
            return false;
        }
        return Fail(error, path, opened ? "read failed" : "cannot open", err);
    }
    return true;
}

std::string CannotWrite(const std::string& path) {
    std::string error;
    if (const int err = platform::CheckMayWrite(path)) Fail(&error, path, "cannot write", err);
    return error;
}

bool WritesSideFiles(const std::string& guid) {
    // Aspen (V04) and Hazel (DAT).
    static const char* const kGuids[] = {"0D784444-25F0-417C-9860-ADCBC1D8580C", "D84D901E-9994-4229-AE46-8F13A6B0A2A6"};
    for (const char* known : kGuids)
        if (::strcasecmp(guid.c_str(), known) == 0) return true;
    return false;
}

bool CanHoldSideFiles(const std::string& path) {
    std::string final;
    struct stat st {};
    if (!platform::FollowLinks(path, &final) || ::lstat(final.c_str(), &st) != 0) return true;
    // Not a device, a pipe, a socket, or a link the kernel makes for an open file (standard output).
    return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode);
}

bool SaveFile(const std::string& path, std::string_view bytes, std::string* error) {
    if (std::string why = CannotWrite(path); !why.empty()) {
        if (error) *error = why;
        return false;
    }
    platform::WriteSet set(path);
    if (std::string refusal = set.Refusal(); !refusal.empty()) {
        if (error) *error = std::move(refusal);
        return false;
    }
    const int fd = platform::WriteSet::Open(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0) return Fail(error, path, "cannot open", errno);
    int err = 0;
    if (!Close(fd, WriteAll(fd, bytes), &err)) return Fail(error, path, "write failed", err);
    return set.Commit(error);
}

}  // namespace pinlore::host
