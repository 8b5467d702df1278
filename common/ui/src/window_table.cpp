// Headless windows: one table per process, handles never reused, so a stale handle is reliably not a window.
#include "window_table.h"

#include <algorithm>
#include <cstring>

#include "platform/cp932.h"
#include "ui/afx_ui.h"

namespace ui::detail {
namespace {

// EndProcess clears running but keeps the entry, so the image stays readable through WindowProgram
// and already open handles.
struct Process {
    std::string image;
    bool running = true;
};

struct Table {
    std::map<HWND, std::unique_ptr<Window>> windows;
    // Window handles start at 0x10000 and step by 16, so they never meet kDesktop or each other.
    uintptr_t next = 0x10000;
    // Programs by process id; the calling program is kOwnProcessId, the one whose windows are being made
    // is `creating`.
    std::map<DWORD, Process> processes{{ui::kOwnProcessId, Process{}}};
    // Ids step by 4, so the first started program gets kOwnProcessId + 4.
    DWORD nextProcess = ui::kOwnProcessId + 4;
    DWORD creating = ui::kOwnProcessId;
    // Open process handles mapped to process ids; each OpenProcess adds one and CloseHandle
    // removes it.
    std::map<uintptr_t, DWORD> processHandles;
    uintptr_t nextProcessHandle = 0x7000;
};

Table& table() {
    static Table* t = new Table;  // outlives every module's static destructors
    return *t;
}

bool Disabled(const Window& w) { return (w.style & WS_DISABLED) != 0; }

int ButtonType(const Window& w) { return static_cast<int>(w.style & BS_TYPEMASK); }

bool IsAutoRadio(const Window& w) { return w.kind == ControlKind::RadioButton && ButtonType(w) == BS_AUTORADIOBUTTON; }

// Only ASCII letters are folded, so other bytes, double-byte text included, compare by raw value;
// when one string is a prefix of the other the shorter sorts first, e.g. "Ab" against "abc" gives
// -1.
int CompareNoCase(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool HasPrefixNoCase(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && CompareNoCase(s.substr(0, prefix.size()), prefix) == 0;
}

// A null text empties the window text.
void SetText(Window& w, const char* psz) { w.text = psz ? psz : ""; }

// Copies at most cchMax - 1 bytes plus a terminator and returns the bytes copied; a null buffer or
// zero cchMax writes nothing and returns 0.
LRESULT CopyText(const std::string& text, WPARAM cchMax, LPARAM lParam) {
    char* out = reinterpret_cast<char*>(lParam);
    if (!out || cchMax == 0) return 0;
    size_t n = std::min(text.size(), static_cast<size_t>(cchMax) - 1);
    // Never end a copy on the lead byte of a double-byte character.
    size_t cut = 0;
    // With cchMax 4, n is 3; for "ab" followed by a character CharLen measures as 2 bytes, cut
    // reaches 2, that character would end at 4, so only "ab" is copied.
    while (cut < n) {
        size_t len = cp932::CharLen(text.data() + cut, text.data() + text.size());
        if (cut + len > n) break;
        cut += len;
    }
    std::memcpy(out, text.data(), cut);
    out[cut] = '\0';
    return static_cast<LRESULT>(cut);
}

// The radio group a button belongs to: from the nearest preceding sibling with WS_GROUP up to the next one.
std::vector<Window*> RadioGroup(Window& button) {
    std::vector<Window*> group;
    Window* parent = Find(button.parent);
    // A button whose parent is not in the table forms a group on its own.
    if (!parent) return {&button};
    auto& sibs = parent->children;
    auto it = std::find(sibs.begin(), sibs.end(), button.hwnd);
    size_t pos = static_cast<size_t>(it - sibs.begin());
    size_t start = pos;
    while (start > 0 && !(Find(sibs[start])->style & WS_GROUP)) --start;
    // For children R1 (WS_GROUP), an edit, R2, R3 (WS_GROUP), R2's group is R1 and R2; the edit is
    // skipped but does not end the group.
    for (size_t i = start; i < sibs.size(); ++i) {
        Window* w = Find(sibs[i]);
        if (i > start && (w->style & WS_GROUP)) break;
        if (w->kind == ControlKind::RadioButton) group.push_back(w);
    }
    return group;
}

LRESULT ComboMessage(Window& w, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto& items = w.items;
    int count = static_cast<int>(items.size());
    // wParam read as an int, so a wParam of -1 means no item.
    int index = static_cast<int>(wParam);
    bool valid = index >= 0 && index < count;
    switch (msg) {
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
        std::string s = lParam ? reinterpret_cast<const char*>(lParam) : "";
        // Appending is the default, which is also where CB_INSERTSTRING with -1 puts the item.
        int at = count;
        if (msg == CB_INSERTSTRING) {
            if (index > count) return CB_ERR;
            if (index >= 0) at = index;
        } else if (w.style & CBS_SORT) {
            at = 0;
            while (at < count && CompareNoCase(items[static_cast<size_t>(at)].first, s) <= 0) ++at;
        }
        items.insert(items.begin() + at, {s, 0});
        // Items at or after the insertion point move down one, and the selection moves with them.
        if (w.curSel >= at) ++w.curSel;
        return at;
    }
    case CB_DELETESTRING:
        if (!valid) return CB_ERR;
        items.erase(items.begin() + index);
        // Deleting the selected item leaves no selection; deleting one before it shifts the
        // selection up.
        if (w.curSel == index) {
            w.curSel = CB_ERR;
            if ((w.style & 0x3) == CBS_DROPDOWNLIST) w.text.clear();  // a drop-down list shows no item then
        } else if (w.curSel > index) {
            --w.curSel;
        }
        // Returns the number of items left.
        return static_cast<LRESULT>(items.size());
    case CB_RESETCONTENT:
        items.clear();
        w.curSel = CB_ERR;
        if ((w.style & 0x3) == CBS_DROPDOWNLIST) w.text.clear();
        return 0;
    case CB_GETCOUNT:
        return count;
    case CB_GETCURSEL:
        return w.curSel;
    case CB_SETCURSEL:
        // An out-of-range index, -1 included, clears the selection and returns CB_ERR.
        if (!valid) {
            w.curSel = CB_ERR;
            if ((w.style & 0x3) == CBS_DROPDOWNLIST) w.text.clear();
            return CB_ERR;
        }
        w.curSel = index;
        // The item text becomes the window text, which WM_GETTEXT then reports.
        w.text = items[static_cast<size_t>(index)].first;
        return index;
    case CB_GETLBTEXTLEN:
        return valid ? static_cast<LRESULT>(items[static_cast<size_t>(index)].first.size()) : CB_ERR;
    case CB_GETLBTEXT: {
        if (!valid) return CB_ERR;
        const std::string& s = items[static_cast<size_t>(index)].first;
        if (lParam) std::memcpy(reinterpret_cast<char*>(lParam), s.c_str(), s.size() + 1);
        return static_cast<LRESULT>(s.size());
    }
    case CB_GETITEMDATA:
        return valid ? static_cast<LRESULT>(items[static_cast<size_t>(index)].second) : CB_ERR;
    case CB_SETITEMDATA:
        if (!valid) return CB_ERR;
        items[static_cast<size_t>(index)].second = static_cast<DWORD_PTR>(lParam);
        return TRUE;
    case CB_FINDSTRINGEXACT:
    case CB_SELECTSTRING: {
        std::string s = lParam ? reinterpret_cast<const char*>(lParam) : "";
        // The search starts just after wParam and wraps, so with 3 items and wParam 1 it checks 2,
        // 0, then 1; an out-of-range wParam starts at 0.
        int start = (index >= 0 && index < count) ? index + 1 : 0;
        for (int k = 0; k < count; ++k) {
            int i = (start + k) % count;
            const std::string& item = items[static_cast<size_t>(i)].first;
            // CB_FINDSTRINGEXACT needs the whole text to match ignoring case; CB_SELECTSTRING
            // takes a prefix and then selects the hit.
            bool hit = msg == CB_FINDSTRINGEXACT ? CompareNoCase(item, s) == 0 : HasPrefixNoCase(item, s);
            if (hit) {
                if (msg == CB_SELECTSTRING) ComboMessage(w, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
                return i;
            }
        }
        // No match, or an empty list, gives CB_ERR and leaves the selection as it was.
        return CB_ERR;
    }
    // Other combo messages are accepted and answer 0.
    default:
        return 0;
    }
}

}  // namespace

// Null for a null handle, a destroyed window or any value the table never issued.
Window* Find(HWND hWnd) {
    if (!hWnd) return nullptr;
    auto& ws = table().windows;
    auto it = ws.find(hWnd);
    return it == ws.end() ? nullptr : it->second.get();
}

bool IsCombo(const Window& w) { return w.kind == ControlKind::ComboBox; }

bool IsButtonKind(const Window& w) {
    return w.kind == ControlKind::PushButton || w.kind == ControlKind::CheckBox || w.kind == ControlKind::RadioButton;
}

// A non-null parent that is not a window refuses creation; the child is appended to the parent's
// children, which thus keep creation order.
HWND Create(ControlKind kind, const std::string& className, HWND parent, int id, const std::string& text,
            const RECT& rect, DWORD style, DWORD exStyle) {
    Table& t = table();
    if (parent && !Find(parent)) return nullptr;
    auto w = std::make_unique<Window>();
    w->hwnd = reinterpret_cast<HWND>(t.next);
    t.next += 16;
    w->parent = parent;
    w->kind = kind;
    w->className = className;
    w->id = id;
    w->text = text;
    w->rect = rect;
    w->style = style;
    w->exStyle = exStyle;
    // Children belong to their parent's program; only top-level windows take the program set by
    // SetCreatingProcess.
    w->process = parent ? Find(parent)->process : t.creating;
    HWND h = w->hwnd;
    t.windows.emplace(h, std::move(w));
    if (parent) Find(parent)->children.push_back(h);
    return h;
}

// Calls the parent's owner directly with the id in the low word and the code in the high word; a
// parent without an owner drops the notification.
void NotifyCommand(HWND hParent, int id, int code, HWND hControl) {
    Window* p = Find(hParent);
    if (!p || !p->owner) return;
    p->owner->OnCommand(MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(code)), reinterpret_cast<LPARAM>(hControl));
}

}  // namespace ui::detail

