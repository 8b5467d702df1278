#include <ostream>

#include "com_standin/automation.h"
#include "com_standin/com_standin.h"
#include "pinhost.h"
#include "stand_in_programs.h"
#include "ui/headless.h"
#include "ui/win_ui.h"

namespace pinhost {

namespace {

const char kUsage[] =
    "usage: pinhost mapscript PLUGIN STEP... [--page FILE]\n"
    "Runs the steps on one map plug-in in one process, in order, and prints a line a step, STEP: RESULT, then\n"
    "the URLs the stand-in browser was sent to and the message boxes shown during the step. Steps:\n"
    "  showmap              ShowMap: TRUE or FALSE\n"
    "  readpoint            ReadPoint: the position (shortest form that reads back to the same number) or NULL\n"
    "  gotopoint=LAT,LON    WritePoint of the position in decimal degrees (-33.8,139.75; no exponent), Tokyo\n"
    "                       datum, the latitude within -90..90, the longitude within -180..180: TRUE or FALSE\n"
    "  openmap=0|1          OpenMap(FALSE) or OpenMap(TRUE), which answers nothing\n"
    "  ismapopen            IsMapOpen: TRUE or FALSE\n"
    "  getmapwnd            GetMapWnd: NULL, a closed window, or the window's title and the program that owns it\n"
    "  close-window         the user closes the browser's or the program's window (not that of a copy beside it)\n"
    "  stop-server          the program stops answering; its window stays\n"
    "A web map's page answers as FILE says (see readpoint; noscript: the page has no script object). Crane and\n"
    "Dunlin need their stand-in program (--program, see pinhost --help).\n"
    "Examples (the page files are in examples/pages):\n"
    "  pinhost mapscript Heron showmap readpoint --page examples/pages/noscript.page\n"
    "  pinhost mapscript Plover showmap readpoint --page examples/pages/plover-fallback.page\n"
    "  pinhost mapscript Egret showmap readpoint --page examples/pages/egret.page\n"
    "  pinhost mapscript Finch gotopoint=35.5,139.75 getmapwnd\n"
    "  pinhost mapscript Wren showmap readpoint --page examples/pages/wren-fallback.page\n"
    "  pinhost mapscript Osprey showmap close-window readpoint ismapopen showmap readpoint --page examples/pages/osprey.page\n"
    "  pinhost mapscript Lark openmap=1 ismapopen getmapwnd openmap=0 ismapopen\n"
    "  pinhost mapscript Robin gotopoint=35,135 readpoint --page examples/pages/robin.page\n"
    "  pinhost mapscript Starling showmap readpoint --page examples/pages/starling.page\n"
    "  pinhost mapscript Kestrel gotopoint=35.681236,139.767125 readpoint --page examples/pages/kestrel.page\n"
    "  pinhost --program 'crane:running:other-window=Crane - copy' mapscript Crane getmapwnd showmap getmapwnd\n"
    "  pinhost --program 'crane:running:localserver=short:other-window=Crane - copy' mapscript Crane showmap getmapwnd\n"
    "  pinhost --program crane:running:copies=2 mapscript Crane close-window getmapwnd showmap getmapwnd\n"
    "  pinhost --program 'crane:view=7,2,10,20,810,620,128452449,503161650' --program-log mapscript Crane showmap\n"
    "  pinhost --program crane:nocreate mapscript Crane showmap ismapopen\n"
    "  pinhost --program dunlin-w2 --program-log mapscript Dunlin showmap openmap=0 ismapopen showmap readpoint\n"
    "  pinhost --program dunlin-sv:running mapscript Dunlin showmap stop-server readpoint close-window showmap\n"
    "  pinhost --program dunlin-sv2 mapscript Dunlin showmap close-window showmap getmapwnd gotopoint=35.5,139.25\n"
    "  pinhost --program dunlin-sv2:no-hwndmain --program dunlin-sv mapscript Dunlin showmap getmapwnd "
    "gotopoint=35.5,139.25\n";

// Gives nullptr for any BOOL that is neither TRUE nor FALSE, which BoolText relies on to tell such
// values apart.
const char* Bool(BOOL b) { return b == TRUE ? "TRUE" : b == FALSE ? "FALSE" : nullptr; }

// A value outside TRUE and FALSE prints as its number, so a plug-in answering 2 shows as "2"
// rather than passing as true.
std::string BoolText(BOOL b) { return Bool(b) ? Bool(b) : std::to_string(b); }

// One parsed step; only the field its name calls for is filled, and the others keep their
// defaults.
struct Step {
    std::string word;  // as typed
    std::string name;  // before '='
    pinlore::host::MapPosition to;  // gotopoint
    BOOL open = FALSE;              // openmap
};

// *with_usage: the error is about the form of the step, so the list of steps follows it; a refused value is a
// line of its own.
bool ParseStep(const std::string& word, Step* step, std::string* error, bool* with_usage) {
    *with_usage = true;
    step->word = word;
    // With no '=' the npos end makes name the whole word and value empty; "openmap=1" gives name
    // "openmap" and value "1".
    const size_t eq = word.find('=');
    step->name = word.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string() : word.substr(eq + 1);
    static const char* const kPlain[] = {"showmap",   "readpoint",    "ismapopen",
                                         "getmapwnd", "close-window", "stop-server"};
    for (const char* plain : kPlain) {
        if (step->name != plain) continue;
        // The test is on the '=' itself, so "showmap=" with an empty value is refused as well.
        if (eq == std::string::npos) return true;
        *error = "step " + step->name + " takes no value";
        return false;
    }
    if (step->name == "gotopoint") {
        // The split is at the first comma: "35.5,139.75" gives "35.5" and "139.75", and any
        // further comma stays in the longitude text for ParsePosition to judge.
        const size_t comma = value.find(',');
        if (comma == std::string::npos) {
            *error = "step " + word + ": expected gotopoint=LAT,LON in decimal degrees";
            return false;
        }
        std::string why;
        // Whatever ParsePosition decides, an error from here on is about the value, so with_usage
        // is cleared; only the missing comma above keeps the list of steps.
        const auto to = ParsePosition(value.substr(0, comma), value.substr(comma + 1), &why);
        if (to) step->to = *to;
        else *error = "step " + word + ": " + why;
        *with_usage = false;
        return to.has_value();
    }
    if (step->name == "openmap") {
        // Only the exact texts "0" and "1" count; "01", "true" or an empty value are refused.
        if (value == "0" || value == "1") {
            step->open = value == "1" ? TRUE : FALSE;
            return true;
        }
        *error = "step " + word + ": expected openmap=0 or openmap=1";
        return false;
    }
    *error = "unknown step \"" + word + "\"";
    return false;
}

// A stand-in program by its ProgID and its place among those of that ProgID: "DunlinSV.Map #2" is the second.
std::string NameOf(com_standin::Program* program) {
    const std::vector<com_standin::Program*> same = com_standin::Programs(program->Description().progId);
    // n counts from 1 through the programs of the same ProgID until it meets this one: with [A, B]
    // and B it gives 2, and a program absent from the list would get one more than the list's
    // size.
    size_t n = 1;
    while (n <= same.size() && same[n - 1] != program) ++n;
    return program->Description().progId + " #" + std::to_string(n);
}

// The program that made a window, by its executable, and which of the stand-in programs it is.
std::string OwnerOf(HWND window) {
    const std::string image = Utf8(ui::WindowProgram(window));
    // Programs are checked before browsers, and a browser's frame is named without its executable.
    for (com_standin::Program* p : com_standin::Programs())
        if (p->MainWindow() == window) return image + " (" + NameOf(p) + ")";
    for (com_standin::BrowserState* b : com_standin::LiveBrowsers())
        if (b->Frame() == window) return "the browser";
    // A window owned by neither, whose executable name comes back empty, is attributed to pinhost.
    return image.empty() ? "pinhost" : image;
}

std::string DescribeWindow(HWND window) {
    if (window == nullptr) return "NULL";
    if (!IsWindow(window)) return "a closed window";
    // GetWindowTextA cuts a longer title to fit the 1000-byte buffer.
    char title[1000] = "";
    GetWindowTextA(window, title, sizeof title);
    return "\"" + Utf8(title) + "\" of " + OwnerOf(window);
}

// The user closes every window of the map: the browser's frames and the programs' main windows.
std::string CloseWindows() {
    std::string closed;
    auto add = [&closed](const std::string& what) { closed += (closed.empty() ? "closed " : ", ") + what; };
    for (com_standin::BrowserState* b : com_standin::LiveBrowsers()) {
        // Frames already gone are skipped, so they are neither closed again nor reported.
        if (!IsWindow(b->Frame())) continue;
        b->CloseByUser();
        add("the browser");
    }
    for (com_standin::Program* p : com_standin::Programs()) {
        // Copies beside the program are left open, as the step's help promises, and windows
        // already closed are skipped.
        if (!IsWindow(p->MainWindow()) || StandInPrograms::IsBesideCopy(p)) continue;
        p->CloseWindow();
        add(NameOf(p));
    }
    // The result names what was closed in order, browsers first, e.g. "closed the browser, NAME
    // #1".
    return closed.empty() ? "no window open" : closed;
}

std::string StopServers() {
    std::string stopped;
    for (com_standin::Program* p : com_standin::Programs()) {
        // Only programs still alive are stopped and named; with none alive the step answers "no
        // program running".
        if (!p->Alive()) continue;
        p->Die(false);
        stopped += (stopped.empty() ? "stopped " : ", ") + NameOf(p);
    }
    return stopped.empty() ? "no program running" : stopped;
}

std::string Run(const Step& step, pinlore::host::MapPlugin& plugin) {
    const MapDllFunction& e = plugin.Entries();
    // Each branch returns the text printed after "STEP: "; the FALSE and NULL results are what
    // Verb_mapscript checks before adding its note.
    if (step.name == "showmap") return BoolText(e.ShowMap());
    if (step.name == "readpoint") {
        auto position = plugin.ReadPoint();
        return position ? FormatPosition(*position) : "NULL";
    }
    if (step.name == "gotopoint") return BoolText(plugin.WritePoint(step.to));
    if (step.name == "openmap") {
        e.OpenMap(step.open);
        return "done";
    }
    if (step.name == "ismapopen") return BoolText(e.IsMapOpen());
    if (step.name == "getmapwnd") return DescribeWindow(e.GetMapWnd());
    if (step.name == "close-window") return CloseWindows();
    // Any other name lands here, and ParseStep lets through no other name but stop-server.
    return StopServers();
}

}  // namespace

int Verb_mapscript(Context& ctx, const std::vector<std::string>& words) {
    int code = 0;
    // At least two positional words are required: the plug-in and one step.
    auto args = ParseArgs(ctx, words, kUsage, {}, {"--page"}, 2, words.size(), &code);
    if (!args) return code;
    std::vector<Step> steps(args->positional.size() - 1);
    for (size_t i = 0; i < steps.size(); ++i) {
        std::string error;
        bool with_usage = true;
        // Each word after the plug-in is parsed into the step at the same index.
        if (!ParseStep(args->positional[i + 1], &steps[i], &error, &with_usage)) {
            ctx.err << "pinhost: " << Shown(error) << "\n" << (with_usage ? kUsage : "");
            // Code 2 for a step that does not parse, returned while nothing has been loaded yet.
            return 2;
        }
    }
    // A nonzero result is the exit code of a page that could not be loaded.
    if (int page = LoadBrowserPage(ctx, *args)) return page;
    std::string error;
    pinlore::host::MapPlugin* plugin = ctx.MapPlugin(args->positional[0], true, &error);
    if (!plugin) return Fail(ctx, error);
    for (const Step& step : steps) {
        // Marking before each step limits the printed browser activity to what that step caused.
        const BrowserMark mark = MarkBrowser();
        const std::string result = Run(step, *plugin);
        // The steps that need the map's program: what the failure owes to there being none.
        const bool failed = result == "FALSE" || result == "NULL";
        // getmapwnd can also answer NULL but gets no note, since only these three steps count as
        // reaching the program.
        const bool reaches_program = step.name == "showmap" || step.name == "readpoint" || step.name == "gotopoint";
        ctx.out << step.word << ": " << result
                << (failed && reaches_program ? NoProgramNote(ctx, plugin->FileStem()) : std::string()) << "\n";
        PrintBrowserActivity(ctx, mark);
    }
    return 0;
}

}  // namespace pinhost
