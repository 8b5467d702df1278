#include "stand_in_programs.h"

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <ostream>

#include "com_standin/automation.h"
#include "pinhost.h"
#include "ui/headless.h"

namespace pinhost {
namespace {

struct Known {
    const char* name;
    const char* progId;  // nullptr: Crane's
};

constexpr Known kKnown[] = {
    {"crane", nullptr},
    {"dunlin-sv2", "DunlinSV2.Map"},
    {"dunlin-sv", "DunlinSV.Map"},
    {"dunlin-w3", "DunlinW3.Map"},
    {"dunlin-w2", "DunlinW2.Map"},
};

const char* VendorKey(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
    ::setenv(variable, fallback, 1);
    return std::getenv(variable);
}

std::string SelfPath() {
    char path[4096];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

}  // namespace

struct StandInPrograms::ClockHolder {
    com_standin::SteppingClock clock{1};
};

StandInPrograms::StandInPrograms() = default;

StandInPrograms::~StandInPrograms() {
    if (!wanted_.empty()) com_standin::ResetPrograms();
}

const char* StandInPrograms::Usage() {
    return "  --program NAME[:running]   a stand-in desktop map program: crane, dunlin-sv2, dunlin-sv, dunlin-w3 or\n"
           "                             dunlin-w2 (installed; with :running also already running); repeatable\n"
           "  --program-window-after N   a program the plug-in starts opens or shows its window at the N-th reading\n"
           "                             of the processor clock (which moves on 1 ms a reading)\n"
           "  --program-log              print what the plug-in asked of the programs and its message boxes\n";
}

bool StandInPrograms::Add(const std::string& word, std::string* error) {
    std::string name = word;
    bool running = false;
    if (size_t colon = word.find(':'); colon != std::string::npos) {
        name = word.substr(0, colon);
        if (word.substr(colon + 1) != "running") {
            *error = "--program " + word + ": expected NAME or NAME:running";
            return false;
        }
        running = true;
    }
    for (const Known& k : kKnown) {
        if (name == k.name) {
            wanted_.push_back({name, running});
            return true;
        }
    }
    *error = "--program " + word + ": no stand-in program of that name (crane, dunlin-sv2, dunlin-sv, dunlin-w3, dunlin-w2)";
    return false;
}

bool StandInPrograms::SetWindowAfter(const std::string& readings, std::string* error) {
    auto r = std::from_chars(readings.data(), readings.data() + readings.size(), window_after_);
    if (r.ec != std::errc() || r.ptr != readings.data() + readings.size() || window_after_ < 0) {
        *error = "--program-window-after " + readings + ": expected a count of readings";
        return false;
    }
    return true;
}

bool StandInPrograms::Install(Context& ctx, std::string* error) {
    if (wanted_.empty()) return true;
    if (!ctx.LoadRegistry(error)) return false;  // a registry file read later would drop the product keys
    clock_ = std::make_unique<ClockHolder>();
    clock_->clock.Install();
    std::string vendorA = VendorKey("PINLORE_DUNLIN_VENDOR_KEY_A", "Pinhost Stand-in Vendor A");
    std::string vendorB = VendorKey("PINLORE_DUNLIN_VENDOR_KEY_B", "Pinhost Stand-in Vendor B");
    bool deferred = window_after_ > 0;
    for (const Wanted& w : wanted_) {
        com_standin::ProgramDescription description;
        for (const Known& k : kKnown) {
            if (w.name != k.name) continue;
            if (!k.progId) {
                description = com_standin::CraneProgram();
                description.windowAtStart = !deferred;
            } else {
                description = com_standin::DunlinProgram(k.progId);
                description.visibleAtStart = !deferred;
                for (const auto& v : com_standin::DunlinVersions()) {
                    if (description.progId != v.progId) continue;
                    if (!com_standin::InstallDunlinProduct(v.vendorA ? vendorA : vendorB, v.product, SelfPath())) {
                        *error = "cannot install the product key of " + description.progId;
                        return false;
                    }
                }
            }
        }
        com_standin::Install(description);
        if (w.running) com_standin::Start(description);
    }
    if (deferred) {
        clock_->clock.AtReading(window_after_, [] {
            for (com_standin::Program* p : com_standin::Programs()) {
                p->OpenWindow();
                if (p->Description().progId != com_standin::CraneProgram().progId) p->ShowWindow(true);
            }
        });
    }
    return true;
}

void StandInPrograms::PrintLog(std::ostream& out) const {
    if (!log_) return;
    for (com_standin::Program* p : com_standin::Programs()) {
        out << p->Description().progId << (p->StartedByUser() ? " (already running)" : " (started by the plug-in)")
            << (p->WindowVisible() ? ", window shown" : ", window not shown") << ":\n";
        for (const std::string& call : p->CallTexts()) out << "  " << Utf8(call) << "\n";
    }
    PrintMessageBoxesNotPrinted(out);
    if (clock_) out << "Processor clock read " << clock_->clock.Readings() << " times\n";
}

}  // namespace pinhost
