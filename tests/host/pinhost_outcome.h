// Shared by the tests that run pinhost as a person does: what a run answered, and a file's bytes.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lock_waits.h"

// n points in the host's CSV at file, each with the memo "VERSION memo I".
inline void WriteVersionPoints(const std::filesystem::path& file, const std::string& version, int n) {
    std::ofstream out(file, std::ios::binary);
    out << "Name,Latitude,Longitude,Comment\r\n";
    for (int i = 0; i < n; ++i)
        out << "point " << i << ",35." << 100000 + i << ",139." << 200000 + i << "," << version << " memo " << i
            << "\r\n";
}

// Which version a CSV of such points holds whole ("a" or "b"), or "mixed" / "none".
inline std::string VersionOf(const std::string& csv, int n) {
    int a = 0, b = 0;
    std::istringstream in(csv);
    for (std::string line; std::getline(in, line);) {
        a += line.find(",a memo ") != std::string::npos;
        b += line.find(",b memo ") != std::string::npos;
    }
    if (a == n && b == 0) return "a";
    if (b == n && a == 0) return "b";
    return a + b == 0 ? "none" : "mixed";
}

// The exit code of a wait status, or -1 when the process did not exit.
inline int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

struct Outcome {
    int code;
    std::string out, err;
};

inline std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A folder of its own for one test, made under the temporary folder as prefix_XXXXXX: its path, or empty when none
// could be made.
inline std::filesystem::path ScratchFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
    return ::mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
}

// Runs the shell command line in folder dir: its exit code (-1 when it did not exit) and what it printed on
// standard output and standard error, kept in dir as out.txt and err.txt.
inline Outcome RunIn(const std::filesystem::path& dir, const std::string& command) {
    const std::string line = "cd '" + dir.string() + "' && " + command + " >out.txt 2>err.txt";
    const int status = std::system(line.c_str());
    return {ExitCode(status), Slurp(dir / "out.txt"), Slurp(dir / "err.txt")};
}

// The names in dir but the run's out.txt and err.txt, sorted: what a run left beside its files.
inline std::vector<std::string> NamesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (name != "out.txt" && name != "err.txt") names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The start of a command line that runs its program with the fault library lib preloaded, failing the calls rules
// names (tests/faults/fault_inject.cpp).
inline std::string WithFaults(const std::string& lib, const std::string& rules) {
    return "LD_PRELOAD='" + lib + "' PINLORE_FAULTS='" + rules +
           "' ASAN_OPTIONS=\"verify_asan_link_order=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}\" ";
}

// Starts the shell command line in folder dir in the background, its output (both streams) in log; the command is
// exec'd, so that the pid answered is the program's own when the line runs one program (through env for settings).
inline pid_t StartIn(const std::filesystem::path& dir, const std::string& command, const std::string& log) {
    const std::string line = "cd '" + dir.string() + "' && exec " + command + " >'" + log + "' 2>&1";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// Waits for process pid to end: its exit code, or -1 when it did not exit.
inline int WaitFor(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid ? ExitCode(status) : -1;
}

// Whether process pid has ended, leaving it to be reaped: WaitFor still answers its exit code.
inline bool Ended(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Seconds a run that must not stand still is given before it counts as hung: far more than any run takes on a
// loaded machine, so that only a real hang reaches it.
inline constexpr int kHangSeconds = 60;

// Looks every 10 ms, for up to two minutes, whether ready() holds while process pid runs: false when pid ended first
// or the time ran out.
template <class Ready>
bool ComesTo(pid_t pid, Ready ready) {
    for (int i = 0; i < 12000; ++i) {
        if (ready()) return true;
        if (Ended(pid)) return false;
        ::usleep(10000);
    }
    return false;
}

// Whether process pid comes to wait for a file lock while it runs (see ComesTo).
inline bool ComesToWaitForALock(pid_t pid) {
    return ComesTo(pid, [pid] { return WaitsForALock(pid); });
}
