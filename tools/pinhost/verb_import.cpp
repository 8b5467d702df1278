#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <system_error>
#include <utility>
#include <vector>

#include "host/file_save.h"
#include "host/point_io.h"
#include "pinhost.h"
#include "table.h"
#include "ui/headless.h"
#include "ui/ui.h"

namespace pinhost {

namespace {

// The one question a plug-in asks during an import: Ebony's car mode of a POIX file.
constexpr UINT kCarModeQuestion = 309;

// Set when --answer named no item of the question asked: why the import that went on is refused.
std::string g_no_such_item;

// The pipe copy being read, if any, for an interruption to remove: the signal thread ends the process without
// running destructors.
std::mutex& CopyMutex() {
    static std::mutex* mutex = new std::mutex;  // a signal may come while the process exits
    return *mutex;
}
std::pair<std::string, std::string>& CopyNames() {
    static auto* names = new std::pair<std::string, std::string>;  // folder, file
    return *names;
}

// A pipe's bytes, kept in a private folder of their own under the name the pipe was given, so that a plug-in may
// seek, reopen it and take its name as it would of a file. The folder goes with the copy.
class PipeCopy {
public:
    ~PipeCopy() { RemovePipeCopy(); }
    const std::string& Path() const { return path_; }

    // "" when the bytes of pipe are in Path(), else the one-line reason.
    std::string Take(const std::string& pipe) {
        const char* tmp = std::getenv("TMPDIR");
        std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/pinhost-XXXXXX";
        if (!::mkdtemp(folder.data()))
            return "cannot keep a copy of " + pipe + " in " + folder.substr(0, folder.rfind('/')) + Because(errno);
        {
            std::lock_guard<std::mutex> lock(CopyMutex());
            folder_ = folder;
            path_ = folder_ + "/" + std::filesystem::path(pipe).filename().string();
            CopyNames() = {folder_, path_};
        }
        const int in = ::open(pipe.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) return pipe + ": cannot open" + Because(errno);
        const auto cannot_keep = [&](int err) { return "cannot keep a copy of " + pipe + " in " + folder_ + Because(err); };
        const int out = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        std::string why = out < 0 ? cannot_keep(errno) : "";
        std::vector<char> buffer(1 << 16);  // off the stack, which may be small
        while (why.empty()) {
            const ssize_t n = ::read(in, buffer.data(), buffer.size());
            if (n == 0) break;
            if (n < 0) {
                if (errno != EINTR) why = pipe + ": read failed" + Because(errno);
                continue;
            }
            for (ssize_t done = 0; done < n && why.empty();) {
                const ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n - done));
                if (w >= 0) done += w;
                else if (errno != EINTR) why = cannot_keep(errno);
            }
        }
        if (out >= 0 && ::close(out) != 0 && why.empty()) why = cannot_keep(errno);
        ::close(in);
        return why;
    }

private:
    std::string folder_, path_;
};

// Every mention of from in text, as to.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

void RemovePipeCopy() {
    std::lock_guard<std::mutex> lock(CopyMutex());
    if (!CopyNames().second.empty()) ::unlink(CopyNames().second.c_str());
    if (!CopyNames().first.empty()) ::rmdir(CopyNames().first.c_str());
    CopyNames() = {};
}

bool InstallAnswer(Context& ctx, const Args& args, std::string* error) {
    if (!args.Has("--answer")) return true;
    const std::string answer = args.options.at("--answer");
    auto text = pinlore::host::Utf8ToCp932(answer);
    if (!text || answer.empty()) {
        *error = answer.empty() ? "--answer needs an item number or text, not an empty word"
                                : "--answer " + answer + ": the text has no CP932 form, so no item can be it";
        return false;
    }
    g_no_such_item.clear();
    char* end = nullptr;
    const long number = std::strtol(answer.c_str(), &end, 10);
    const bool by_number = *end == '\0' && number >= 0;
    std::ostream* err = &ctx.err;
    ui::SetModalScript(kCarModeQuestion, [=, cp932 = *text](HWND dialog) {
        HWND list = nullptr;
        for (HWND c : ui::GetChildWindows(dialog)) {
            ui::ControlInfo info;
            if (!list && ui::GetControlInfo(c, &info) && info.kind == ui::ControlKind::ComboBox) list = c;
        }
        ui::ControlInfo info;
        ui::GetControlInfo(list, &info);
        int item = -1;
        for (size_t i = 0; i < info.items.size(); ++i)
            if (by_number ? static_cast<long>(i) == number : info.items[i].first == cp932) item = static_cast<int>(i);
        if (item < 0) {
            g_no_such_item = "--answer " + answer + ": the question has no such item (";
            for (size_t i = 0; i < info.items.size(); ++i)
                g_no_such_item += (i ? ", " : "") + std::to_string(i) + " \"" + Utf8(info.items[i].first) + "\"";
            g_no_such_item += ")";
        } else {
            ui::SelectComboItem(list, item);
            *err << "pinhost: answered \"" << Utf8(info.items[static_cast<size_t>(item)].first) << "\"\n";
        }
        ui::PressEnter(dialog);
    });
    return true;
}

