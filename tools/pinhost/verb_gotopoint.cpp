#include <cmath>
#include <cstdlib>
#include <ostream>

#include "pinhost.h"

namespace pinhost {

int ReadBack(Context& ctx, pinlore::host::MapPlugin& plugin);

namespace {

bool ParseDegrees(const std::string& word, double* value) {
    char* end = nullptr;
    *value = std::strtod(word.c_str(), &end);
    return !word.empty() && end != nullptr && *end == '\0' && std::isfinite(*value);
}

}  // namespace

int Verb_gotopoint(Context& ctx, const std::vector<std::string>& words) {
    static const char* usage =
        "usage: pinhost gotopoint PLUGIN LATITUDE LONGITUDE [--read] [--page FILE]\n"
        "Moves the map plug-in's map to the point (decimal degrees, Tokyo datum); --read then reads the map's\n"
        "centre back. A web map sends the stand-in browser to the point's URL, which is shown; its page answers\n"
        "as FILE says (see readpoint).\n";
    int code = 0;
    auto args = ParseArgs(ctx, words, usage, {"--read"}, {"--page"}, 3, 3, &code);
    if (!args) return code;
    pinlore::host::MapPosition to;
    if (!ParseDegrees(args->positional[1], &to.latitude) || !ParseDegrees(args->positional[2], &to.longitude))
        return Fail(ctx, "expected a latitude and a longitude in decimal degrees, got \"" + args->positional[1] +
                             "\" \"" + args->positional[2] + "\"");
    std::string error;
    if (!LoadBrowserPage(*args, &error)) return Fail(ctx, error);
    pinlore::host::MapPlugin* plugin = ctx.MapPlugin(args->positional[0], true, &error);
    if (!plugin) return Fail(ctx, error);
    const BrowserMark mark = MarkBrowser();
    if (!plugin->WritePoint(to)) return Fail(ctx, plugin->FileStem() + " did not move its map");
    ctx.out << "Moved: the map of " << plugin->FileStem() << " to " << FormatPosition(to) << "\n";
    PrintBrowserActivity(ctx, mark);
    return args->Has("--read") ? ReadBack(ctx, *plugin) : 0;
}

}  // namespace pinhost
