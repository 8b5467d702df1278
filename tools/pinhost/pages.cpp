/*
 * Turns an option page's controls into text lines, and fills controls on a set of pages from words
 * of the form ID=TEXT. PrintPage reads each control through ui::GetControlInfo and turns its CP932
 * text into UTF-8 for the terminal. TypeIntoPages goes the other way: it converts UTF-8 into CP932
 * before SetWindowTextA.
 */
#include <cstdlib>
#include <ostream>

#include "host/point_io.h"
#include "pinhost.h"
#include "ui/headless.h"
#include "ui/ui.h"

namespace pinhost {

void PrintPage(std::ostream& o, const char* title, HWND page) {
    if (page == nullptr) return;
    ui::ControlInfo info;
    ui::GetControlInfo(page, &info);
    o << title << " (dialog " << info.templateId << "):\n";
    for (HWND c : ui::GetChildWindows(page)) {
        ui::GetControlInfo(c, &info);
        // Controls of the Line kind are left out, so the listing holds only controls that carry
        // text or state.
        if (info.kind == ui::ControlKind::Line) continue;
        o << "  " << ui::ControlKindName(info.kind) << "\t";
        // A control whose id is IDC_STATIC gets an empty id column, which leaves two tabs in a
        // row.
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

bool TypeIntoPages(const std::vector<std::string>& words, const std::vector<HWND>& pages, std::string* error) {
    for (const std::string& w : words) {
        size_t eq = w.find('=');
        // The digits outlive the check of where their parse ended.
        const std::string digits = eq == std::string::npos ? std::string() : w.substr(0, eq);
        char* end = nullptr;
        long id = std::strtol(digits.c_str(), &end, 10);
        // A word without '=' gives empty digits and is refused here, as is one like "12a=x" whose
        // parse stops short of the end.
        if (digits.empty() || *end != '\0') {
            *error = "expected ID=TEXT, got \"" + w + "\"";
            return false;
        }
        HWND control = nullptr;
        // Pages are searched in order and the first one holding the id wins; null pages are
        // skipped.
        for (HWND p : pages)
            if (p && !control) control = GetDlgItem(p, static_cast<int>(id));
        if (!control) {
            *error = "no control " + std::to_string(id) + " on the pages";
            return false;
        }
        if (!IsWindowEnabled(control)) {
            *error = "control " + std::to_string(id) + " is disabled";
            return false;
        }
        auto text = pinlore::host::Utf8ToCp932(w.substr(eq + 1));
        if (!text) {
            *error = "text of control " + std::to_string(id) + " has no CP932 form";
            return false;
        }
        // Words are typed one at a time, so when a later word fails, the controls set by earlier
        // words keep their new text.
        SetWindowTextA(control, text->c_str());
    }
    return true;
}

}  // namespace pinhost
