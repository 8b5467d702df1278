#include "stand_in_programs.h"

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "com_standin/automation.h"
#include "host/point_io.h"
#include "pinhost.h"
#include "platform/registry.h"
#include "ui/headless.h"
#include "ui/win_ui.h"

namespace fs = std::filesystem;

namespace pinhost {
namespace {

// A program name that --program accepts; a null progId picks the crane description, and any other
// picks the DunlinProgram description of that progId.
struct Known {
    const char* name;
    const char* progId;  // nullptr: Crane's
};

// Crane's LocalServer32 command line in the forms installations register it; the first is the stand-in's own.
struct ServerForm {
    const char* name;
    const char* command;
};
// Looked up by name for the localserver= option; only the command text is kept, in
// Wanted::local_server.
constexpr ServerForm kServerForms[] = {
    {"quoted", "\"C:\\Program Files\\Crane\\CRANE.EXE\" /automation"},
    {"switch", "C:\\Program Files\\Crane\\CRANE.EXE /Automation"},
    {"dash", "C:\\Program Files\\Crane\\CRANE.EXE -Automation"},
    {"short", "C:\\PROGRA~1\\CRANE\\CRANE.EXE"},
    {"env", "%ProgramFiles%\\Crane\\CRANE.EXE /Automation"},
    {"case", "c:\\program files\\crane\\crane.exe /automation"},
    {"noext", "\"C:\\Program Files\\Crane\\CRANE\" /automation"},
    {"slashes", "C:/Program Files/Crane/CRANE.EXE /Automation"},
    {"bare", "CRANE.EXE /Automation"},
    {"missing", "\"C:\\Program Files\\Crane\\MAPPLE.EXE\" /automation"},
};

// What a local server answers when its program cannot be started.
constexpr HRESULT kServerExecFailure = static_cast<HRESULT>(0x80080005L);

// Add scans this for a known name, and Install scans it for the description to build; the names
// are distinct, so at most one entry matches.
constexpr Known kKnown[] = {
    {"crane", nullptr},
    {"dunlin-sv2", "DunlinSV2.Map"},
    {"dunlin-sv", "DunlinSV.Map"},
    {"dunlin-w3", "DunlinW3.Map"},
    {"dunlin-w2", "DunlinW2.Map"},
};

// Answers the variable's value when it is set and non-empty. Otherwise it sets the variable to
// fallback in this process's environment, so later readers in the process see the same key, and
// answers that. Callers copy the result at once, since the pointer refers into the environment.
const char* VendorKey(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
    ::setenv(variable, fallback, 1);
    return std::getenv(variable);
}

// Always answers at least one field: "" gives {""}, "a::b" gives {"a", "", "b"}, and a trailing
// separator gives a last empty field, which Add reports as an empty option.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t at; (at = s.find(sep, start)) != std::string::npos; start = at + 1)
        out.push_back(s.substr(start, at - start));
    out.push_back(s.substr(start));
    return out;
}

// count whole numbers of 32 bits, separated by commas.
bool Numbers(const std::string& text, size_t count, std::vector<long>* out) {
    // Appends to *out without clearing it, so callers pass an empty vector; on false, *out may
    // still hold the fields read before the bad one.
    std::vector<std::string> fields = Split(text, ',');
    if (fields.size() != count) return false;
    for (const std::string& f : fields) {
        long v = 0;
        auto r = std::from_chars(f.data(), f.data() + f.size(), v);
        // from_chars must consume the whole field, so "1 " or "+1" fail, since it takes no plus
        // sign or trailing space. The range check keeps each value within 32 bits, since long may
        // be wider: "2147483648" fails.
        if (f.empty() || r.ec != std::errc() || r.ptr != f.data() + f.size() || v < -2147483648L || v > 2147483647L)
            return false;
        out->push_back(v);
    }
    return true;
}

// readlink does not end the text with a NUL, so the string takes exactly the n bytes it wrote; on
// failure the path is empty.
std::string SelfPath() {
    char path[4096];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// A function-local static, so the static IsBesideCopy sees what Install pushed without needing an
// instance; the destructor clears it.
std::vector<const com_standin::Program*>& beside_copies() {
    static std::vector<const com_standin::Program*> copies;
    return copies;
}

}  // namespace

// Compares pointers only: a Program counts as a beside copy exactly when Install pushed that same
// object.
bool StandInPrograms::IsBesideCopy(const com_standin::Program* program) {
    for (const com_standin::Program* p : beside_copies())
        if (p == program) return true;
    return false;
}

// Defined here so the header needs no clock type; Install makes it, and PrintLog reports its
// reading count when it exists.
struct StandInPrograms::ClockHolder {
    com_standin::SteppingClock clock{1};
};

StandInPrograms::StandInPrograms() = default;

// Drops the beside-copy pointers before the programs they point to are reset. IsWindow skips other
// windows that are already gone. ResetPrograms runs only when programs were wanted, matching
// Install's early return.
StandInPrograms::~StandInPrograms() {
    beside_copies().clear();
    for (HWND w : other_windows_)
        if (IsWindow(w)) DestroyWindow(w);
    if (!wanted_.empty()) com_standin::ResetPrograms();
}


// Each option listed here is one Add accepts, with the same crane-only or Dunlin-only limits, so
// the text must change along with Add's checks.
const char* StandInPrograms::Usage() {
    return "  --program NAME[:OPTION...]  a stand-in desktop map program, installed: crane, dunlin-sv2, dunlin-sv,\n"
           "                             dunlin-w3 or dunlin-w2; repeatable, once a program. OPTIONs, each once,\n"
           "                             separated by colons:\n"
           "      running                already running (its window open and shown)\n"
           "      view=Z,C,L,T,R,B,LATMS,LONMS\n"
           "                             Crane's view answers: zoom, map class, window left, top, right, bottom,\n"
           "                             map centre in milliseconds of arc\n"
           "      centre=LATMS,LONMS     the map centre it answers, in milliseconds of arc (view= sets it too: give\n"
           "                             one of the two)\n"
           "      nocreate               registered, but starting it fails\n"
           "      nodispatch             its object, running or started, answers no IDispatch\n"
           "      unregistered           running or started, it registers no running object\n"
           "      window-made-late       Dunlin's started program makes its main window only at the reading of\n"
           "                             --program-window-after (without it: never); HwndMain answers 0 until then\n"
           "      apppath-dir            Dunlin's product key names a folder as AppPath\n"
           "      no-hwndmain            Dunlin's object has no HwndMain member\n"
           "      copies=2               with running, Crane only: a second copy of the program runs beside it,\n"
           "                             started first and open at the same place; the later copy (#2) registers\n"
           "                             the running object, and the mapscript step close-window closes only its\n"
           "                             window\n"
           "      other-window=TITLE     another program's top-level window with this title (no colon), above\n"
           "                             the windows of the programs already running\n"
           "      localserver=FORM       the command line Crane's class registers for its program: quoted (the\n"
           "                             default, \"C:\\Program Files\\Crane\\CRANE.EXE\" /automation), switch (unquoted,\n"
           "                             /Automation), dash (-Automation), short (C:\\PROGRA~1\\CRANE\\CRANE.EXE), env\n"
           "                             (%ProgramFiles%\\Crane\\...), case (all lower case), noext (quoted, no\n"
           "                             .EXE), slashes (C:/Program Files/Crane/CRANE.EXE), bare (CRANE.EXE\n"
           "                             /Automation) or missing (a quoted path to no file)\n"
           "  --program-window-after N   a program the plug-in starts opens or shows its window at the N-th reading\n"
           "                             of the processor clock (which moves on 1 ms a reading); once\n"
           "  --program-log              print what the plug-in asked of the programs and its message boxes\n";
}

bool StandInPrograms::Add(const std::string& word, std::string* error) {
    // parts[0] always exists, since Split returns at least one field; "crane:running:copies=2"
    // gives {"crane", "running", "copies=2"}.
    std::vector<std::string> parts = Split(word, ':');
    Wanted w;
    w.name = parts[0];
    bool known = false;
    // There is no early exit: known ends true if any entry's name matches.
    for (const Known& k : kKnown) known = known || w.name == k.name;
    if (!known) {
        *error = "--program " + word +
                 ": no stand-in program of that name (crane, dunlin-sv2, dunlin-sv, dunlin-w3, dunlin-w2)";
        return false;
    }
    // Each name may be given only once, so a program's options all sit in one word and Install
    // never sees two Wanted entries for one program.
    for (const Wanted& earlier : wanted_) {
        if (earlier.name != w.name) continue;
        *error = "--program " + word + ": " + w.name + " is given already; give its options in one --program " +
                 w.name + ":OPTION:OPTION";
        return false;
    }
    const bool crane = w.name == "crane";
    // Writes the message with the whole word in front and returns false, so each check can end Add
    // with return bad(...); nothing reaches wanted_ on any error.
    auto bad = [&](const std::string& why) {
        *error = "--program " + word + ": " + why;
        return false;
    };
    for (size_t k = 1; k < parts.size(); ++k) {
        const std::string& option = parts[k];
        // Without '=', key is the whole option and value is empty; "view=" has an empty value,
        // which Numbers then rejects.
        const size_t eq = option.find('=');
        const std::string key = option.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : option.substr(eq + 1);
        // A known key is exactly one of valued or flag; a key that is neither is unknown.
        const bool valued = key == "view" || key == "centre" || key == "other-window" || key == "localserver" ||
                            key == "copies";
        const bool flag = key == "running" || key == "nocreate" || key == "nodispatch" || key == "apppath-dir" ||
                          key == "unregistered" || key == "window-made-late" || key == "no-hwndmain";
        if (key.empty()) return bad("an empty option (nothing between two colons, or after the last)");
        if (!valued && !flag)
            return bad("unknown option " + key +
                       " (running, view=, centre=, nocreate, nodispatch, unregistered, apppath-dir, window-made-late, "
                       "no-hwndmain, copies=, other-window=, localserver=)");
        if (valued && eq == std::string::npos) return bad(key + " needs a value");
        if (flag && eq != std::string::npos) return bad(key + " takes no value");
        // A second value would silently replace the first.
        for (size_t j = 1; j < k; ++j) {
            // Earlier options have already passed these checks, so only their keys are compared:
            // "crane:running:running" fails at the second running.
            const std::string earlier = parts[j].substr(0, parts[j].find('='));
            if (earlier == key) return bad(key + " is given twice");
            if ((earlier == "view" && key == "centre") || (earlier == "centre" && key == "view"))
                return bad("view= and centre= both set the map centre; give one of them");
        }
        if (key == "running") {
            w.running = true;
        } else if (key == "view") {
            static const char* const kView[] = {"GetZoom",        "GetMapClass",   "GetWindowLeft", "GetWindowTop",
                                                "GetWindowRight", "GetWindowBottom", "GetLat",      "GetLon"};
            std::vector<long> v;
            if (!crane) return bad("view= is Crane's");
            // The map class must fit 16 bits because Install stores GetMapClass as a two-byte
            // integer; Numbers has already kept the other seven values within 32 bits.
            if (!Numbers(value, 8, &v) || v[1] < -32768 || v[1] > 32767)
                return bad("view= takes eight whole numbers Z,C,L,T,R,B,LATMS,LONMS (C fits 16 bits)");
            // The eight answers follow kView's order, so Z pairs with GetZoom and LONMS with
            // GetLon, and Install sets them in that order.
            for (size_t i = 0; i < 8; ++i) w.answers.emplace_back(kView[i], v[i]);
        } else if (key == "centre") {
            std::vector<long> v;
            if (!Numbers(value, 2, &v)) return bad("centre= takes two whole numbers LATMS,LONMS");
            // The two kinds of program name their map-centre properties differently; the values
            // are milliseconds of arc as given.
            w.answers.emplace_back(crane ? "GetLat" : "LatitudeOfMap", v[0]);
            w.answers.emplace_back(crane ? "GetLon" : "LongitudeOfMap", v[1]);
        } else if (key == "nocreate") {
            w.nocreate = true;
        } else if (key == "nodispatch") {
            w.nodispatch = true;
        } else if (key == "unregistered") {
            w.unregistered = true;
        } else if (key == "window-made-late") {
            if (crane) return bad("window-made-late is Dunlin's (Crane's window comes at --program-window-after)");
            w.window_made_late = true;
        } else if (key == "no-hwndmain") {
            if (crane) return bad("no-hwndmain is Dunlin's");
            w.no_hwndmain = true;
        } else if (key == "copies") {
            if (!crane) return bad("copies= is Crane's");
            // Only the exact text is accepted, so "copies=02" fails too.
            if (value != "2") return bad("copies=" + value + ": only copies=2 runs a second copy");
            w.copies = 2;
        } else if (key == "apppath-dir") {
            if (crane) return bad("apppath-dir is Dunlin's");
            w.apppath_dir = true;
        } else if (key == "localserver") {
            if (!crane) return bad("localserver= is Crane's");
            const ServerForm* form = nullptr;
            // Scans the whole table without stopping; the form names are distinct, so form ends at
            // the one match or stays null.
            for (const ServerForm& f : kServerForms) form = value == f.name ? &f : form;
            if (!form)
                return bad("localserver=" + value +
                           ": quoted, switch, dash, short, env, case, noext, slashes, bare or missing");
            w.local_server = form->command;
        } else {
            // Only other-window reaches this branch, as it is the one valued key not handled
            // above. The title may be empty ("other-window="), and it is converted to CP932 only
            // in Install.
            w.other_window = true;
            w.other_title = value;
        }
    }
    // Checked after the loop so the options may come in any order: "crane:copies=2:running"
    // passes.
    if (w.copies > 1 && !w.running) return bad("copies=2 needs running (the copies run before the plug-in)");
    wanted_.push_back(std::move(w));
    return true;
}

// A second call fails even when the first failed to parse, since the flag is set before parsing.
bool StandInPrograms::SetWindowAfter(const std::string& readings, std::string* error) {
    // A second count would silently replace the first.
    if (window_after_given_) {
        *error = "--program-window-after " + readings + ": --program-window-after is given twice";
        return false;
    }
    window_after_given_ = true;
    auto r = std::from_chars(readings.data(), readings.data() + readings.size(), window_after_);
    // The whole text must be a count: "5x", "" and "-1" fail. A value of 0 leaves the windows made
    // at start, since Install defers only for a count above 0.
    if (r.ec != std::errc() || r.ptr != readings.data() + readings.size() || window_after_ < 0) {
        *error = "--program-window-after " + readings + ": expected a count of readings";
        return false;
    }
    return true;
}

// Returns at once when there is nothing to install, so no registry file is read and no clock is
// made when --program was not given.
bool StandInPrograms::Install(Context& ctx, std::string* error) {
    if (wanted_.empty()) return true;
    if (!ctx.LoadRegistry(error)) return false;  // a registry file read later would drop the product keys
    clock_ = std::make_unique<ClockHolder>();
    // Made and installed before any program is described or started, so the AtReading step below
    // can be set on it and PrintLog can count its readings.
    clock_->clock.Install();
    // Read once for all programs; each Dunlin version takes vendor A's key or vendor B's, as its
    // vendorA flag chooses.
    std::string vendorA = VendorKey("PINLORE_DUNLIN_VENDOR_KEY_A", "Pinhost Stand-in Vendor A");
    std::string vendorB = VendorKey("PINLORE_DUNLIN_VENDOR_KEY_B", "Pinhost Stand-in Vendor B");
    // With --program-window-after 0 or not given, windows are made and shown at start; only a
    // positive count holds them back until the clock reaches it.
    bool deferred = window_after_ > 0;
    for (const Wanted& w : wanted_) {
        com_standin::ProgramDescription description;
        for (const Known& k : kKnown) {
            if (w.name != k.name) continue;
            if (!k.progId) {
                description = com_standin::CraneProgram();
                // Crane's window is not made at all until the deferred reading. Dunlin's window is
                // made at start unless window-made-late is given, and only its showing waits for
                // the reading.
                description.windowAtStart = !deferred;
            } else {
                description = com_standin::DunlinProgram(k.progId);
                description.visibleAtStart = !deferred;
                // With window-made-late and no deferred reading, no step in this file makes the
                // window.
                description.windowAtStart = !w.window_made_late;
                // A folder for AppPath: the product key is there, but names nothing the plug-in can start.
                const std::string appPath = w.apppath_dir ? fs::path(SelfPath()).parent_path().string() : SelfPath();
                // Every DunlinVersions entry with this progId gets a product key naming appPath;
                // the first failure ends Install.
                for (const auto& v : com_standin::DunlinVersions()) {
                    if (description.progId != v.progId) continue;
                    if (!com_standin::InstallDunlinProduct(v.vendorA ? vendorA : vendorB, v.product, appPath)) {
                        *error = "cannot install the product key of " + description.progId;
                        return false;
                    }
                }
            }
        }
        // GetMapClass goes in as a two-byte value and every other answer as four bytes, and Add
        // has checked both ranges. A later answer for the same property would replace an earlier
        // one, but Add lets no property be set twice.
        for (const auto& [property, value] : w.answers)
            description.properties[property] = property == "GetMapClass"
                                                   ? com_standin::AutoValue::I2(static_cast<SHORT>(value))
                                                   : com_standin::AutoValue::I4(static_cast<LONG>(value));
        if (w.no_hwndmain)
            for (com_standin::Member& m : description.members)
                if (m.name == "HwndMain") m.name.clear();  // the other members keep their ids
        description.offersDispatch = !w.nodispatch;
        description.registersRunning = !w.unregistered;
        description.localServer32 = w.local_server;
        com_standin::Install(description);
        // Applies to the class of this description's clsid, once the class has been installed.
        if (w.nocreate) com::SetCreateFailure(description.clsid, kServerExecFailure);
        // The copy started first opens at the same place; the later one registers the running object.
        if (w.copies > 1) beside_copies().push_back(com_standin::Start(description));
        // With copies=2, this Start follows the beside copy's, so this is the later copy, the one
        // the shown comment says registers the running object.
        if (w.running) com_standin::Start(description);
    }
    // Made after the running programs, so they lie above their windows in Z order; a program the plug-in starts
    // later opens its window above them, as a new window would.
    for (const Wanted& w : wanted_) {
        if (!w.other_window) continue;
        auto title = pinlore::host::Utf8ToCp932(w.other_title);
        // A title with no CP932 form ends Install, but windows made for earlier entries stay in
        // other_windows_ for the destructor to close.
        if (!title) {
            *error = "--program other-window=" + w.other_title + ": the title has no CP932 form";
            return false;
        }
        other_windows_.push_back(com_standin::OpenOtherProgramWindow(*title));
    }
    if (deferred) {
        // The step runs at the window_after_-th reading. It takes every program com_standin lists
        // at that reading: the crane progId's window is only opened, and any other is also shown,
        // matching the windowAtStart and visibleAtStart settings above.
        clock_->clock.AtReading(window_after_, [] {
            for (com_standin::Program* p : com_standin::Programs()) {
                p->OpenWindow();
                if (p->Description().progId != com_standin::CraneProgram().progId) p->ShowWindow(true);
            }
        });
    }
    return true;
}

// Prints nothing unless SetLog(true) was called.
void StandInPrograms::PrintLog(std::ostream& out) const {
    if (!log_) return;
    // What the class registers, as the plug-in reads it.
    for (const Wanted& w : wanted_) {
        // Only entries given localserver= are reported, and only crane accepts that option, so the
        // key read is always the crane class's.
        if (w.local_server.empty()) continue;
        const std::string key =
            "Software\\Classes\\CLSID\\" + com::GuidText(com_standin::CraneProgram().clsid) + "\\LocalServer32";
        // The buffer starts all zero and the query may fill at most 1023 bytes, so the text keeps
        // a terminator even when the stored value has none; a missing key or value prints empty.
        char command[1024] = "";
        DWORD size = sizeof command - 1;
        HKEY h = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &h) == ERROR_SUCCESS) {
            if (RegQueryValueExA(h, "", nullptr, nullptr, reinterpret_cast<LPBYTE>(command), &size) != ERROR_SUCCESS)
                command[0] = '\0';
            RegCloseKey(h);
        }
        out << "LocalServer32 of Mapple.Document: " << command << "\n";
    }
    for (com_standin::Program* p : com_standin::Programs()) {
        out << p->Description().progId << (p->StartedByUser() ? " (already running)" : " (started by the plug-in)")
            << (p->WindowVisible() ? ", window shown" : ", window not shown") << ":\n";
        // A wait polls one property thousands of times: a run of the same call is one line with its count.
        const std::vector<std::string>& calls = p->CallTexts();
        // Each pass prints one run and skips over it: calls A, A, A, B print "A (3 times)" and
        // then "B". run is reset for every run and is at least 1, so the loop always moves on.
        for (size_t i = 0, run = 1; i < calls.size(); i += run) {
            run = 1;
            while (i + run < calls.size() && calls[i + run] == calls[i]) ++run;
            out << "  " << Utf8(calls[i]) << (run > 1 ? " (" + std::to_string(run) + " times)" : std::string()) << "\n";
        }
    }
    PrintMessageBoxesNotPrinted(out);
    // The clock exists only when Install ran with programs wanted.
    if (clock_) out << "Processor clock read " << clock_->clock.Readings() << " times\n";
}

}  // namespace pinhost
