#include <cstdlib>
#include <ostream>

#include "host/point_io.h"
#include "pinhost.h"
#include "ui/headless.h"
#include "ui/ui.h"

namespace pinhost {
namespace {

void PrintPage(std::ostream& o, const char* title, HWND page) {
    if (page == nullptr) return;
    ui::ControlInfo info;
    ui::GetControlInfo(page, &info);
    o << title << " (dialog " << info.templateId << "):\n";
    for (HWND c : ui::GetChildWindows(page)) {
        ui::GetControlInfo(c, &info);
        if (info.kind == ui::ControlKind::Line) continue;
        o << "  " << ui::ControlKindName(info.kind) << "\t";
        if (info.id != IDC_STATIC) o << info.id;
        o << "\t" << (info.enabled ? "" : "(disabled) ") << "\"" << Utf8(info.text) << "\"";
        if (info.kind == ui::ControlKind::CheckBox || info.kind == ui::ControlKind::RadioButton)
            o << (info.check ? " [x]" : " [ ]");
        if (!info.items.empty()) {
            o << " list:";
            for (size_t i = 0; i < info.items.size(); ++i)
                o << (static_cast<int>(i) == info.curSel ? " *" : " ") << "\"" << Utf8(info.items[i].first) << "\"";
        }
        o << "\n";
    }
}

}  // namespace

int Verb_options(Context& ctx, const std::vector<std::string>& words) {
    static const char* usage =
        "usage: pinhost options PLUGIN [ID=TEXT ...] [--defaults | --saved] [--apply | --save]\n"
        "Creates the plug-in's option pages and prints their controls with the current values (--defaults: the\n"
        "defaults, --saved: what the registry holds). ID=TEXT types TEXT into the enabled control ID; ID=[x] and\n"
        "ID=[ ] check or clear a check box or radio button as a click would; --apply hands\n"
        "the pages' values to the plug-in, --save also stores them in the registry.\n";
    int code = 0;
    auto args = ParseArgs(ctx, words, usage, {"--defaults", "--saved", "--apply", "--save"}, {}, 1, 1000, &code);
    if (!args) return code;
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
    HWND pages[] = {t.GetSavePageWnd(), t.GetGroupPageWnd(), t.GetPluginPageWnd()};
    if (args->Has("--saved")) t.ShowSavedOptionSettings();
    else t.ShowOptionSettings(args->Has("--defaults") ? TRUE : FALSE);

    for (size_t i = 1; i < args->positional.size(); ++i) {
        const std::string& w = args->positional[i];
        size_t eq = w.find('=');
        if (eq == std::string::npos || eq == 0) return Fail(ctx, "expected ID=TEXT, got \"" + w + "\"");
        const std::string digits = w.substr(0, eq);
        char* end = nullptr;
        long id = std::strtol(digits.c_str(), &end, 10);
        if (*end != '\0') return Fail(ctx, "expected ID=TEXT, got \"" + w + "\"");
        HWND control = nullptr;
        for (HWND p : pages)
            if (p && !control) control = GetDlgItem(p, static_cast<int>(id));
        if (!control) return Fail(ctx, "no control " + std::to_string(id) + " on the pages");
        if (!IsWindowEnabled(control)) return Fail(ctx, "control " + std::to_string(id) + " is disabled");
        const std::string value = w.substr(eq + 1);
        ui::ControlInfo info;
        ui::GetControlInfo(control, &info);
        if ((info.kind == ui::ControlKind::CheckBox || info.kind == ui::ControlKind::RadioButton) &&
            (value == "[x]" || value == "[ ]")) {
            // A click, so the page hears of it as it would from a user.
            if ((info.check != 0) != (value == "[x]")) ui::ClickButton(control);
            continue;
        }
        auto text = pinlore::host::Utf8ToCp932(value);
        if (!text) return Fail(ctx, "text of control " + std::to_string(id) + " has no CP932 form");
        SetWindowTextA(control, text->c_str());
    }
    if (args->Has("--apply") || args->Has("--save")) {
        t.ApplyOptionSettings(args->Has("--save") ? TRUE : FALSE);
        t.ShowOptionSettings(FALSE);  // what the plug-in holds now
    }
    if (pages[0] == nullptr && pages[1] == nullptr && pages[2] == nullptr) ctx.out << "No option pages.\n";
    PrintPage(ctx.out, "Save page", pages[0]);
    PrintPage(ctx.out, "Group page", pages[1]);
    PrintPage(ctx.out, "Plug-in page", pages[2]);
    return 0;
}

}  // namespace pinhost