using ui::detail::Find;
using ui::detail::Window;

extern "C" {

HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR pszClass, LPCSTR pszText, DWORD dwStyle, int x, int y, int cx,
                            int cy, HWND hParent, HMENU hMenu, HINSTANCE, LPVOID) {
    // Position and size go into RECT as they are, not as edges; GetWindowRect and MoveWindow use
    // the same layout.
    RECT r{x, y, cx, cy};
    // Only child windows take hMenu as their control id; others get 0.
    int id = (dwStyle & WS_CHILD) ? static_cast<int>(reinterpret_cast<intptr_t>(hMenu)) : 0;
    return ui::detail::Create(ui::ControlKind::Window, pszClass ? pszClass : "", hParent, id, pszText ? pszText : "",
                              r, dwStyle, dwExStyle);
}

BOOL WINAPI IsWindow(HWND hWnd) { return Find(hWnd) != nullptr; }

BOOL WINAPI DestroyWindow(HWND hWnd) {
    Window* w = Find(hWnd);
    if (!w) return FALSE;
    // Children first, newest first, so a page's controls are gone before the page itself.
    std::vector<HWND> kids = w->children;
    // Iterates a copy, because each child's destruction erases it from w->children.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) DestroyWindow(*it);
    // Looks the window up again: the children's teardown runs their owners' PostNcDestroy, which
    // may already have destroyed this window.
    w = Find(hWnd);
    if (!w) return TRUE;
    if (Window* p = Find(w->parent)) {
        auto& c = p->children;
        c.erase(std::remove(c.begin(), c.end(), hWnd), c.end());
    }
    auto& ws = ui::detail::table().windows;
    // The record leaves the table before the wrappers are told, so PostNcDestroy already sees the
    // handle as no window; the record is freed on return.
    auto node = ws.extract(hWnd);
    std::unique_ptr<Window> rec = std::move(node.mapped());
    if (rec->wrapper) rec->wrapper->m_hWnd = nullptr;
    if (CWnd* owner = rec->owner) {
        owner->m_hWnd = nullptr;
        owner->PostNcDestroy();
    }
    return TRUE;
}

