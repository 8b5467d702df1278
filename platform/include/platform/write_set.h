// All or nothing for every file a writer touches, so that a failed or interrupted export leaves each file and
// folder as it was, and a successful one leaves all of them new.
//
// While a write set is open, every file the process opens for writing through CFile or platform::FOpen is
// written to a hidden temporary beside it, ".pinlore-XXXXXXXX.tmp" (X a letter or digit, the first four the save's
// own id); later opens, reads
// and attribute look-ups of the same path see the temporary. DeleteFileA only notes the file, which look-ups then
// see missing; CreateDirectoryA notes the folders it makes. The temporary of an old file gets the old file's owner
// and group, its extended attributes and ACL when it is made, its permission bits at the commit (a new file gets
// the usual bits); until then it is the writer's alone. Where the old file's owner, group or attributes cannot be
// given (a plain user over another's file), the file is written in place, as in a folder where nothing can be
// made: its old content first copied to a temporary folder ($TMPDIR or /tmp, "pinlore-XXXXXXXX.tmp"), the writer
// given a second copy there, and the new content written over the file only at the commit (and the old back on a
// failure after that).
//
// Any failure of the platform's file operations while the set is open fails the commit, with any error, even where
// the writer went on without that file: creating, opening, looking up (GetFileAttributesA, FindFirstFileA, the
// search for a name's other spelling), reading, writing, seeking, flushing, closing or removing any file or folder,
// and keeping the old content of a file written in place. The failure is also the process's file-failure record
// (path and errno, FirstFileFailure), which the host's message gives. Only answers stay soft:
//   - a look-up, or an open that creates nothing, finding no such name (ENOENT) or a path through a file (ENOTDIR);
//   - an exclusive creation finding the name taken (EEXIST), which a search for a free name relies on;
//   - CreateDirectoryA finding a folder already there (not a file or a dangling link of that name);
//   - DeleteFileA finding nothing to remove;
//   - a name's other spelling not looked for in a folder that may be searched but not listed (EACCES).
// Writing in place is only for a file whose temporary may not be made or given its owner and attributes (EACCES,
// EPERM, EROFS, ENOTSUP); where its old content cannot be kept in the temporary folder ($TMPDIR missing, full, not
// ours), nothing is written and the failure names that folder.
//
// Commit flushes each file it writes (not the whole file system), keeps the old version of every file it replaces
// or removes under a hidden name beside it (".pinlore-XXXXXXXX.old", a hard link), puts the side files in place,
// then the main file (the first one opened), then does the removals, flushes the folders and only then drops the
// old versions. Any failure on the way, or Abort, puts every file and folder back as it was.
// A set opened on a target keeps a record in the target's folder, ".pinlore-journal-<id>" (see save_journal.h): every
// temporary, kept old
// version, in-place backup and new folder as it is made, and, flushed before the first file is put in place, which
// old version belongs to which file; marked and flushed again once every file is in place (the commit point). The
// next set or reader of that folder (FolderReadLock) finds the record of a save cut short (SIGKILL, a power cut) and
// puts every file back to its old version, or, past the commit point, leaves the new ones; either way every leftover
// of that save goes. Only a record of the user's own save is acted on, only on the save's own names below that
// folder, and only on a file still exactly as the save left it: a change the user made after the crash stays, and
// the outcome is decided for the save as a whole (every file old, or every file new, or none touched and one line). In a folder where nothing can be made no record is kept: a file written in place there is
// partly written when interrupted before the commit ends, its old content in the temporary folder.
//
// Links are followed (the link stays, its target is replaced), one name at a time, each link read from the very link
// looked at; as the kernel's protected_symlinks rule has it, a link in a sticky folder anyone may write is followed
// only when it is the process's or the folder owner's, else the save is refused (Refusal) with the reason. Each
// folder the set writes in is found once and kept open: every step (creating, renaming, linking, removing, making a
// folder) goes through its descriptor, so that no name renamed or swapped for a link meanwhile moves it elsewhere. A
// file in a folder that lies outside the locked one (a memo folder reached through a link out of it), for which the
// record and the lock cannot answer, refuses the save too. What is no regular file (a device, a pipe) is
// written in place; a path the kernel makes for one of the process's own open files (/dev/stdout,
// /proc/self/fd/N) writes through that open file, at its current position. A file that the user may not write
// (no write permission, or no write bit at all, as a read-only file on Windows) is refused with EACCES.
#pragma once
#ifndef _WIN32
#include <string>

namespace platform {

class WriteSet {
public:
    // Opens the process's write set; one at a time (a second, while one is open, stages nothing of its own).
    WriteSet();
    // The same, and for the set's whole life holds an exclusive lock on the folder of target (links followed), so
    // that two saves into one folder, in this or another process, run one after the other: the second looks for
    // free names only once the first has committed.
    explicit WriteSet(const std::string& target);
    // Empty, or the one line refusing the save: an earlier save into that folder was cut short and cannot be undone
    // (the commit then fails with it too).
    std::string Refusal() const;
    // Aborts what was not committed.
    ~WriteSet();
    WriteSet(const WriteSet&) = delete;
    WriteSet& operator=(const WriteSet&) = delete;

    // Opens path (an OS path, taken as written) through the set, with open(2) flags; a descriptor or -1 and
    // errno. For a writer outside CFile (the host's own files).
    static int Open(const std::string& path, int flags);

    // Puts every staged file in place. false and *error (one line naming the file) when one could not be, or when
    // writing a file or folder of the set failed for lack of room or an I/O error; every file as it was.
    bool Commit(std::string* error);
    // Every file and folder of the set back as it was.
    void Abort();

private:
    bool owner_ = false;
};

// For an interruption (a signal caught on another thread): aborts the open write set and keeps it locked, so that
// nothing is staged or committed after it; the caller then ends the process. A commit putting files in place stops
// at its next step and puts every file back (its thread then waits for the end); one past its commit point (the
// record marked committed) finishes first.
void AbandonWriteSets();

// Whether the process may write the existing file path names (links followed): 0, or EACCES when its permission
// bits allow the process no writing or give no write bit at all, or the errno of looking it up. A path that
// names nothing yet answers 0.
int CheckMayWrite(const std::string& path);

namespace detail {
// The files layer's hooks: a descriptor for path opened for writing (staged when a set is open; -2 when no set
// is open, so the caller opens it itself), and the path a read or look-up should use ("" for a file the set
// removes, which names nothing).
int OpenStaged(const std::string& osPath, int flags);
std::string StagedPath(const std::string& osPath);
// Removes path (the name itself, never a link's target) with the set: 0, -1 and errno, or -2 when no set is open.
int RemoveStaged(const std::string& osPath);
// Makes the folder path names (its last name never a link's target) with the set, removed again if the set is
// aborted: 0, -1 and errno, or -2 when no set is open.
int MakeFolder(const std::string& osPath);
// A failed operation on path while a set is open: any error fails its commit.
void NoteFailure(const std::string& osPath, const char* what, int err);
}  // namespace detail

}  // namespace platform
#endif