// Reads path with the plug-in into the host's store; 0 on success, else the exit code after the reason.
int ImportWithPlugin(Context& ctx, const std::string& plugin_name, const std::string& path) {
    std::string error;
    pinlore::host::Plugin* plugin = ctx.Plugin(plugin_name, true, &error);
    if (!plugin) return Fail(ctx, error);
    std::string name = plugin->FileStem();
    if (!plugin->Entries().CanImport()) return Refuse(ctx, name + " cannot import");
    if (int refused = RefuseDevice(ctx, path, name + " ")) return refused;
    struct stat st {};
    const bool special = ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
    // The memo files a V04 or DAT file's points have are read from beside it, and a pipe has no folder: read from
    // one, every memo would be lost without a word.
    if (special && pinlore::host::WritesSideFiles(plugin->ReadIdentity().guid))
        return Refuse(ctx, name + " cannot read " + path +
                               ": its memo files are read from beside the file it reads, and this is a pipe");
    PipeCopy copy;
    if (special) {
        // Opened once only: a writer must not meet a pipe that a check opened and closed again.
        if (std::string why = copy.Take(path); !why.empty()) return Fail(ctx, why);
    } else if (std::string why = pinlore::host::CannotRead(path); !why.empty()) {
        return Fail(ctx, why);
    }
    const BOOL read = ctx.Host().ImportFile(*plugin, special ? copy.Path() : path);
    if (!g_no_such_item.empty()) return Refuse(ctx, g_no_such_item);
    if (!read) return Fail(ctx, special ? Replaced(ctx.Host().LastFailure(), copy.Path(), path) : ctx.Host().LastFailure());
    // Some readers take any file and find nothing in one of another format: an empty document is then no
    // success to keep quiet about.
    if (ctx.Host().Store().points.empty() && ::stat(special ? copy.Path().c_str() : path.c_str(), &st) == 0 &&
        S_ISREG(st.st_mode) && st.st_size > 0) {
        ctx.EndProgress();
        ctx.err << "pinhost: warning: " << name << " read no points from " << Shown(path) << "\n";
    }
    return 0;
}

int Verb_import(Context& ctx, const std::vector<std::string>& words) {
    static const char* usage =
        "usage: pinhost import PLUGIN FILE [--csv | --json] [--answer ITEM]\n"
        "Reads FILE with the plug-in and prints its points as a table, or as the host's CSV or JSON.\n"
        "--answer: a question the plug-in asks while reading (Ebony: which car a POIX file is for) is answered\n"
        "with ITEM of its list, by position from 0 or by text (one it does not have is refused); without it the\n"
        "question's own choice stands. FILE may be a pipe (/dev/stdin), read whole first, but not for Aspen and\n"
        "Hazel, whose memo files lie beside the file; a device is refused.\n";
    int code = 0;
    auto args = ParseArgs(ctx, words, usage, {"--csv", "--json"}, {"--answer"}, 2, 2, &code);
    if (!args) return code;
    if (int refused = RefuseUnusableNames(ctx, {args->positional[1]})) return refused;
    if (int refused = RefuseBackslash(ctx, args->positional[1])) return refused;
    std::string answer_error;
    if (!InstallAnswer(ctx, *args, &answer_error)) return Refuse(ctx, answer_error);
    if (args->Has("--csv") && args->Has("--json")) return Refuse(ctx, "--csv and --json exclude each other");
    if (int rc = ImportWithPlugin(ctx, args->positional[0], args->positional[1])) return rc;
    ctx.EndProgress();
    const pinlore::host::PointStore& store = ctx.Host().Store();
    if (!args->Has("--csv") && !args->Has("--json")) {
        PrintPoints(ctx.out, store);
        return 0;
    }
    std::string error;
    auto format = args->Has("--csv") ? pinlore::host::PointFormat::Csv : pinlore::host::PointFormat::Json;
    if (!pinlore::host::WritePoints(store, format, ctx.out, &error))
        return Fail(ctx, ctx.out.good() ? error : "standard output: " + error);
    return 0;
}

}  // namespace pinhost
