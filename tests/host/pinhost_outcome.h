// Shared by the tests that run pinhost as a person does: what a run answered, and a file's bytes.
#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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
