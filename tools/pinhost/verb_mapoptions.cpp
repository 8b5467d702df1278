/*
 * Shows a map plug-in's single option page and lets the caller type into it. The plug-in builds
 * the page under a hidden parent window and fills it from its current settings, the defaults or
 * the saved ones. The ID=TEXT words are then typed in, and --apply or --save hands the values back
 * before the page's controls are printed. The parent window lives only for the call and is
 * destroyed on every return after it is made.
 */
#include <ostream>

#include "pinhost.h"
#include "ui/ui.h"

namespace pinhost {

int Verb_mapoptions(Context& ctx, const std::vector<std::string>& words) {
    static const char* usage =
        "usage: pinhost mapoptions PLUGIN [ID=TEXT ...] [--defaults | --saved] [--apply | --save]\n"
        "Creates the map plug-in's option page and prints its controls with the current values (--defaults: the\n"
        "defaults, --saved: what the registry holds). ID=TEXT types TEXT into the enabled control ID; --apply hands\n"
        "the page's values to the plug-in, --save also stores them in the registry.\n";
    int code = 0;
    auto args = ParseArgs(ctx, words, usage, {"--defaults", "--saved", "--apply", "--save"}, {}, 1, 1000, &code);
    if (!args) return code;
    std::string error;
    pinlore::host::MapPlugin* plugin = ctx.MapPlugin(args->positional[0], true, &error);
    if (!plugin) return Fail(ctx, error);
    const MapDllFunction& t = plugin->Entries();

    // The parent window is destroyed when frame leaves scope, so it goes away on the early Fail
    // returns below as well as at the end.
    struct Frame {
        HWND h = CreateWindowExA(0, "PinhostSettings", "", WS_OVERLAPPED, 0, 0, 600, 400, nullptr, nullptr, nullptr,
                                 nullptr);
        ~Frame() { DestroyWindow(h); }
    } frame;
    if (!t.CreateOptionPage(frame.h)) return Fail(ctx, "the plug-in could not create its option page");
    HWND page = t.GetOptionPageWnd();
    if (args->Has("--saved")) t.ShowSavedOptionSettings();
    else t.ShowOptionSettings(args->Has("--defaults") ? TRUE : FALSE);
    // Every positional word after the plug-in name is an ID=TEXT typing, applied in the order
    // given.
    std::vector<std::string> typed(args->positional.begin() + 1, args->positional.end());
    if (!TypeIntoPages(typed, {page}, &error)) return Fail(ctx, error);
    if (args->Has("--apply") || args->Has("--save")) {
        t.ApplyOptionSettings(args->Has("--save") ? TRUE : FALSE);
        t.ShowOptionSettings(FALSE);  // what the plug-in holds now
    }
    if (page == nullptr) ctx.out << "No option page.\n";
    PrintPage(ctx.out, "Map page", page);
    return 0;
}

}  // namespace pinhost
