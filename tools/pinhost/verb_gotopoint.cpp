/*
 * Runs the gotopoint verb. The two position words are parsed and range-checked first, then the
 * optional browser page and the map plug-in are loaded and the map is moved. With --read, the
 * centre is then read back through ReadBack, whose result becomes the exit code.
 */
#include <ostream>

#include "pinhost.h"

namespace pinhost {

int ReadBack(Context& ctx, pinlore::host::MapPlugin& plugin);

int Verb_gotopoint(Context& ctx, const std::vector<std::string>& words) {
    static const char* usage =
        "usage: pinhost gotopoint PLUGIN LATITUDE LONGITUDE [--read] [--page FILE]\n"
        "Moves the map plug-in's map to the point (Tokyo datum); --read then reads the map's centre back. The\n"
        "position is in decimal degrees: an optional sign, digits and an optional fraction (-33.8, 139.75), no\n"
        "exponent; the latitude within -90..90, the longitude within -180..180. A web map sends the stand-in\n"
        "browser to the point's URL, which is shown; its page answers as FILE says (see readpoint).\n";
    int code = 0;
    auto args = ParseArgs(ctx, words, usage, {"--read"}, {"--page"}, 3, 3, &code);
    if (!args) return code;
    std::string error;
    const auto to = ParsePosition(args->positional[1], args->positional[2], &error);
    if (!to) {
        // A bad position exits 2 with only the reason.
        ctx.err << "pinhost: " << Shown(error) << "\n";
        return 2;
    }
    if (int page = LoadBrowserPage(ctx, *args)) return page;
    pinlore::host::MapPlugin* plugin = ctx.MapPlugin(args->positional[0], true, &error);
    if (!plugin) return Fail(ctx, error);
    // Marked just before the move, so the browser activity printed afterwards is only what came
    // after it.
    const BrowserMark mark = MarkBrowser();
    if (!plugin->WritePoint(*to)) return Fail(ctx, MapFailed(ctx, *plugin, "did not move its map"));
    ctx.out << "Moved: the map of " << plugin->FileStem() << " to " << FormatPosition(*to) << "\n";
    PrintBrowserActivity(ctx, mark);
    return args->Has("--read") ? ReadBack(ctx, *plugin) : 0;
}

}  // namespace pinhost
