#include <sys/stat.h>

#include <cstdlib>
#include <ostream>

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

}  // namespace

bool InstallAnswer(Context& ctx, const Args& args, std::string* error) {
    if (!args.Has("--answer")) return true;
    const std::string answer = args.options.at("--answer");
    auto text = pinlore::host::Utf8ToCp932(answer);
    if (!text || answer.empty()) {
        *error = "--answer needs an item number or text";
        return false;
    }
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
            *err << "pinhost: the question has no item \"" << answer << "\"; its own choice stands\n";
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
    if (!plugin->Entries().CanImport()) return Fail(ctx, name + " cannot import");
    if (std::string why = pinlore::host::CannotRead(path); !why.empty()) return Fail(ctx, why);
    if (!ctx.Host().ImportFile(*plugin, path)) return Fail(ctx, ctx.Host().LastFailure());
    // Some readers take any file and find nothing in one of another format: an empty document is then no
    // success to keep quiet about.
    struct stat st {};
    if (ctx.Host().Store().points.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        ctx.EndProgress();
        ctx.err << "pinhost: warning: " << name << " read no points from " << path << "\n";
    }
    return 0;
}

int Verb_import(Context& ctx, const std::vector<std::string>& words) {
    static const char* usage =
        "usage: pinhost import PLUGIN FILE [--csv | --json] [--answer ITEM]\n"
        "Reads FILE with the plug-in and prints its points as a table, or as the host's CSV or JSON.\n"
        "--answer: a question the plug-in asks while reading (Ebony: which car a POIX file is for) is answered\n"
        "with ITEM of its list, by position from 0 or by text; without it the question's own choice stands.\n";
    int code = 0;
    auto args = ParseArgs(ctx, words, usage, {"--csv", "--json"}, {"--answer"}, 2, 2, &code);
    if (!args) return code;
    std::string answer_error;
    if (!InstallAnswer(ctx, *args, &answer_error)) return Fail(ctx, answer_error);
    if (args->Has("--csv") && args->Has("--json")) return Fail(ctx, "--csv and --json exclude each other");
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
