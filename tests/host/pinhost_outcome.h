// Shared by the tests that run pinhost as a person does: what a run answered, and a file's bytes.
#pragma once
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// Runs the shell command line in folder dir: its exit code (-1 when it did not exit) and what it printed on
// standard output and standard error, kept in dir as out.txt and err.txt.
inline Outcome RunIn(const std::filesystem::path& dir, const std::string& command) {
    const std::string line = "cd '" + dir.string() + "' && " + command + " >out.txt 2>err.txt";
    const int status = std::system(line.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(dir / "out.txt"), Slurp(dir / "err.txt")};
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
