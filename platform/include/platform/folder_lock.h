// A reader's side of the write set's folder lock: while it is held, a save into that folder is either not begun or
// committed, so a file and its side files are read as one version.
#pragma once
#ifndef _WIN32
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Why a file a read was to open is not there: the interrupted save that first made it was undone before the read.
inline constexpr const char* kUndoneFirstSave = "an interrupted save that made it was undone: it is no more";

class FolderReadLock {
public:
    // Holds the folder of path (links followed, as the write set follows them) locked shared, having first undone a
    // save interrupted there. A path that is no regular file (a pipe, standard input), or whose folder cannot be
    // opened, is read without a lock.
    explicit FolderReadLock(const std::string& path);
    ~FolderReadLock();
    FolderReadLock(const FolderReadLock&) = delete;
    FolderReadLock& operator=(const FolderReadLock&) = delete;

    // Empty, or the one line refusing the read: an interrupted save in that folder could not be undone.
    const std::string& Refusal() const { return refusal_; }
    // Whether a save interrupted there was undone first (which may have removed the file, made by that save).
    bool Undone() const { return undone_; }

private:
    int fd_ = -1;
    bool undone_ = false;
    std::string refusal_;
};

// Told once, from a thread of its own, when a wait for a folder's lock (a reader's or a write set's) has gone on for
// about a second: the folder's path and the processes holding it, as far as the system tells them (maybe none).
// The wait goes on; the platform says nothing by itself, so that the command line says why it stands still.
using FolderWaitReport = std::function<void(const std::string& folder, const std::vector<long>& holders)>;
// Replaces the process's folder-wait report; an empty one (the default) says nothing.
void SetFolderWaitReport(FolderWaitReport report);

}  // namespace platform
#endif
