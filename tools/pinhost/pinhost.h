// pinhost: the command-line face of the stand-in host. Each verb lives in its own file (verb_<name>.cpp), which
// defines int Verb_<name>(Context&, const std::vector<std::string>& words), and is listed once in verb_table.cpp.
#pragma once
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "host/map_host.h"
#include "progress.h"

namespace pinhost {

// The run of one command: where plug-ins and the registry file are, the host, the loaded plug-ins.
class Context {
public:
    Context(std::ostream& out, std::ostream& err) : out(out), err(err) {}
    ~Context();

    std::ostream& out;
    std::ostream& err;
    std::string plugin_dir;     // --plugin-dir, $PINHOST_PLUGIN_DIR, or the build's plug-in folder
    std::string registry_file;  // --registry, or the user's config folder
    std::string map_plugin_dir;  // --map-dir, $PINHOST_MAP_PLUGIN_DIR, or the build's map plug-in folder
    bool trace = false;         // --trace: the host logs every call, printed after the command
    bool progress = false;      // a progress line on err for long imports and exports (err is a terminal)
    bool map_programs = false;  // --program gave at least one stand-in map program

    pinlore::host::Host& Host();
    // A plug-in by name (file name without ".so", any case, or the display name) or by path; loaded once,
    // initialised with the host's table when asked. nullptr and *error on failure.
    pinlore::host::Plugin* Plugin(const std::string& name_or_path, bool initialize, std::string* error);
    // The same for a map plug-in, looked for in map_plugin_dir; initialised with the map host's table when asked.
    pinlore::host::MapPlugin* MapPlugin(const std::string& name_or_path, bool initialize, std::string* error);
    // The registry file: loaded before the first plug-in is initialised, saved when the command changed it.
    bool LoadRegistry(std::string* error);
    bool SaveRegistryIfChanged(std::string* error);
    // Unloads every plug-in (their exits run) before the host goes.
    void UnloadPlugins();
    // Ends the progress line, if one is shown, before the command prints its result or a reason.
    void EndProgress() {
        if (progress_line_) progress_line_->Finish();
    }
    // Where a line about the command's outcome goes: err when the file it wrote is standard output, which holds
    // what was written and nothing else; out otherwise.
    std::ostream& Status(const std::string& written_path);
    // With --trace, prints the host's call log to err, one call a line: Entry(arguments).
    void PrintTrace();

private:
    std::unique_ptr<pinlore::host::Host> host_;
    std::vector<std::unique_ptr<pinlore::host::Plugin>> plugins_;
    std::unique_ptr<pinlore::host::MapHost> map_host_;
    std::vector<std::unique_ptr<pinlore::host::MapPlugin>> map_plugins_;
    std::optional<std::string> registry_at_load_;
    std::unique_ptr<ProgressLine> progress_line_;
};

// The reason a plug-in's name was found in none of the files of dir.
std::string NoPluginIn(const std::string& name, const std::string& dir);

// The plug-in files of a folder: DIR/*.so and DIR/*/*.so, sorted by path. *error (else left as it is) says why
// when the folder or one of its subfolders could not be listed, which an empty answer must not hide.
std::vector<std::string> FindPluginFiles(const std::string& dir, std::string* error);

// Command-line words of a verb: --options (with a value where the verb says so) and positional words.
struct Args {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;  // "--csv" -> "", "--from" -> "Alder"
    bool Has(const std::string& option) const { return options.count(option) != 0; }
};
// Splits words; "--help" anywhere prints usage and answers nullopt with *exit_code 0; an unknown option or a
// wrong count of positional words prints the reason and usage and answers nullopt with *exit_code 2.
std::optional<Args> ParseArgs(Context& ctx, const std::vector<std::string>& words, const char* usage,
                              const std::vector<std::string>& flags, const std::vector<std::string>& valued,
                              size_t min_positional, size_t max_positional, int* exit_code);

// A position as a person types it, in decimal degrees: an optional sign, digits and an optional fraction (35,
// -33.8, .5, +139.25); no exponent, hexadecimal, inf or nan. The latitude lies within -90..90, the longitude within
// -180..180, both ends included. nullopt and a one-line *error otherwise.
std::optional<pinlore::host::MapPosition> ParsePosition(const std::string& latitude, const std::string& longitude,
                                                        std::string* error);

// An option page as a person sees it: title, dialog id, then one line a control with its kind, id, text, check
// state and list. Nothing for NULL.
void PrintPage(std::ostream& out, const char* title, HWND page);
// Types the words ID=TEXT (UTF-8) into the enabled controls of the pages; false and *error on the first it cannot.
bool TypeIntoPages(const std::vector<std::string>& words, const std::vector<HWND>& pages, std::string* error);

// The stand-in browser the web maps drive. InstallBrowser registers it (once) before a map plug-in loads;
// LoadBrowserPage sets the page's answers from the preset file of --page FILE, if given, and answers 0, or prints
// one line and answers 2 when the file cannot be read (a folder, a missing file) or holds a bad line;
// PrintBrowserActivity prints "Browser: URL" for each navigation and "Message box: TEXT" for each message box since
// the mark.
struct BrowserMark {
    size_t navigations = 0, messages = 0;
};
void InstallBrowser();
int LoadBrowserPage(Context& ctx, const Args& args);
BrowserMark MarkBrowser();
void PrintBrowserActivity(Context& ctx, const BrowserMark& since);
// "Message box: TEXT" for each message box not printed yet.
void PrintMessageBoxesNotPrinted(std::ostream& out);

// "latitude LAT, longitude LON", each in the shortest form that reads back to the same double.
std::string FormatPosition(const pinlore::host::MapPosition& p);

// The points --points names: 1-based numbers and ranges of them ("1-100", "5,9,20-40"), kept as 0-based
// [first, end) in the order typed. nullopt and *error when the text is anything else.
struct PointChoice {
    std::vector<std::pair<size_t, size_t>> ranges;
};
std::optional<PointChoice> ParsePointChoice(const std::string& text, std::string* error);
// The points an export hands over, as its entry takes them: the range [first, end), or the index list.
struct PointSelection {
    int first = 0, end = 0;
    std::optional<std::vector<int>> index_list;
    size_t Count() const { return index_list ? index_list->size() : static_cast<size_t>(end - first); }
};
// Every one of count points without a choice; else the chosen ones, in the input's order and each once, as one
// range when they follow each other. nullopt and *error when a number lies past count (source names the input).
std::optional<PointSelection> SelectPoints(const PointChoice* choice, size_t count, const std::string& source,
                                           std::string* error);
// "1 point", "300 points".
std::string CountOf(size_t n, const char* thing);
// What an export handed its writer: how many points, and how many of those the writer left out of the file for
// want of a save mark (the host saw it ask nothing of them but that mark).
struct HandedOver {
    size_t points = 0;
    size_t unsaved_left_out = 0;
};
// The points a file got: "3 points", or "2 of 3 points" when the writer left some out.
std::string PointsWritten(const HandedOver& handed);
// What follows the outcome line's names: " (1 not marked for saving)" when the writer left points out, else "".
std::string LeftOut(const HandedOver& handed);

// " (reason)" for a call that failed with err; one that failed for want of memory ends the command as out of
// memory instead (std::bad_alloc), never as the fault of the file it named.
std::string Because(int err);
// Prints "pinhost: <reason>" and answers 1.
int Fail(Context& ctx, const std::string& reason);
// The same for a command line that cannot be run as given (a usage refusal): answers 2.
int Refuse(Context& ctx, const std::string& reason);
// For the signal thread, before it ends the process: removes the private copy of a pipe being read.
void RemovePipeCopy();

// What pinhost says of "--" and of --option=value: neither is understood, the value is the next word.
extern const char kNoDoubleDash[];
std::string OptionWithEquals(const std::string& word);

// 0 when every one of names can name a file, else the refusal printed and its exit code (2): an empty word, "-"
// (standard input or output are named /dev/stdin and /dev/stdout).
int RefuseUnusableNames(Context& ctx, const std::vector<std::string>& names);
// 0 unless name, to be given to a plug-in, holds a backslash; else the refusal printed and its exit code (2).
int RefuseBackslash(Context& ctx, const std::string& name);

// 0 unless path names (links followed) a device, which is never read; else the refusal printed, "READER cannot
// read PATH: it is a device", and its exit code (2).
int RefuseDevice(Context& ctx, const std::string& path, const std::string& reader);

// 0 when path names one of the host's own point files (.csv or .json) and no device, else the refusal printed and
// its exit code.
int RefuseUnlessPointFile(Context& ctx, const std::string& path);

// What a map plug-in's failure line adds when the map needs a desktop program and --program gave none: "" for the
// other maps, and whenever a program was given.
std::string NoProgramNote(const Context& ctx, const std::string& map_stem);
// "Crane did not show its map", with that note.
std::string MapFailed(const Context& ctx, const pinlore::host::MapPlugin& map, const std::string& what);

// CP932 text for the terminal.
std::string Utf8(const std::string& cp932);
// Text holding names (a file's, a folder's, a word typed) as a line shows it: control bytes escaped (\n, \xHH).
// Every line pinhost prints about a command passes its names through here; what a command writes as its output
// (a point file on standard output) does not.
std::string Shown(const std::string& text);

using VerbFunction = int (*)(Context&, const std::vector<std::string>&);
struct Verb {
    const char* name;
    const char* summary;
    VerbFunction run;
};
const std::vector<Verb>& Verbs();

}  // namespace pinhost
