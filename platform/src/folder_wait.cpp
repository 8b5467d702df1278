// Waiting for a folder that another command, or any process, holds locked.
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

#include "platform/folder_lock.h"
#include "save_journal.h"

namespace platform {
namespace {

// A wait shorter than this is the usual turn-taking of two commands and goes unsaid.
constexpr std::chrono::milliseconds kSayAfter{1000};

std::mutex g_reportMutex;

FolderWaitReport& TheReport() {
    static FolderWaitReport* report = new FolderWaitReport;  // a wait may still run while the process exits
    return *report;
}

// The folder open as dirFd, as the kernel names it (links resolved); empty when it does not say.
std::string PathOf(int dirFd) {
    char path[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(dirFd);
    const ssize_t n = ::readlink(link.c_str(), path, sizeof path);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// The processes whose flock on the folder dirFd keeps a lock of kind how (LOCK_SH, LOCK_EX) from it, as /proc/locks
// tells them: it shows a lock by device and inode, and a process of another pid namespace as 0, which is no answer.
std::vector<long> Holders(int dirFd, int how) {
    std::vector<long> pids;
    struct stat st {};
    if (::fstat(dirFd, &st) != 0) return pids;
    char file[64];
    std::snprintf(file, sizeof file, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream words(line);
        std::string number, kind, mode, access, where;
        long pid = 0;
        // A waiter's line reads "N: -> FLOCK ...", so its kind is "->": only holders are named.
        if (!(words >> number >> kind >> mode >> access >> pid >> where) || kind != "FLOCK") continue;
        if (where != file || pid <= 0 || (how == LOCK_SH && access != "WRITE")) continue;
        bool known = false;
        for (const long p : pids) known = known || p == pid;
        if (!known) pids.push_back(pid);
    }
    return pids;
}

}  // namespace

void SetFolderWaitReport(FolderWaitReport report) {
    std::lock_guard<std::mutex> lock(g_reportMutex);
    TheReport() = std::move(report);
}

namespace detail {

void LockFolder(int dirFd, int how) {
    int taken;
    while ((taken = ::flock(dirFd, how | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (taken == 0 || errno != EWOULDBLOCK) return;
    FolderWaitReport report;
    {
        std::lock_guard<std::mutex> lock(g_reportMutex);
        report = TheReport();
    }
    // The wait itself stays a plain blocking flock, the kernel's queue of waiters (which /proc/locks shows); a
    // thread of its own says, once, that it goes on. This thread holds nothing an interruption needs, so a signal
    // ends the process at any moment of the wait.
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread teller;
    if (report) {
        try {
            teller = std::thread([&] {
                std::unique_lock<std::mutex> lock(mutex);
                if (ended.wait_for(lock, kSayAfter, [&] { return done; })) return;
                lock.unlock();
                report(PathOf(dirFd), Holders(dirFd, how));
            });
        } catch (const std::exception&) {  // no thread to be had: the wait goes unsaid, as it is no failure
        }
    }
    while (::flock(dirFd, how) != 0 && errno == EINTR) {
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    ended.notify_one();
    if (teller.joinable()) teller.join();
}

}  // namespace detail
}  // namespace platform
