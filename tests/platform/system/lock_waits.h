// Shared by the tests that show one process or thread waiting for another's lock on a folder: the kernel's own
// list of waiters, instead of a pause that a loaded machine may outlast.
#pragma once
#include <poll.h>
#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <string>

// Whether process pid (any of its threads) waits for a file lock, as /proc/locks shows a waiter ("->").
inline bool WaitsForALock(pid_t pid) {
    std::ifstream in("/proc/locks");
    const std::string mark = " " + std::to_string(pid) + " ";
    for (std::string line; std::getline(in, line);)
        if (line.find("->") != std::string::npos && line.find(mark) != std::string::npos) return true;
    return false;
}

// Looks every 10 ms, for up to a minute, whether process pid waits for a file lock or done() holds: false only
// when neither came (a hang, or a lock never taken).
template <class Done>
bool ComesToWaitOrDone(pid_t pid, Done done) {
    for (int i = 0; i < 6000; ++i) {
        if (WaitsForALock(pid) || done()) return true;
        ::usleep(10000);
    }
    return false;
}

// Whether the pipe's read end fd has something to read (or its writers are gone), without waiting.
inline bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
}