HWND WINAPI GetParent(HWND hWnd) {
    Window* w = Find(hWnd);
    return w ? w->parent : nullptr;
}

// Searches direct children only, returning the first with the id in creation order.
HWND WINAPI GetDlgItem(HWND hDlg, int nId) {
    Window* d = Find(hDlg);
    if (!d) return nullptr;
    for (HWND c : d->children)
        if (Find(c)->id == nId) return c;
    return nullptr;
}

int WINAPI GetDlgCtrlID(HWND hWnd) {
    Window* w = Find(hWnd);
    return w ? w->id : 0;
}

// FALSE for an unknown window, since SendMessageA then returns 0.
BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR pszText) { return SendMessageA(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(pszText)) != 0; }

// Returns the bytes copied, excluding the terminator; an unknown window returns 0 and leaves the
// buffer untouched.
int WINAPI GetWindowTextA(HWND hWnd, LPSTR pszBuffer, int nMax) {
    if (nMax <= 0) return 0;
    return static_cast<int>(SendMessageA(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMax), reinterpret_cast<LPARAM>(pszBuffer)));
}

int WINAPI GetWindowTextLengthA(HWND hWnd) { return static_cast<int>(SendMessageA(hWnd, WM_GETTEXTLENGTH, 0, 0)); }

BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nId, LPCSTR pszText) { return SetWindowTextA(GetDlgItem(hDlg, nId), pszText); }

