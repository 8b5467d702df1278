#include <charconv>
#include <ostream>

#include "pinhost.h"

namespace pinhost {
namespace {

std::string ShortestNumber(double value) {
    char text[32];  // the longest shortest form of a double takes 24 characters
    // std::to_chars with no precision writes the shortest round-trip form, so 35.5 prints as
    // "35.5" and 139.767125 as "139.767125", not padded to a fixed count of digits.
    auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

}  // namespace

// The shortest text that reads back to the same double: a position the map rounds or a datum shifts shows as it is.
std::string FormatPosition(const pinlore::host::MapPosition& p) {
    // For 35.5 and 139.75 this gives "latitude 35.5, longitude 139.75".
    return "latitude " + ShortestNumber(p.latitude) + ", longitude " + ShortestNumber(p.longitude);
}

int ReadBack(Context& ctx, pinlore::host::MapPlugin& plugin) {
    // The mark is taken before the read and the activity printed before the failure check, so a
    // failed read still shows the URLs and message boxes it caused.
    const BrowserMark mark = MarkBrowser();
    auto position = plugin.ReadPoint();
    PrintBrowserActivity(ctx, mark);
    if (!position) return Fail(ctx, MapFailed(ctx, plugin, "read no point from its map"));
    ctx.out << "Map centre: " << FormatPosition(*position) << "\n";
    return 0;
}

int Verb_readpoint(Context& ctx, const std::vector<std::string>& words) {
    static const char* usage =
        "usage: pinhost readpoint PLUGIN [--page FILE]\n"
        "Reads the centre of the map plug-in's map (decimal degrees, Tokyo datum). Each pinhost run starts with\n"
        "no map open: with --page the map is shown first, in the stand-in browser, on a page that answers as FILE\n"
        "says, one answer a line, fields after the keyword separated by tabs:\n"
        "  eval EXPRESSION<TAB>i4|r8|bstr|error<TAB>VALUE      what the page's script answers\n"
        "  title TEXT                                         the page title\n"
        "  property NAME<TAB>i4|r8|bstr|error|json<TAB>VALUE   a page variable\n"
        "A failed read shows the plug-in's message box.\n";
    int code = 0;
    auto args = ParseArgs(ctx, words, usage, {}, {"--page"}, 1, 1, &code);
    if (!args) return code;
    if (int page = LoadBrowserPage(ctx, *args)) return page;
    std::string error;
    pinlore::host::MapPlugin* plugin = ctx.MapPlugin(args->positional[0], true, &error);
    if (!plugin) return Fail(ctx, error);
    // Only with --page is the map shown first; without it the read starts from no map open, as
    // every run does.
    if (args->Has("--page")) {
        const BrowserMark mark = MarkBrowser();
        if (!plugin->Entries().ShowMap()) return Fail(ctx, MapFailed(ctx, *plugin, "did not show its map"));
        PrintBrowserActivity(ctx, mark);
    }
    return ReadBack(ctx, *plugin);
}

}  // namespace pinhost
