/*
 * Shows a data plug-in's three option pages (save, group and plug-in page) and lets the caller
 * type into them, apply and save. Conflicting flag pairs are refused first. The plug-in then
 * builds its pages under a hidden parent window that is destroyed on every later return, and fills
 * them. It takes the ID=TEXT typings across all three pages and, with --apply or --save, takes the
 * values back and shows what it now holds before each page is printed.
 */
#include <ostream>
#include <utility>

#include "pinhost.h"
#include "ui/ui.h"

namespace pinhost {
int Verb_options(Context& ctx, const std::vector<std::string>& words) {
    static const char* usage =
        "usage: pinhost options PLUGIN [ID=TEXT ...] [--defaults | --saved] [--apply | --save]\n"
        "Creates the plug-in's option pages and prints their controls with the current values (--defaults: the\n"
        "defaults, --saved: what the registry holds). ID=TEXT types TEXT into the enabled control ID (a radio button\n"
        "takes 1 and is clicked, a list without edit field picks the item TEXT); ID=[x] and ID=[ ] check or clear a\n"
        "check box or radio button as a click would; --apply hands\n"
        "the pages' values to the plug-in, --save also stores them in the registry.\n";
    int code = 0;
    auto args = ParseArgs(ctx, words, usage, {"--defaults", "--saved", "--apply", "--save"}, {}, 1, 1000, &code);
    if (!args) return code;
    // Both --defaults and --saved, or both --apply and --save, are refused, e.g. "--apply and
    // --save exclude each other".
    for (auto [one, other] : {std::pair{"--defaults", "--saved"}, std::pair{"--apply", "--save"}})
        if (args->Has(one) && args->Has(other)) return Refuse(ctx, std::string(one) + " and " + other + " exclude each other");
    std::string error;
    pinlore::host::Plugin* plugin = ctx.Plugin(args->positional[0], true, &error);
    if (!plugin) return Fail(ctx, error);
    const DataDllFunction& t = plugin->Entries();

    struct Frame {
        HWND h = CreateWindowExA(0, "PinhostSettings", "", WS_OVERLAPPED, 0, 0, 600, 400, nullptr, nullptr, nullptr,
                                 nullptr);
        ~Frame() { DestroyWindow(h); }
    } frame;
    if (!t.CreateOptionPages(frame.h)) return Fail(ctx, "the plug-in created no option pages");
    // A page the plug-in did not create comes back null; it is still passed to the typing and
    // printed.
    HWND pages[] = {t.GetSavePageWnd(), t.GetGroupPageWnd(), t.GetPluginPageWnd()};
    if (args->Has("--saved")) t.ShowSavedOptionSettings();
    else t.ShowOptionSettings(args->Has("--defaults") ? TRUE : FALSE);

    std::vector<std::string> typed(args->positional.begin() + 1, args->positional.end());
    if (!TypeIntoPages(typed, {pages[0], pages[1], pages[2]}, &error)) return Fail(ctx, error);
    if (args->Has("--apply") || args->Has("--save")) {
        t.ApplyOptionSettings(args->Has("--save") ? TRUE : FALSE);
        t.ShowOptionSettings(FALSE);  // what the plug-in holds now
    }
    // The notice appears only when all three handles are null.
    if (pages[0] == nullptr && pages[1] == nullptr && pages[2] == nullptr) ctx.out << "No option pages.\n";
    PrintPage(ctx.out, "Save page", pages[0]);
    PrintPage(ctx.out, "Group page", pages[1]);
    PrintPage(ctx.out, "Plug-in page", pages[2]);
    return 0;
}

}  // namespace pinhost
