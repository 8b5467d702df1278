/*
 * Holds pinhost's shared command context. Its host is made on first use, with call tracing and an
 * optional progress line. Plug-ins and map plug-ins are found by path, by file name or by display
 * name, and each canonical path is loaded once. The registry is read from a REGEDIT4 file before
 * the first initialization and written back only when its text changed. The file also parses
 * command words into options and positionals and checks latitude and longitude digit by digit. It
 * builds the one-line failure and refusal messages, which exit with 1 and 2.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <new>
#include <system_error>

#include "host/file_save.h"
#include "host/point_io.h"
#include "pinhost.h"
#include "platform/registry.h"
#include "platform/shown_name.h"

namespace fs = std::filesystem;
using pinlore::host::Host;
using pinlore::host::Plugin;

namespace pinhost {
namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// "-33.8" is a value (a southern latitude), not an option.
bool IsNegativeNumber(const std::string& w) {
    auto digit = [&](size_t i) { return i < w.size() && std::isdigit(static_cast<unsigned char>(w[i])); };
    // "-3" and "-.5" are values; "-", "-x" and "-." are not.
    return w.size() > 1 && w[0] == '-' && (digit(1) || (w[1] == '.' && digit(2)));
}

bool LooksLikePath(const std::string& s) {
    // Any slash, or a name ending in .so, is used as given rather than looked up in the plug-in
    // folder.
    return s.find('/') != std::string::npos || (s.size() > 3 && s.compare(s.size() - 3, 3, ".so") == 0);
}

}  // namespace

// Plug-ins are released here in the body, before members such as the host are destroyed.
Context::~Context() { UnloadPlugins(); }

std::string NoPluginIn(const std::string& name, const std::string& dir) {
    return "no plug-in \"" + name + "\" in " + (dir.empty() ? "(no folder)" : dir);
}

// Status goes to err when the written file is standard output itself (same device and inode), so
// it does not mix into the data; if either stat fails, it goes to out.
std::ostream& Context::Status(const std::string& written_path) {
    struct stat file {}, standard_output {};
    const bool same = ::stat(written_path.c_str(), &file) == 0 && ::fstat(STDOUT_FILENO, &standard_output) == 0 &&
                      file.st_dev == standard_output.st_dev && file.st_ino == standard_output.st_ino;
    return same ? err : out;
}

Host& Context::Host() {
    if (host_) return *host_;
    // Made once: trace and progress are read only now, so later changes to them do not reach an
    // existing host.
    host_ = std::make_unique<pinlore::host::Host>();
    host_->SetCallLogging(trace);
    if (progress) {
        progress_line_ = std::make_unique<ProgressLine>(err, SteadySeconds);
        // The callback keeps only a raw pointer; progress_line_ owns the line.
        host_->SetProgress([line = progress_line_.get()](bool exporting, size_t done, size_t total) {
            line->Update(exporting, done, total);
        });
    }
    return *host_;
}

void Context::PrintTrace() {
    // The progress line is ended even when no trace is printed.
    EndProgress();
    if (!trace || !host_) return;
    for (const pinlore::host::CallRecord& call : host_->Calls())
        err << call.name << "(" << Shown(Utf8(call.args)) << ")\n";
}

void Context::UnloadPlugins() {
    while (!plugins_.empty()) plugins_.pop_back();
    while (!map_plugins_.empty()) map_plugins_.pop_back();
}

namespace {

// The file of a plug-in named by path, by file name (any case) in dir, or by display name (Loader::Load(f, nullptr)
// and its ReadIdentity().display_name); empty and *error when there is none.
template <class Loader>
std::string ResolvePluginPath(const std::string& name_or_path, const std::string& dir, std::string* error) {
    if (LooksLikePath(name_or_path)) return name_or_path;
    std::string listing;
    // Problems met while listing go into listing, which becomes the error only if nothing matches.
    std::vector<std::string> files = FindPluginFiles(dir, &listing);
    for (const std::string& f : files)
        if (Lower(fs::path(f).stem().string()) == Lower(name_or_path)) return f;
    // Not a file name: try the display names.
    auto wanted = pinlore::host::Utf8ToCp932(name_or_path);
    for (const std::string& f : files) {
        // Each file is loaded only to read its identity, and that load is dropped when the
        // iteration ends.
        auto p = Loader::Load(f, nullptr);
        if (p && wanted && Lower(p->ReadIdentity().display_name) == Lower(*wanted)) return f;
    }
    *error = !listing.empty() ? listing : NoPluginIn(name_or_path, dir);
    return std::string();
}

// The loaded plug-in of path, loaded now when it is not yet.
template <class P>
P* LoadOnce(std::vector<std::unique_ptr<P>>& loaded, const std::string& path, std::string* error) {
    // A path that cannot be made canonical (a folder on its way that may not be searched) stands as given.
    auto canonical = [](const std::string& p) {
        std::error_code ec;
        fs::path c = fs::weakly_canonical(p, ec);
        return ec ? fs::path(p) : c;
    };
    // Canonical forms let ./x.so, x.so and a path through a symlink find the same loaded module.
    for (auto& p : loaded)
        if (canonical(p->Path()) == canonical(path)) return p.get();
    // On failure, Load's reason is left in *error and nothing is stored.
    auto p = P::Load(path, error);
    if (!p) return nullptr;
    loaded.push_back(std::move(p));
    return loaded.back().get();
}

}  // namespace

Plugin* Context::Plugin(const std::string& name_or_path, bool initialize, std::string* error) {
    std::string path = ResolvePluginPath<pinlore::host::Plugin>(name_or_path, plugin_dir, error);
    if (path.empty()) return nullptr;
    if (initialize) Host();  // the host outlives every plug-in
    pinlore::host::Plugin* plugin = LoadOnce(plugins_, path, error);
    if (!plugin) return nullptr;
    if (initialize) {
        // The registry is read before Initialize; if that fails, the plug-in stays loaded but
        // uninitialized.
        if (!LoadRegistry(error)) return nullptr;
        plugin->Initialize(Host().Table());
    }
    return plugin;
}

pinlore::host::MapPlugin* Context::MapPlugin(const std::string& name_or_path, bool initialize, std::string* error) {
    std::string path = ResolvePluginPath<pinlore::host::MapPlugin>(name_or_path, map_plugin_dir, error);
    if (path.empty()) return nullptr;
    InstallBrowser();  // the web maps create their browser window through COM
    // Made only when initializing, so a load without initialization leaves map_host_ null.
    if (initialize && !map_host_) map_host_ = std::make_unique<pinlore::host::MapHost>();
    pinlore::host::MapPlugin* plugin = LoadOnce(map_plugins_, path, error);
    if (!plugin) return nullptr;
    if (initialize) {
        if (!LoadRegistry(error)) return nullptr;
        plugin->Initialize(map_host_->Table());
    }
    return plugin;
}

bool Context::LoadRegistry(std::string* error) {
    // A stored snapshot means the registry was already read.
    if (registry_at_load_) return true;
    struct stat st {};
    // A missing file (ENOENT) leaves the registry as it stands; any other stat failure, such as a
    // folder that may not be searched, is reported.
    if (::stat(registry_file.c_str(), &st) == 0) {
        std::string bytes;
        if (!pinlore::host::LoadFile(registry_file, bytes, error)) return false;
        if (!platform::RegistryFromText(bytes)) {
            *error = "cannot read the registry file " + registry_file + ": it is not in the REGEDIT4 form";
            return false;
        }
    } else if (errno != ENOENT) {
        const std::string folder = fs::path(registry_file).parent_path().string();
        const int err = errno;
        *error = "cannot reach the settings folder " + (folder.empty() ? std::string(".") : folder) + Because(err);
        return false;
    }
    std::string text;
    // This text is the snapshot that SaveRegistryIfChanged compares against.
    platform::RegistryToText(text);
    registry_at_load_ = text;
    return true;
}

bool Context::SaveRegistryIfChanged(std::string* error) {
    // Without a snapshot the registry was never loaded, so nothing is written.
    if (!registry_at_load_) return true;
    std::string text;
    if (!platform::RegistryToText(text)) {
        *error = "the registry holds a name the registry file cannot carry";
        return false;
    }
    // Unchanged text skips the write and leaves the file and its folder untouched.
    if (text == *registry_at_load_) return true;
    std::error_code ec;
    fs::path parent = fs::path(registry_file).parent_path();
    // The comma expression runs create_directories and then tests ec; a folder that already exists
    // is no error.
    if (!parent.empty() && (fs::create_directories(parent, ec), ec)) {
        *error = "cannot make the settings folder " + parent.string() + Because(ec.value());
        return false;
    }
    // Cleared so that a save which fails without setting errno gets no stale reason.
    errno = 0;
    if (!platform::RegistrySave(registry_file.c_str())) {
        const int err = errno;
        *error = "cannot write the registry file " + registry_file;
        if (err != 0) *error += Because(err);
        return false;
    }
    return true;
}

std::vector<std::string> FindPluginFiles(const std::string& dir, std::string* error) {
    std::vector<std::string> found;
    std::error_code ec;
    auto failed = [&](const std::string& what, int err) {
        // Only the first failure is kept.
        if (error->empty()) *error = "cannot " + what + Because(err);
    };
    // An empty folder name gives no files and no error.
    if (dir.empty()) return found;
    struct stat st {};
    // err is stat's errno, ENOTDIR for something that is not a folder, or 0 for a folder, which
    // skips the branch.
    if (const int err = ::stat(dir.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR) {
        failed("list the plug-in folder " + dir, err);
        return found;
    }
    // A module whose kind cannot be looked at may be the one asked for: its reason, not "no plug-in", is the answer.
    // One that went away meanwhile is simply not there.
    auto take = [&](const fs::path& p) {
        // Only the exact lowercase extension .so counts.
        if (p.extension() != ".so") return;
        if (fs::is_regular_file(p, ec)) found.push_back(p.string());
        else if (ec && ec != std::errc::no_such_file_or_directory) failed("look at the plug-in " + p.string(), ec.value());
    };
    // Stepping with an error code: the range-for's step throws on a folder that fails part-way.
    auto each = [&](const fs::path& folder, auto&& visit) {
        std::error_code step;
        for (fs::directory_iterator it(folder, step), end; !step && it != end; it.increment(step)) visit(*it);
        if (step) failed("list the plug-in folder " + folder.string(), step.value());
    };
    each(dir, [&](const fs::directory_entry& e) {
        // Searches dir and one level of subfolders; entries inside a subfolder go straight to
        // take, so deeper folders are never entered.
        if (e.is_directory(ec)) each(e.path(), [&](const fs::directory_entry& inner) { take(inner.path()); });
        else if (ec && ec != std::errc::no_such_file_or_directory) failed("look at " + e.path().string(), ec.value());
        else take(e.path());
    });
    // Sorted so that the first match in ResolvePluginPath does not depend on the order the
    // directory lists its entries.
    std::sort(found.begin(), found.end());
    return found;
}

std::optional<Args> ParseArgs(Context& ctx, const std::vector<std::string>& words, const char* usage,
                              const std::vector<std::string>& flags, const std::vector<std::string>& valued,
                              size_t min_positional, size_t max_positional, int* exit_code) {
    // Every usage error prints its reason and the usage text and sets exit code 2.
    auto usage_error = [&](const std::string& why) -> std::optional<Args> {
        ctx.err << "pinhost: " << Shown(why) << "\n" << usage;
        *exit_code = 2;
        return std::nullopt;
    };
    Args args;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // Help stops at once with exit 0, but an error in an earlier word is reported first, and a
        // --help taken as an option's value stays a value.
        if (w == "--help" || w == "-h") {
            ctx.out << usage;
            *exit_code = 0;
            return std::nullopt;
        }
        // A lone "-" and a negative number such as -33.8 are positional.
        if (w.size() > 1 && w[0] == '-' && !IsNegativeNumber(w)) {
            const auto known = [&](const std::string& o) {
                return std::find(flags.begin(), flags.end(), o) != flags.end() ||
                       std::find(valued.begin(), valued.end(), o) != valued.end();
            };
            if (w == "--") return usage_error(kNoDoubleDash);
            // --page=x for a known option is refused with a hint; an unknown option with = falls
            // through to "unknown option".
            if (const size_t equals = w.find('='); equals != std::string::npos && known(w.substr(0, equals)))
                return usage_error(OptionWithEquals(w));
            if (std::find(flags.begin(), flags.end(), w) != flags.end()) {
                args.options[w] = "";
            } else if (std::find(valued.begin(), valued.end(), w) != valued.end()) {
                if (i + 1 >= words.size()) return usage_error(w + " needs a value");
                // The next word is the value even when it begins with -; a repeated option keeps
                // its last value.
                args.options[w] = words[++i];
            } else {
                return usage_error("unknown option " + w);
            }
        } else {
            args.positional.push_back(w);
        }
    }
    // Counts are checked only after every word, so an unknown option is reported before a missing
    // argument.
    if (args.positional.size() < min_positional) return usage_error("missing arguments");
    if (args.positional.size() > max_positional) return usage_error("too many arguments");
    return args;
}

namespace {

enum class Degrees { kValue, kNotDecimal, kOutOfRange };

// The bound is compared on the digits, not on the double: 90.000000000000000001 lies past 90 although it reads as
// 90.0, and a thousand-digit number never becomes a double at all.
Degrees ParseDegrees(const std::string& text, const std::string& bound, double* value) {
    auto digits_from = [&](size_t i) {
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        return i;
    };
    // An optional sign is skipped; the whole part runs from there to the first non-digit.
    const size_t whole_begin = text.empty() || (text[0] != '+' && text[0] != '-') ? 0 : 1;
    const size_t whole_end = digits_from(whole_begin);
    size_t fraction_begin = whole_end, fraction_end = whole_end;
    if (whole_end < text.size() && text[whole_end] == '.') fraction_end = digits_from(fraction_begin = whole_end + 1);
    // Trailing characters are rejected, and so is a text with no digit, such as "", "-" or ".";
    // "5." and ".5" get past this check.
    if (fraction_end != text.size() || (whole_end == whole_begin && fraction_end == fraction_begin))
        return Degrees::kNotDecimal;
    // Leading zeros are dropped up to whole_end, so "0090" compares as "90" and "000" as an empty
    // string.
    const size_t significant = std::min(text.find_first_not_of('0', whole_begin), whole_end);
    const std::string whole = text.substr(significant, whole_end - significant);
    const bool fraction = text.find_first_not_of('0', fraction_begin) < fraction_end;
    // Against bound 90: "100" is longer, "91" is greater and "90.5" is equal with a nonzero
    // fraction, so all three are out of range; "90.000" and "-90" are in.
    if (whole.size() > bound.size() ||
        (whole.size() == bound.size() && (whole > bound || (whole == bound && fraction))))
        return Degrees::kOutOfRange;
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);  // from_chars takes no plus sign
    auto r = std::from_chars(first, text.data() + text.size(), *value, std::chars_format::fixed);
    // The whole text must be consumed as a fixed-format number.
    return r.ec == std::errc() && r.ptr == text.data() + text.size() ? Degrees::kValue : Degrees::kNotDecimal;
}

}  // namespace

std::optional<pinlore::host::MapPosition> ParsePosition(const std::string& latitude, const std::string& longitude,
                                                        std::string* error) {
    pinlore::host::MapPosition p;
    const struct {
        const char* name;
        const std::string& text;
        const char* bound;
        double* value;
    } parts[] = {{"latitude", latitude, "90", &p.latitude}, {"longitude", longitude, "180", &p.longitude}};
    for (const auto& part : parts) {
        const Degrees d = ParseDegrees(part.text, part.bound, part.value);
        if (d == Degrees::kValue) continue;
        *error = std::string(part.name) + " \"" + part.text + "\" " +
                 (d == Degrees::kNotDecimal
                      ? "is not a number in decimal degrees (digits, an optional sign and fraction)"
                      : std::string("lies outside -") + part.bound + " to " + part.bound);
        // Stops at the first bad part, so a bad latitude hides a bad longitude.
        return std::nullopt;
    }
    return p;
}

std::string Because(int err) {
    // Out of memory is thrown as bad_alloc instead of being folded into a message.
    if (err == ENOMEM) throw std::bad_alloc();
    // Gives the errno text in parentheses with a leading space, to be appended to a message.
    return " (" + std::generic_category().message(err) + ")";
}

int Fail(Context& ctx, const std::string& reason) {
    ctx.EndProgress();
    // The one line of a failure: whatever names it holds, a control byte in one shows as such.
    ctx.err << "pinhost: " << Shown(reason) << "\n";
    // Exit code 1 marks a failure; Refuse prints the same line but returns 2.
    return 1;
}

int Refuse(Context& ctx, const std::string& reason) {
    Fail(ctx, reason);
    return 2;
}

const char kNoDoubleDash[] =
    "-- is not understood: options and names may come in any order, and a name that begins with - is written ./-NAME";

std::string OptionWithEquals(const std::string& word) {
    const std::string option = word.substr(0, word.find('='));
    // "--page=a.htm" gives "--page=a.htm: the value of --page is the next word (--page a.htm)".
    return word + ": the value of " + option + " is the next word (" + option + " " + word.substr(option.size() + 1) +
           ")";
}

int RefuseUnusableNames(Context& ctx, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        // Stops at the first unusable name.
        if (name.empty()) return Refuse(ctx, "an empty word names no file");
        if (name == "-")
            return Refuse(ctx, "- is not standard input or output here: name /dev/stdin or /dev/stdout, or ./- for a "
                               "file called -");
    }
    return 0;
}

int RefuseBackslash(Context& ctx, const std::string& name) {
    // A plug-in takes a backslash for a folder separator, as its own paths use one (the memo folder beside its
    // file), and nothing can tell one the user typed from one it added: such a name would be another file than the
    // one typed, so it is none. The host's own files keep a backslash as the byte it is.
    if (name.find('\\') == std::string::npos) return 0;
    return Refuse(ctx, name + ": a backslash in a file name is refused (a plug-in would take it for a folder "
                              "separator); use / between folders");
}

int RefuseDevice(Context& ctx, const std::string& path, const std::string& reader) {
    // A device is never read to its end (a terminal, /dev/zero); /dev/null, which is, holds no file either.
    struct stat st {};
    // A path that cannot be stat'ed, or that is not a character or block device, passes, and the
    // reader reports its own error.
    if (::stat(path.c_str(), &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))) return 0;
    return Refuse(ctx, reader + "cannot read " + path + ": it is a device, not a file or a pipe");
}

int RefuseUnlessPointFile(Context& ctx, const std::string& path) {
    // A path whose point format is known still has to pass the device check.
    if (pinlore::host::PointFormatOf(path)) return RefuseDevice(ctx, path, "");
    return Refuse(ctx, path + ": not a .csv or .json file (the host's own point files)");
}

std::string NoProgramNote(const Context& ctx, const std::string& map_stem) {
    const std::string map = Lower(map_stem);
    // The note is given only for the maps crane and dunlin, matched by stem with case folded, and
    // only when no map program was given.
    if (ctx.map_programs || (map != "crane" && map != "dunlin")) return std::string();
    return ": no --program was given, so no map program is installed";
}

std::string MapFailed(const Context& ctx, const pinlore::host::MapPlugin& map, const std::string& what) {
    return map.FileStem() + " " + what + NoProgramNote(ctx, map.FileStem());
}

// Lossy: bytes with no UTF-8 form do not stop the conversion.
std::string Utf8(const std::string& cp932) { return pinlore::host::Cp932ToUtf8Lossy(cp932); }

std::string Shown(const std::string& text) { return platform::ShownName(text); }

}  // namespace pinhost
