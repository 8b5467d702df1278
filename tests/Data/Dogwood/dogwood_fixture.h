// Dogwood loaded through the stand-in host, with files in a private folder and a fresh registry.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "deliverable_host.h"

namespace dogwood_test {

using pinlore::host::DateTime;
using pinlore::host::Field;
using pinlore::host::Point;

inline constexpr char kGuid[] = "6990123D-F0B9-4F01-8908-A3C9FC286CBA";
inline constexpr char kHeader[] = "登録ポイント\r\n";

class DogwoodHost : public deliverable_test::DeliverableHost {
protected:
    void SetUp() override {
        DeliverableHost::SetUp();
        plugin_ = Load();
    }
    void TearDown() override {
        plugin_.reset();
        DeliverableHost::TearDown();
    }

    std::unique_ptr<pinlore::host::Plugin> Load() { return DeliverableHost::Load("Dogwood"); }
    const DataDllFunction& T() { return plugin_->Entries(); }
    BOOL Import(const std::string& bytes) { return ImportBytes(*plugin_, bytes, "in.pmf"); }
    // Exports the store and answers the file's bytes ("<failed>" when the export answered 0).
    std::string Export() {
        const std::string path = PathOf("out.pmf");
        if (!host_.ExportFile(*plugin_, path)) return "<failed>";
        return ReadFile(path);
    }

    std::unique_ptr<pinlore::host::Plugin> plugin_;
};

using deliverable_test::TextOf;
inline int IntOf(const Point& p, Field f) { return p.Int(f).value_or(-999); }

// Splits a record line at its TABs, each field's '#' kept.
inline std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return out;
        start = tab + 1;
    }
}

// The record lines of a written file, CR LF removed, the header line skipped.
inline std::vector<std::string> Records(const std::string& file) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < file.size()) {
        size_t end = file.find("\r\n", start);
        if (end == std::string::npos) end = file.size();
        lines.push_back(file.substr(start, end - start));
        start = end + 2;
    }
    if (!lines.empty() && lines.front() + "\r\n" == kHeader) lines.erase(lines.begin());
    return lines;
}

}  // namespace dogwood_test
