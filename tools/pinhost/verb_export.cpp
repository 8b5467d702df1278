#include <ostream>

#include "host/file_save.h"
#include "host/point_io.h"
#include "pinhost.h"

namespace pinhost {

// Writes the host's store, or the points chosen of it, to path with the plug-in; 0 on success, else the exit code
// after the reason. source names where the points came from; *handed_over what the plug-in was given and left out.
int ExportWithPlugin(Context& ctx, const std::string& plugin_name, const std::string& path, const std::string& source,
                     const PointChoice* choice, HandedOver* handed_over) {
    std::string error;
    pinlore::host::Plugin* plugin = ctx.Plugin(plugin_name, true, &error);
    if (!plugin) return Fail(ctx, error);
    std::string name = plugin->FileStem();
    if (!plugin->Entries().CanExport()) return Refuse(ctx, name + " cannot export");
    if (pinlore::host::WritesSideFiles(plugin->ReadIdentity().guid) && !pinlore::host::CanHoldSideFiles(path)) {
        return Refuse(ctx, name + " cannot write to " + path +
                               ": its memo files go beside the file it writes, and this is standard output, a device or"
                               " a pipe");
    }
    pinlore::host::Host& host = ctx.Host();
    auto chosen = SelectPoints(choice, host.Store().points.size(), source, &error);
    if (!chosen) return Refuse(ctx, error);
    const std::vector<int>* list = chosen->index_list ? &*chosen->index_list : nullptr;
    // A writer of a fixed number of records relies on never being given more than its limit, and the user's
    // choice of limit (where the plug-in offers one) is the plug-in's current one: asked only now, after the
    // settings were loaded.
    const int limit = plugin->Entries().GetPointLimit();
    const size_t to_save = host.PointsToSave(chosen->first, chosen->end, list);
    if (limit >= 0 && to_save > static_cast<size_t>(limit)) {
        const std::string keeps = Utf8(plugin->ReadIdentity().display_name) + " keeps at most " +
                                  CountOf(static_cast<size_t>(limit), "point") + "; ";
        // With a limit of none at all no choice of points can help: the limit is the plug-in's setting.
        return Fail(ctx, keeps + (choice ? "--points chose " + std::to_string(to_save) + " to save from " + source
                                  : limit == 0
                                      ? source + " has " + std::to_string(to_save) +
                                            " to save (its options set the limit to 0: pinhost options " + name + ")"
                                      : source + " has " + std::to_string(to_save) +
                                            " to save (choose them with --points)"));
    }
    if (std::string why = pinlore::host::CannotWrite(path); !why.empty()) return Fail(ctx, why);
    if (!host.ExportFile(*plugin, path, chosen->first, chosen->end, list)) return Fail(ctx, host.LastFailure());
    *handed_over = {chosen->Count(), host.UnsavedLeftOut()};
    return 0;
}

// --points LIST into *choice, when given; false and *exit_code 2 after the reason and usage for a list that is none.
bool PointsOption(Context& ctx, const Args& args, const char* usage, std::optional<PointChoice>* choice,
                  int* exit_code) {
    if (!args.Has("--points")) return true;
    std::string error;
    *choice = ParsePointChoice(args.options.at("--points"), &error);
    if (*choice) return true;
    ctx.err << "pinhost: " << error << "\n" << usage;
    *exit_code = 2;
    return false;
}

int Verb_export(Context& ctx, const std::vector<std::string>& words) {
    static const char* usage =
        "usage: pinhost export PLUGIN POINTS OUT [--points LIST]\n"
        "Loads the host's points from POINTS (.csv or .json) and writes them to OUT with the plug-in.\n"
        "--points: only these points, by number in POINTS from 1 (1-100, 5,9,20-40); a plug-in that keeps at\n"
        "most so many points refuses more.\n";
    int code = 0;
    auto args = ParseArgs(ctx, words, usage, {}, {"--points"}, 3, 3, &code);
    if (!args) return code;
    if (int refused = RefuseUnusableNames(ctx, {args->positional[1], args->positional[2]})) return refused;
    if (int refused = RefuseBackslash(ctx, args->positional[2])) return refused;
    std::optional<PointChoice> choice;
    if (!PointsOption(ctx, *args, usage, &choice, &code)) return code;
    const std::string& source = args->positional[1];
    const std::string& out = args->positional[2];
    if (int refused = RefuseUnlessPointFile(ctx, source)) return refused;
    std::string error;
    if (!pinlore::host::LoadPointsFile(source, ctx.Host().Store(), &error)) return Fail(ctx, error);
    HandedOver handed_over;
    if (int rc = ExportWithPlugin(ctx, args->positional[0], out, source, choice ? &*choice : nullptr,
                                  &handed_over))
        return rc;
    ctx.EndProgress();
    ctx.Status(out) << "wrote " << Shown(out) << " from " << PointsWritten(handed_over) << LeftOut(handed_over)
                    << "\n";
    return 0;
}

}  // namespace pinhost
