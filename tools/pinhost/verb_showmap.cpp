#include <ostream>

#include "pinhost.h"

namespace pinhost {

int Verb_showmap(Context& ctx, const std::vector<std::string>& words) {
    static const char* usage =
        "usage: pinhost showmap PLUGIN [--page FILE]\n"
        "Has the map plug-in show its map (the service's start page, or the map program). A web map opens the\n"
        "stand-in browser, whose page answers as FILE says (see readpoint), and the URL it was sent to is shown.\n";
    int code = 0;
    auto args = ParseArgs(ctx, words, usage, {}, {"--page"}, 1, 1, &code);
    if (!args) return code;
    if (int page = LoadBrowserPage(ctx, *args)) return page;
    std::string error;
    pinlore::host::MapPlugin* plugin = ctx.MapPlugin(args->positional[0], true, &error);
    if (!plugin) return Fail(ctx, error);
    // Marking just before ShowMap limits the printed activity to this one call.
    const BrowserMark mark = MarkBrowser();
    if (!plugin->Entries().ShowMap()) return Fail(ctx, MapFailed(ctx, *plugin, "did not show its map"));
    ctx.out << "Shown: the map of " << plugin->FileStem() << "\n";
    PrintBrowserActivity(ctx, mark);
    return 0;
}

}  // namespace pinhost