UINT WINAPI GetDlgItemTextA(HWND hDlg, int nId, LPSTR pszBuffer, int nMax) {
    HWND c = GetDlgItem(hDlg, nId);
    // Unlike GetWindowTextA, a missing control still gets an empty string written when there is
    // room.
    if (!c) {
        if (pszBuffer && nMax > 0) pszBuffer[0] = '\0';
        return 0;
    }
    return static_cast<UINT>(GetWindowTextA(c, pszBuffer, nMax));
}

BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
    Window* w = Find(hWnd);
    if (!w) return FALSE;
    // The result says whether the window was disabled before the call, not whether the call
    // succeeded.
    BOOL wasDisabled = (w->style & WS_DISABLED) != 0;
    if (bEnable) w->style &= ~static_cast<DWORD>(WS_DISABLED);
    else w->style |= WS_DISABLED;
    return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND hWnd) {
    Window* w = Find(hWnd);
    return w && !ui::detail::Disabled(*w);
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
    Window* w = Find(hWnd);
    if (!w) return FALSE;
    BOOL was = (w->style & WS_VISIBLE) != 0;
    // Any command other than SW_HIDE shows the window; the result is the visibility before the
    // call.
    if (nCmdShow == SW_HIDE) w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    else w->style |= WS_VISIBLE;
    return was;
}

BOOL WINAPI IsWindowVisible(HWND hWnd) {
    // Visible only when it and every ancestor carry WS_VISIBLE.
    for (Window* w = Find(hWnd); w; w = Find(w->parent))
        if (!(w->style & WS_VISIBLE)) return FALSE;
    // Reached for a fully visible chain or for an unknown handle, whose loop never ran; this check
    // tells them apart.
    return Find(hWnd) != nullptr;
}

namespace {

// A pseudo handle below the first window handle, so it never appears in the table; ZOrder and
// GetWindow handle it apart.
const HWND kDesktop = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10));

// The children of parent in Z order (the desktop's: top-level windows, newest first).
std::vector<HWND> ZOrder(HWND parent) {
    if (parent != kDesktop) {
        Window* w = Find(parent);
        // Ordinary children come oldest first, in creation order.
        return w ? w->children : std::vector<HWND>();
    }
    std::vector<HWND> top;
    auto& ws = ui::detail::table().windows;
    // Handles grow with creation and the map sorts them, so walking it backwards yields top-level
    // windows newest first.
    for (auto it = ws.rbegin(); it != ws.rend(); ++it)
        if (!it->second->parent) top.push_back(it->first);
    return top;
}

}  // namespace

