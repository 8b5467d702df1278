/*
 * Lists the map plug-ins found under a folder as a table. Each file is loaded on its own, its
 * identity read, and its capability flags joined into one column. A file that fails to load is
 * reported and skipped, the rest are still listed, and the exit code becomes 1.
 */
#include <ostream>

#include "pinhost.h"
#include "table.h"

namespace pinhost {

int Verb_maps(Context& ctx, const std::vector<std::string>& words) {
    static const char* usage =
        "usage: pinhost maps [DIR]\n"
        "Lists the map plug-ins (*.so) of DIR and its subfolders, by default the map plug-in folder: file name,\n"
        "display name, what it can do (show the map, read a point from it, move it to a point) and GUID.\n";
    int code = 0;
    auto args = ParseArgs(ctx, words, usage, {}, {}, 0, 1, &code);
    if (!args) return code;
    std::string dir = args->positional.empty() ? ctx.map_plugin_dir : args->positional[0];
    std::string listing;
    std::vector<std::string> files = FindPluginFiles(dir, &listing);
    // A non-empty listing text means the folder itself could not be searched, which ends the verb
    // before any plug-in is loaded.
    if (!listing.empty()) return Fail(ctx, listing);
    if (files.empty()) return Fail(ctx, "no map plug-ins in " + (dir.empty() ? std::string("(no folder)") : dir));
    std::vector<std::vector<std::string>> rows;
    int failed = 0;
    for (const std::string& f : files) {
        std::string error;
        auto plugin = pinlore::host::MapPlugin::Load(f, &error);
        if (!plugin) {
            Fail(ctx, error);
            ++failed;
            continue;
        }
        pinlore::host::MapIdentity id = plugin->ReadIdentity();
        std::string can;
        // Flags are joined in a fixed order with ", ": show and write set give "show, write", and
        // none set gives an empty column.
        for (auto [on, what] : {std::pair{id.can_show_map, "show"}, {id.can_read_point, "read"}, {id.can_write_point, "write"}})
            if (on) can += (can.empty() ? "" : ", ") + std::string(what);
        rows.push_back({plugin->FileStem(), id.display_name, can, id.guid});
    }
    PrintTable(ctx.out, {"PLUG-IN", "DISPLAY NAME", "CAN", "GUID"}, rows, 40);
    return failed ? 1 : 0;
}

}  // namespace pinhost
