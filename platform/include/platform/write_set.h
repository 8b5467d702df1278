// All or nothing for every file a writer touches, so that a failed or interrupted export leaves each file and
// folder as it was, and a successful one leaves all of them new.
//
// While a write set is open, every file the process opens for writing through CFile or platform::FOpen is
// written to a hidden temporary beside it, ".pinlore-XXXXXXXX.tmp" (X a letter or digit); later opens, reads
// and attribute look-ups of the same path see the temporary. CreateDirectoryA notes the folders it makes.
// Commit flushes each temporary to disk, gives it the old file's owner, group and permission bits (or the
// usual bits for a new file) and renames it over its file; Abort, or the set's end without Commit, removes the
// temporaries and the new folders. A power cut or SIGKILL therefore leaves each file old or new, never partly
// written, with at most the hidden temporaries beside it.
//
// Links are followed (the link stays, its target is replaced). What is no regular file (a device, a pipe) is
// written in place; a path the kernel makes for one of the process's own open files (/dev/stdout,
// /proc/self/fd/N) writes through that open file, at its current position. A file that the user may not write
// (no write permission, or no write bit at all, as a read-only file on Windows) is refused with EACCES. A file in
// a folder where nothing can be created is written in place, its old content first copied to a temporary
// folder ($TMPDIR or /tmp, "pinlore-XXXXXXXX.tmp") and written back on Abort.
#pragma once
#ifndef _WIN32
#include <string>

namespace platform {

class WriteSet {
public:
    // Opens the process's write set; one at a time (a second, while one is open, stages nothing of its own).
    WriteSet();
    // Aborts what was not committed.
    ~WriteSet();
    WriteSet(const WriteSet&) = delete;
    WriteSet& operator=(const WriteSet&) = delete;

    // Opens path (an OS path, taken as written) through the set, with open(2) flags; a descriptor or -1 and
    // errno. For a writer outside CFile (the host's own files).
    static int Open(const std::string& path, int flags);

    // Puts every staged file in place. false and *error (one line naming the file) when one could not be; the
    // files not yet in place stay as they were.
    bool Commit(std::string* error);
    // Every file and folder of the set back as it was.
    void Abort();

private:
    bool owner_ = false;
};

// For an interruption (a signal caught on another thread): aborts the open write set and keeps it locked, so that
// nothing is staged or committed after it; the caller then ends the process. A commit already renaming finishes first.
void AbandonWriteSets();

// Whether the process may write the existing file path names (links followed): 0, or EACCES when its permission
// bits allow the process no writing or give no write bit at all, or the errno of looking it up. A path that
// names nothing yet answers 0.
int CheckMayWrite(const std::string& path);

namespace detail {
// The files layer's hooks: a descriptor for path opened for writing (staged when a set is open; -2 when no set
// is open, so the caller opens it itself), and the path a read or look-up should use.
int OpenStaged(const std::string& osPath, int flags);
std::string StagedPath(const std::string& osPath);
// A folder CreateDirectoryA made, removed again if the set is aborted.
void NoteNewFolder(const std::string& osPath);
}  // namespace detail

}  // namespace platform
#endif