HWND WINAPI GetDesktopWindow() { return kDesktop; }

HWND WINAPI GetWindow(HWND hWnd, UINT uCmd) {
    if (uCmd == GW_CHILD) {
        std::vector<HWND> kids = ZOrder(hWnd);
        return kids.empty() ? nullptr : kids.front();
    }
    // Only GW_CHILD and GW_HWNDNEXT are answered; other commands give null.
    if (uCmd != GW_HWNDNEXT) return nullptr;
    Window* w = Find(hWnd);
    if (!w) return nullptr;
    // A top-level window's siblings are the desktop's list.
    std::vector<HWND> sibs = ZOrder(w->parent ? w->parent : kDesktop);
    auto it = std::find(sibs.begin(), sibs.end(), hWnd);
    return it == sibs.end() || ++it == sibs.end() ? nullptr : *it;
}

BOOL WINAPI CheckDlgButton(HWND hDlg, int nId, UINT uCheck) {
    HWND c = GetDlgItem(hDlg, nId);
    if (!c) return FALSE;
    // The state goes through BM_SETCHECK, which push buttons ignore; the result is TRUE whenever
    // the control exists.
    SendMessageA(c, BM_SETCHECK, uCheck, 0);
    return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nId) {
    // 0 for a missing control, as SendMessageA answers 0 for a null handle.
    return static_cast<UINT>(SendMessageA(GetDlgItem(hDlg, nId), BM_GETCHECK, 0, 0));
}

BOOL WINAPI CheckRadioButton(HWND hDlg, int nFirst, int nLast, int nCheck) {
    Window* d = Find(hDlg);
    if (!d) return FALSE;
    for (HWND c : d->children) {
        Window* w = Find(c);
        // Every child whose id is in range is set directly, whatever its kind, with no
        // notification.
        if (w->id >= nFirst && w->id <= nLast) w->check = (w->id == nCheck) ? BST_CHECKED : BST_UNCHECKED;
    }
    return TRUE;
}

LRESULT WINAPI SendMessageA(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hWnd);
    // Unknown windows answer 0 to every message.
    if (!w) return 0;
    switch (uMsg) {
    case WM_SETTEXT:
        ui::detail::SetText(*w, reinterpret_cast<const char*>(lParam));
        return TRUE;
    case WM_GETTEXT:
        return ui::detail::CopyText(w->text, wParam, lParam);
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    case WM_SETFONT:
        w->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(w->font);
    case WM_COMMAND:
        // Goes to the window's owner, if any, and returns its result.
        if (w->owner) return w->owner->OnCommand(wParam, lParam);
        return 0;
    case BM_GETCHECK:
        return ui::detail::IsButtonKind(*w) ? w->check : 0;
    case BM_SETCHECK:
        // Push buttons keep their state; other buttons store the value as given.
        if (ui::detail::IsButtonKind(*w) && w->kind != ui::ControlKind::PushButton) w->check = static_cast<int>(wParam);
        return 0;
    case BM_CLICK:
        // Goes through ClickButton, so a disabled button ignores it and others notify their
        // parent.
        ui::ClickButton(hWnd);
        return 0;
    case STM_SETICON: {
        HICON old = w->icon;
        w->icon = reinterpret_cast<HICON>(wParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON:
        return reinterpret_cast<LRESULT>(w->icon);
    default:
        // Combo messages are recognised by their numeric range and only on combo boxes; other
        // windows answer 0.
        if (ui::detail::IsCombo(*w) && uMsg >= CB_ADDSTRING && uMsg <= CB_FINDSTRINGEXACT)
            return ui::detail::ComboMessage(*w, uMsg, wParam, lParam);
        return 0;
    }
}

LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nId, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return SendMessageA(GetDlgItem(hDlg, nId), uMsg, wParam, lParam);
}

}  // extern "C"

