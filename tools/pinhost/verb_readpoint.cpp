#include <cstdio>
#include <ostream>

#include "pinhost.h"

namespace pinhost {

std::string FormatPosition(const pinlore::host::MapPosition& p) {
    char text[80];
    std::snprintf(text, sizeof text, "latitude %.6f, longitude %.6f", p.latitude, p.longitude);
    return text;
}

int ReadBack(Context& ctx, pinlore::host::MapPlugin& plugin) {
    auto position = plugin.ReadPoint();
    if (!position) return Fail(ctx, plugin.FileStem() + " read no point from its map");
    ctx.out << "Map centre: " << FormatPosition(*position) << "\n";
    return 0;
}

int Verb_readpoint(Context& ctx, const std::vector<std::string>& words) {
    static const char* usage =
        "usage: pinhost readpoint PLUGIN\n"
        "Reads the centre of the map plug-in's map (decimal degrees, Tokyo datum).\n";
    int code = 0;
    auto args = ParseArgs(ctx, words, usage, {}, {}, 1, 1, &code);
    if (!args) return code;
    std::string error;
    pinlore::host::MapPlugin* plugin = ctx.MapPlugin(args->positional[0], true, &error);
    if (!plugin) return Fail(ctx, error);
    return ReadBack(ctx, *plugin);
}

}  // namespace pinhost
