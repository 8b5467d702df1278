// The record a save keeps in the folder it locks, so that a save cut short (kill -9, a power cut, a failure while
// undoing it) is undone by the next command that reads or writes there.
//
// One line an item, "TAG\tPATH[\tPATH|INODE]\n"; paths relative to the locked folder where they are under it,
// bytes below 0x20, 0x7f and '\\' written as \xHH. A last line without its '\n' was torn and counts as never
// written. Tags:
//   T path           something the save made (a temporary, a kept old version, an in-place backup): never wanted
//   D path           a folder the save made: removed, when empty, unless the save committed
//   B target backup  a file written in place, its old content whole in backup
//   R target keep ino    a replaced file: its old version kept as keep; the new one is inode ino
//   N target ino     a new file put in place, inode ino
//   X target keep    a removed file, renamed to keep
//   P                every R, N and X is written above: files may now be put in place
//   C                the save committed: every file new
#pragma once
#ifndef _WIN32
#include <sys/types.h>

#include <string>
#include <unordered_map>

namespace platform::detail {

inline constexpr const char* kJournalName = ".pinlore-journal";

class Journal {
public:
    // Starts the record of a save in the folder dirFd (whose path is folder); false and errno when it cannot be made.
    bool Start(int dirFd, const std::string& folder);
    bool Active() const { return fd_ >= 0; }
    // Appends an item (no flush); 0 or the errno of this or of an earlier failed append.
    int Add(char tag, const std::string& path, const std::string& second = std::string());
    int Add(char tag, const std::string& path, const std::string& second, ino_t ino);
    // Flushes the record: 0 or the errno.
    int Sync();
    // Appends an item and flushes the record, so that the item is on disk before the step it names: 0 or the errno.
    int AddAndSync(char tag, const std::string& path, const std::string& second = std::string());
    // Closes and removes the record (a save that ended either way): 0 or the errno.
    int Finish();
    // Closes the record and leaves it for the recovery.
    void Drop();

private:
    std::string Relative(const std::string& path);
    int Put(const std::string& line);

    int fd_ = -1;
    int dirFd_ = -1;
    int failed_ = 0;
    std::string folder_;
    std::unordered_map<std::string, std::string> realFolders_;
};

// Takes, changes or drops (how: LOCK_SH, LOCK_EX, LOCK_UN) the lock on the folder dirFd, waiting as long as it takes
// (folder_wait.cpp): a wait past about a second is told once to the folder-wait report (SetFolderWaitReport), and
// the waiting thread holds nothing an interruption needs, so that a signal caught on another thread ends it.
void LockFolder(int dirFd, int how);

// Under the folder's exclusive lock: undoes (or, when it committed, finishes) the save whose record is in the folder
// dirFd, then removes the record. 0 when there was none or it is done, else the errno of the step that failed;
// every step can be run again. Without mustFlush, a failing flush of the folders (the save's own failure, already
// reported) does not keep the record.
int RecoverFolder(int dirFd, bool mustFlush = true);

// Under the folder's exclusive lock, with no record left: removes the ".pinlore-" leftovers of saves interrupted
// before they kept a record, unless a save locking a folder above may own them.
void RemoveUnnamedLeftovers(int dirFd, const std::string& folder);

// The line refusing to read or write a folder whose interrupted save could not be undone.
std::string UndoRefusal(const std::string& folder, int err);

}  // namespace platform::detail
#endif