namespace ui {

bool GetControlInfo(HWND hWnd, ControlInfo* out) {
    Window* w = Find(hWnd);
    if (!w || !out) return false;
    out->kind = w->kind;
    out->id = w->id;
    out->text = w->text;
    out->rect = w->rect;
    out->style = w->style;
    out->exStyle = w->exStyle;
    // enabled reflects only this window's style, while visible also checks every ancestor.
    out->enabled = !(w->style & WS_DISABLED);
    out->visible = IsWindowVisible(hWnd) != 0;
    out->check = w->check;
    out->items = w->items;
    out->curSel = w->curSel;
    out->templateId = w->templateId;
    return true;
}

std::vector<HWND> GetChildWindows(HWND hWnd) {
    Window* w = Find(hWnd);
    return w ? w->children : std::vector<HWND>{};
}

size_t WindowCount() { return detail::table().windows.size(); }

DWORD StartProcess(const std::string& image) {
    detail::Table& t = detail::table();
    DWORD id = t.nextProcess;
    t.nextProcess += 4;
    // Registers the program as running under a fresh id.
    t.processes[id] = detail::Process{image, true};
    return id;
}

void EndProcess(DWORD processId) {
    auto& ps = detail::table().processes;
    auto it = ps.find(processId);
    // The own process and unknown ids are left alone; an ended program keeps its entry and image.
    if (it != ps.end() && processId != kOwnProcessId) it->second.running = false;
}

void SetOwnProcessImage(const std::string& image) { detail::table().processes[kOwnProcessId].image = image; }

// Returns the previous value so a caller can restore it after creating another program's windows.
DWORD SetCreatingProcess(DWORD processId) {
    detail::Table& t = detail::table();
    DWORD previous = t.creating;
    t.creating = processId;
    return previous;
}

// Empty for an unknown window or a program the table does not know.
std::string WindowProgram(HWND hWnd) {
    detail::Window* w = detail::Find(hWnd);
    if (!w) return {};
    auto& ps = detail::table().processes;
    auto it = ps.find(w->process);
    return it == ps.end() ? std::string() : it->second.image;
}

const char* ControlKindName(ControlKind kind) {
    switch (kind) {
    case ControlKind::GroupBox: return "group";
    case ControlKind::Static: return "static";
    case ControlKind::Edit: return "edit";
    case ControlKind::ComboBox: return "combo";
    case ControlKind::PushButton: return "button";
    case ControlKind::CheckBox: return "check";
    case ControlKind::RadioButton: return "radio";
    case ControlKind::Icon: return "icon";
    case ControlKind::Line: return "line";
    case ControlKind::Dialog: return "dialog";
    case ControlKind::Window: return "window";
    }
    // Reached only for a value outside the listed kinds.
    return "?";
}

bool ClickButton(HWND hControl) {
    Window* w = Find(hControl);
    // A missing, disabled or non-button control does nothing and returns false; every click that
    // passes, push buttons included, notifies the parent with BN_CLICKED.
    if (!w || !detail::IsButtonKind(*w) || detail::Disabled(*w)) return false;
    if (w->kind == ControlKind::CheckBox && detail::ButtonType(*w) == BS_AUTOCHECKBOX) {
        // Any state other than checked, such as indeterminate, becomes checked.
        w->check = w->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    } else if (detail::IsAutoRadio(*w)) {
        // Clears the whole group, this button included, then checks only this one; other button
        // styles change no state.
        for (Window* r : detail::RadioGroup(*w)) r->check = BST_UNCHECKED;
        w->check = BST_CHECKED;
    }
    detail::NotifyCommand(w->parent, w->id, BN_CLICKED, hControl);
    return true;
}

bool ClickDlgButton(HWND hDlg, int nId) { return ClickButton(GetDlgItem(hDlg, nId)); }

bool SelectComboItem(HWND hCombo, int index) {
    Window* w = Find(hCombo);
    if (!w || !detail::IsCombo(*w) || detail::Disabled(*w)) return false;
    // An out-of-range index fails without notifying, though CB_SETCURSEL has already cleared the
    // selection by then.
    if (detail::ComboMessage(*w, CB_SETCURSEL, static_cast<WPARAM>(index), 0) == CB_ERR) return false;
    detail::NotifyCommand(w->parent, w->id, CBN_SELCHANGE, hCombo);
    return true;
}

}  // namespace ui

DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
    ui::detail::Window* w = Find(hWnd);
    // An unknown window writes process id 0 and reports thread 0; every known window reports
    // thread 1.
    if (lpdwProcessId) *lpdwProcessId = w ? w->process : 0;
    return w ? 1 : 0;  // one thread a program
}

HANDLE WINAPI OpenProcess(DWORD, BOOL, DWORD dwProcessId) {
    ui::detail::Table& t = ui::detail::table();
    auto it = t.processes.find(dwProcessId);
    // Ended or unknown programs give null; each success issues a new handle that stays counted
    // until CloseHandle.
    if (it == t.processes.end() || !it->second.running) return nullptr;
    uintptr_t h = t.nextProcessHandle;
    t.nextProcessHandle += 4;
    t.processHandles[h] = dwProcessId;
    return reinterpret_cast<HANDLE>(h);
}

BOOL WINAPI QueryFullProcessImageNameA(HANDLE hProcess, DWORD, LPSTR lpExeName, LPDWORD lpdwSize) {
    ui::detail::Table& t = ui::detail::table();
    auto h = t.processHandles.find(reinterpret_cast<uintptr_t>(hProcess));
    if (h == t.processHandles.end() || !lpExeName || !lpdwSize) return FALSE;
    const std::string& image = t.processes[h->second].image;
    // Needs room for the name plus its terminator, so a 10-character image needs *lpdwSize of at
    // least 11, and on success the size becomes 10; an empty image gives FALSE.
    if (image.empty() || image.size() + 1 > *lpdwSize) return FALSE;
    std::copy(image.begin(), image.end(), lpExeName);
    lpExeName[image.size()] = '\0';
    *lpdwSize = static_cast<DWORD>(image.size());
    return TRUE;
}

BOOL WINAPI CloseHandle(HANDLE hObject) {
    // Only process handles from OpenProcess are known; anything else gives FALSE.
    return ui::detail::table().processHandles.erase(reinterpret_cast<uintptr_t>(hObject)) ? TRUE : FALSE;
}

BOOL WINAPI EnumProcesses(DWORD* lpidProcess, DWORD cb, LPDWORD lpcbNeeded) {
    if (!lpidProcess || !lpcbNeeded) return FALSE;
    DWORD n = 0;
    for (const auto& [id, process] : ui::detail::table().processes) {
        if (!process.running) continue;
        // cb is in bytes; running ids go out in ascending order until the next would not fit, so
        // cb 8 with three running programs writes two and sets *lpcbNeeded to 8.
        if ((n + 1) * sizeof(DWORD) > cb) break;
        lpidProcess[n++] = id;
    }
    *lpcbNeeded = n * static_cast<DWORD>(sizeof(DWORD));
    return TRUE;
}

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
    Window* w = Find(hWnd);
    if (!w || !lpRect) return FALSE;
    // The table keeps a position and a size.
    RECT r{w->rect.left, w->rect.top, w->rect.left + w->rect.right, w->rect.top + w->rect.bottom};
    // Each ancestor's position is added, so a child at 5, 10 sized 20 by 30 inside a top-level
    // parent at 100, 200 gives 105, 210, 125, 240.
    for (Window* p = Find(w->parent); p; p = Find(p->parent)) {
        r.left += p->rect.left;
        r.right += p->rect.left;
        r.top += p->rect.top;
        r.bottom += p->rect.top;
    }
    *lpRect = r;
    return TRUE;
}

BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL) {
    Window* w = Find(hWnd);
    if (!w) return FALSE;
    // Stores position and size as given; the repaint flag is ignored.
    w->rect = RECT{X, Y, nWidth, nHeight};
    return TRUE;
}

// Counts handles opened and not yet closed.
size_t ui::OpenProcessHandleCount() { return ui::detail::table().processHandles.size(); }
