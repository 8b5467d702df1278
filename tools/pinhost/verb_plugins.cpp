/*
 * Lists the data plug-ins under a folder as a table of identity, capabilities, extensions and
 * GUID. Each file is loaded and read separately. One that fails to load is reported and counted,
 * the others are still listed, and any failure makes the exit code 1.
 */
#include <ostream>

#include "pinhost.h"
#include "table.h"

namespace pinhost {

int Verb_plugins(Context& ctx, const std::vector<std::string>& words) {
    static const char* usage =
        "usage: pinhost plugins [DIR]\n"
        "Lists the plug-ins (*.so) of DIR and its subfolders, by default the plug-in folder: file name,\n"
        "display name, what it can do, extensions and GUID.\n";
    int code = 0;
    auto args = ParseArgs(ctx, words, usage, {}, {}, 0, 1, &code);
    if (!args) return code;
    std::string dir = args->positional.empty() ? ctx.plugin_dir : args->positional[0];
    std::string listing;
    std::vector<std::string> files = FindPluginFiles(dir, &listing);
    if (!listing.empty()) return Fail(ctx, listing);
    // An empty folder setting is named "(no folder)" in the message.
    if (files.empty()) return Fail(ctx, "no plug-ins in " + (dir.empty() ? std::string("(no folder)") : dir));
    std::vector<std::vector<std::string>> rows;
    int failed = 0;
    for (const std::string& f : files) {
        std::string error;
        auto plugin = pinlore::host::Plugin::Load(f, &error);
        if (!plugin) {
            Fail(ctx, error);
            ++failed;
            continue;
        }
        pinlore::host::Identity id = plugin->ReadIdentity();
        // CAN reads "import", "export", "import, export" or is left empty.
        std::string can = id.can_import ? "import" : "";
        if (id.can_export) can += can.empty() ? "export" : ", export";
        std::string extensions;
        // Extensions are joined by single spaces in the order the identity gives them.
        for (const std::string& e : id.extensions) extensions += (extensions.empty() ? "" : " ") + e;
        rows.push_back({plugin->FileStem(), id.display_name, can, extensions, id.guid});
    }
    PrintTable(ctx.out, {"PLUG-IN", "DISPLAY NAME", "CAN", "EXTENSIONS", "GUID"}, rows, 40);
    return failed ? 1 : 0;
}

}  // namespace pinhost
