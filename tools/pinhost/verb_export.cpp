#include <ostream>

#include "host/file_save.h"
#include "host/point_io.h"
#include "pinhost.h"

namespace pinhost {

// Writes the host's store to path with the plug-in; 0 on success, else the exit code after the reason.
int ExportWithPlugin(Context& ctx, const std::string& plugin_name, const std::string& path) {
    std::string error;
    pinlore::host::Plugin* plugin = ctx.Plugin(plugin_name, true, &error);
    if (!plugin) return Fail(ctx, error);
    std::string name = plugin->FileStem();
    if (!plugin->Entries().CanExport()) return Refuse(ctx, name + " cannot export");
    if (pinlore::host::WritesSideFiles(plugin->ReadIdentity().guid) && !pinlore::host::CanHoldSideFiles(path)) {
        ctx.EndProgress();
        ctx.err << "pinhost: " << name << " cannot write to " << path
                << ": its memo files go beside the file it writes, and this is standard output, a device or a pipe\n";
        return 2;
    }
    if (std::string why = pinlore::host::CannotWrite(path); !why.empty()) return Fail(ctx, why);
    if (!ctx.Host().ExportFile(*plugin, path)) return Fail(ctx, ctx.Host().LastFailure());
    return 0;
}

int Verb_export(Context& ctx, const std::vector<std::string>& words) {
    static const char* usage =
        "usage: pinhost export PLUGIN POINTS OUT\n"
        "Loads the host's points from POINTS (.csv or .json) and writes them to OUT with the plug-in.\n";
    int code = 0;
    auto args = ParseArgs(ctx, words, usage, {}, {}, 3, 3, &code);
    if (!args) return code;
    if (int refused = RefuseUnlessPointFile(ctx, args->positional[1])) return refused;
    std::string error;
    if (!pinlore::host::LoadPointsFile(args->positional[1], ctx.Host().Store(), &error)) return Fail(ctx, error);
    if (int rc = ExportWithPlugin(ctx, args->positional[0], args->positional[2])) return rc;
    ctx.EndProgress();
    ctx.Status(args->positional[2]) << "wrote " << args->positional[2] << " from " << ctx.Host().Store().points.size() << " points\n";
    return 0;
}

}  // namespace pinhost
