// The record a save keeps in the folder it locks, so that a save cut short (kill -9, a power cut, a failure while
// undoing it) is undone by the next command that reads or writes there.
//
// Each save's record has a name of its own, ".pinlore-journal-<id>", made exclusively with the save's random id
// (another id is drawn while the name is taken), so that no file made beforehand under some name takes a save's
// record away; the recovery takes every record of the folder, acts on this user's own and warns of the rest. A
// record under the one name older versions gave it, ".pinlore-journal", is still read.
//
// One line an item, "TAG[\tFIELD...]\tSUM\n"; paths relative to the locked folder, bytes below 0x20, 0x7f and '\\'
// written as \xHH. SUM is a hash of the line's number and text keyed by the save's id, which the first line gives
// and every temporary's name carries: a line copied from another record, edited by hand or torn in the middle fails
// it, and a record with one such line is never acted on. A last line without its '\n' was torn and counts as never
// written. A fingerprint FP is "dev.ino.size.mtime-s.mtime-ns.ctime-s.ctime-ns.mode.uid.gid" of a file as the save
// left it (older records have no mode, uid and gid). Tags:
//   I id                 the save's id: its hidden names are .pinlore-<id>XXXX.tmp/.old, its backups pinlore-<id>XXXX.tmp
//   T path               something the save is about to make (a temporary, a kept old version, an in-place backup)
//   K path               ...that turned out to be another's: never removed
//   D path               a folder the save made: removed, when empty, unless the save committed
//   B target backup FP FP  a file to be written in place at the commit (as opened), its old content whole in backup
//                        (as kept); until its W line, nothing of it is written
//   W target staged FP   about to write the new content (whole in staged, in the temporary folder) over target, as FP
//   R target keep FP FP  a replaced file: the new file (not yet in place) and the old version kept as keep
//   N target FP          a new file about to be put in place
//   X target keep FP     a file about to be removed by renaming it to keep
//   F target FP [FP]     what the step of target's item left: the file (or for X its kept name), and for R the kept
//                        old version too; a rename, link or unlink changes the ctime, so this is taken after the step.
//                        Flushed with the record before the folders are (an in-place write's before the next step):
//                        one lost to a power cut leaves the step judged by the FP above, its ctime alone let go
// The outcome is decided for the save as a whole: every file back to its old version, or, where the user changed a
// new one after the crash, every file left new; where changes on both sides allow neither, nothing is touched and one
// line names the folder and the files the user changed.
//   P                    every R, N and X is written above: files may now be put in place
//   C                    the save committed: every file new
#pragma once
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <unordered_map>

namespace platform::detail {

// The records' names begin so; the old name is this alone.
inline constexpr const char* kJournalName = ".pinlore-journal";
// The record of the save id: .pinlore-journal-<id>.
std::string JournalName(const std::string& id);
// Whether the folder dirFd holds a file under a record's name (any record, anyone's): false when it cannot be listed.
bool HasRecords(int dirFd);
// A user by name, for a line about a file of theirs: "nobody", or "user 1234" where the name is not known.
std::string OwnerName(uid_t uid);
// No save writes a longer record; a longer one is never read.
inline constexpr off_t kJournalLimit = 64 << 20;

// The record's line number n of the save id with its text: the text, its check and the '\n'.
std::string JournalLine(const std::string& id, unsigned long long n, const std::string& text);

// A file's fingerprint as the record writes it.
std::string Fingerprint(const struct stat& st);

// Writes all n bytes of p to fd: false with errno (ENOSPC for a write that took nothing).
bool WriteAll(int fd, const char* p, size_t n);
// Copies the rest of in, from where it stands, to out where it stands: 0 or the errno.
int CopyRest(int in, int out);
// Writes the whole rest of in over out from its start and cuts out to that length, so that a shorter old content
// leaves nothing of the new after it; out as it was cut short where a step fails: 0 or the errno.
int CopyOver(int in, int out);

// A fresh random id for a save (4 letters or digits), which its hidden names and its record carry.
std::string NewSaveId();

class Journal {
public:
    // Starts the record of the save id in the folder dirFd (whose path is folder); false and errno when it cannot be
    // made (EEXIST: the name is taken, by another's file: the save draws another id).
    bool Start(int dirFd, const std::string& folder, const std::string& id);
    bool Active() const { return fd_ >= 0; }
    // Appends an item (no flush), with the fingerprints a and b when given; 0 or the errno of this or of an earlier
    // failed append.
    int Add(char tag, const std::string& path, const std::string& second = std::string(),
            const struct stat* a = nullptr, const struct stat* b = nullptr);
    // Flushes the record: 0 or the errno.
    int Sync();
    // Appends an item and flushes the record, so that the item is on disk before the step it names: 0 or the errno.
    int AddAndSync(char tag, const std::string& path, const std::string& second = std::string(),
                   const struct stat* a = nullptr, const struct stat* b = nullptr);
    // Closes and removes the record (a save that ended either way): 0 or the errno.
    int Finish();
    // Closes the record and leaves it for the recovery.
    void Drop();

private:
    std::string Relative(const std::string& path);
    int Put(std::string line);

    int fd_ = -1;
    int dirFd_ = -1;
    int failed_ = 0;
    unsigned long long lines_ = 0;
    off_t size_ = 0;
    std::string folder_, id_, name_;
    std::unordered_map<std::string, std::string> realFolders_;
};

// Takes, changes or drops (how: LOCK_SH, LOCK_EX, LOCK_UN) the lock on the folder dirFd, waiting as long as it takes
// (folder_wait.cpp): a wait past about a second is told once to the folder-wait report (SetFolderWaitReport), and
// the waiting thread holds nothing an interruption needs, so that a signal caught on another thread ends it.
void LockFolder(int dirFd, int how);

// Under the folder's exclusive lock: undoes (or, when it committed, finishes) each save of this user's whose record is
// in the folder dirFd (whose path is folder), then removes the record. 0 when there was none or it is done, else the errno of the
// step that failed; every step can be run again. Without mustFlush, a failing flush of the folders (the save's own
// failure, already reported) does not keep the record.
// A record this user's save did not write (another user's, no regular file, more than one link, too large, a line
// failing its check, a link by the time it is opened) is neither acted on nor removed: *left set, and one warning
// line on standard error naming the folder and why (once a folder in a process). *undone is set when a save not
// committed was undone.
int RecoverFolder(int dirFd, const std::string& folder, bool mustFlush = true, bool* left = nullptr,
                  bool* undone = nullptr);

// Under the folder's exclusive lock, this user's records undone: removes this user's ".pinlore-" leftovers of saves
// interrupted before they kept a record, but those of a save whose record, by the id the leftover's name carries, is
// here or in a folder above (live or not, anyone's: a save locks only its main file's folder, and puts memo files
// in folders below it).
void RemoveUnnamedLeftovers(int dirFd, const std::string& folder);

// The line refusing to read or write a folder whose interrupted save could not be undone.
std::string UndoRefusal(const std::string& folder, int err);

}  // namespace platform::detail
#endif
