// The stand-in desktop map programs pinhost runs beside the map plug-ins (Crane's and Dunlin's), so that
// `pinhost --program crane gotopoint Crane 35.5 139.25 --read` drives a map program end to end.
#pragma once
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/win_types.h"

namespace com_standin {
class Program;
}

namespace pinhost {

class Context;

class StandInPrograms {
public:
    StandInPrograms();
    ~StandInPrograms();  // ends the programs
    StandInPrograms(const StandInPrograms&) = delete;
    StandInPrograms& operator=(const StandInPrograms&) = delete;

    // NAME[:OPTION…] (crane, dunlin-sv2, dunlin-sv, dunlin-w3, dunlin-w2; options as Usage() lists them);
    // false for another name or a bad option.
    bool Add(const std::string& word, std::string* error);
    // A program the plug-in starts opens (Crane) or shows (Dunlin) its window at this reading of the processor
    // clock; 0: at once.
    bool SetWindowAfter(const std::string& readings, std::string* error);
    void SetLog(bool log) { log_ = log; }
    bool Empty() const { return wanted_.empty(); }

    // Before any map plug-in loads: the registry file, the classes, Dunlin's product keys (under the vendor keys
    // of $PINLORE_DUNLIN_VENDOR_KEY_A and _B, set to pinhost's own when empty), the running programs and a
    // processor clock that moves on a millisecond at every reading, so a ten-second wait takes no time.
    bool Install(Context& ctx, std::string* error);
    // With --program-log: every program's calls, one a line, and the message boxes the plug-ins showed.
    void PrintLog(std::ostream& out) const;

    static const char* Usage();
    // The copy copies=2 starts first, beside the program: the user keeps its window open, so the step close-window
    // leaves it alone.
    static bool IsBesideCopy(const com_standin::Program* program);

private:
    struct Wanted {
        std::string name;
        bool running = false;
        std::vector<std::pair<std::string, long>> answers;  // property -> value, set in this order
        bool nocreate = false, nodispatch = false, apppath_dir = false;
        bool unregistered = false, window_made_late = false;
        bool other_window = false;
        bool no_hwndmain = false;
        int copies = 1;
        std::string other_title;  // UTF-8 as typed
        std::string local_server;  // Crane's LocalServer32 command line; empty: the stand-in's own
    };
    std::vector<Wanted> wanted_;
    long window_after_ = 0;
    bool window_after_given_ = false;
    bool log_ = false;
    struct ClockHolder;
    std::unique_ptr<ClockHolder> clock_;
    std::vector<HWND> other_windows_;
};

}  // namespace pinhost
