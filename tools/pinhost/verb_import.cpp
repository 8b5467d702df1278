#include <fstream>
#include <ostream>

#include "host/point_io.h"
#include "pinhost.h"
#include "table.h"

namespace pinhost {

// Reads path with the plug-in into the host's store; 0 on success, else the exit code after the reason.
int ImportWithPlugin(Context& ctx, const std::string& plugin_name, const std::string& path) {
    std::string error;
    pinlore::host::Plugin* plugin = ctx.Plugin(plugin_name, true, &error);
    if (!plugin) return Fail(ctx, error);
    std::string name = plugin->FileStem();
    if (!plugin->Entries().CanImport()) return Fail(ctx, name + " cannot import");
    if (!std::ifstream(path, std::ios::binary)) return Fail(ctx, "cannot open " + path);
    if (!ctx.Host().ImportFile(*plugin, path)) return Fail(ctx, name + " could not read " + path);
    return 0;
}

int Verb_import(Context& ctx, const std::vector<std::string>& words) {
    static const char* usage =
        "usage: pinhost import PLUGIN FILE [--csv | --json]\n"
        "Reads FILE with the plug-in and prints its points as a table, or as the host's CSV or JSON.\n";
    int code = 0;
    auto args = ParseArgs(ctx, words, usage, {"--csv", "--json"}, {}, 2, 2, &code);
    if (!args) return code;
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
    if (!pinlore::host::WritePoints(store, format, ctx.out, &error)) return Fail(ctx, error);
    return 0;
}

}  // namespace pinhost
