// CWnd, CDialog, data exchange, modal scripts and message boxes.
#include <cstdlib>
#include <map>

#include "ui/afx_ui.h"
#include "window_table.h"

using ui::detail::Find;
using ui::detail::Window;

namespace {

// Thrown by CDataExchange::Fail and caught only in CWnd::UpdateData, so one failing DDX_ call ends
// the whole pass.
struct DdxFailure {};

// Allocated on first use and never freed, so the map stays usable while other statics are
// destroyed.
std::map<UINT, ui::ModalScript>& Scripts() {
    static auto* s = new std::map<UINT, ui::ModalScript>;
    return *s;
}

// The default answer applies whenever the queue is empty. The log grows until ClearMessageBoxLog.
struct MessageBoxState {
    int defaultAnswer = IDOK;
    std::vector<int> queue;
    std::vector<ui::MessageBoxRecord> log;
};

std::vector<UINT>& Beeps() {
    static auto* b = new std::vector<UINT>;
    return *b;
}

MessageBoxState& Boxes() {
    static auto* s = new MessageBoxState;
    return *s;
}

// Reads the table entry directly instead of sending WM_GETTEXT; an unknown handle gives an empty
// string.
std::string TextOf(HWND h) {
    Window* w = Find(h);
    return w ? w->text : std::string();
}

}  // namespace

// ---- CWnd ----

CWnd::~CWnd() {
    // Destroys only a window this object owns; a FromHandle wrapper or a detached handle is left
    // alone.
    if (m_hWnd) {
        Window* w = Find(m_hWnd);
        if (w && w->owner == this) ::DestroyWindow(m_hWnd);
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
    Window* w = Find(hWnd);
    return w ? w->owner : nullptr;
}

CWnd* CWnd::FromHandle(HWND hWnd) {
    Window* w = Find(hWnd);
    if (!w) return nullptr;
    // An attached owner is answered as it is, so FromHandle and FromHandlePermanent agree for
    // owned windows.
    if (w->owner) return w->owner;
    // The wrapper is made on the first call and kept in the table entry, so later calls answer the
    // same pointer while the window lives. It is never the owner, so destroying it leaves the
    // window alone.
    if (!w->wrapper) {
        w->wrapper = std::make_unique<CWnd>();
        w->wrapper->m_hWnd = hWnd;
    }
    return w->wrapper.get();
}

BOOL CWnd::Attach(HWND hWnd) {
    Window* w = Find(hWnd);
    // A second attach of this object, an unknown handle, or a window that already has an owner all
    // fail without changing anything.
    if (!w || m_hWnd || w->owner) return FALSE;
    w->owner = this;
    m_hWnd = hWnd;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND h = m_hWnd;
    // A window owned by another object keeps its owner; only this object's handle is cleared.
    if (Window* w = Find(h); w && w->owner == this) w->owner = nullptr;
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::SubclassDlgItem(UINT nId, CWnd* pParent) {
    if (!pParent) return FALSE;
    return Attach(::GetDlgItem(pParent->m_hWnd, static_cast<int>(nId)));
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    return ::DestroyWindow(m_hWnd);
}

CWnd* CWnd::GetDlgItem(int nId) const { return FromHandle(::GetDlgItem(m_hWnd, nId)); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
void CWnd::SetWindowText(LPCSTR pszText) { ::SetWindowTextA(m_hWnd, pszText); }
int CWnd::GetWindowText(LPSTR pszBuffer, int nMax) const { return ::GetWindowTextA(m_hWnd, pszBuffer, nMax); }
// Copies the whole text from the table, with no buffer size to cut it.
void CWnd::GetWindowText(CString& str) const { str = TextOf(m_hWnd).c_str(); }
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
void CWnd::SetDlgItemText(int nId, LPCSTR pszText) { ::SetDlgItemTextA(m_hWnd, nId, pszText); }

int CWnd::GetDlgItemText(int nId, CString& str) const {
    str = TextOf(::GetDlgItem(m_hWnd, nId)).c_str();
    return str.GetLength();
}

BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
void CWnd::CheckDlgButton(int nId, UINT nCheck) { ::CheckDlgButton(m_hWnd, nId, nCheck); }
UINT CWnd::IsDlgButtonChecked(int nId) const { return ::IsDlgButtonChecked(m_hWnd, nId); }
void CWnd::CheckRadioButton(int nFirst, int nLast, int nCheck) { ::CheckRadioButton(m_hWnd, nFirst, nLast, nCheck); }

int CWnd::GetCheckedRadioButton(int nFirst, int nLast) const {
    // Inclusive on both ends.
    for (int id = nFirst; id <= nLast; ++id)
        if (::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED) return id;
    return 0;
}

LRESULT CWnd::SendMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) const { return ::SendMessageA(m_hWnd, uMsg, wParam, lParam); }

LRESULT CWnd::SendDlgItemMessage(int nId, UINT uMsg, WPARAM wParam, LPARAM lParam) const {
    return ::SendDlgItemMessageA(m_hWnd, nId, uMsg, wParam, lParam);
}

int CWnd::MessageBox(LPCSTR pszText, LPCSTR pszCaption, UINT nType) {
    return ::MessageBoxA(m_hWnd, pszText, pszCaption ? pszCaption : "", nType);
}

namespace {

void SendToDescendants(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL bDeep) {
    Window* w = Find(hWnd);
    if (!w) return;
    // Copy: a message may change the children.
    std::vector<HWND> children = w->children;
    for (HWND c : children) {
        ::SendMessageA(c, uMsg, wParam, lParam);
        // Depth first: a child's own children get the message before the child's next sibling.
        if (bDeep) SendToDescendants(c, uMsg, wParam, lParam, TRUE);
    }
}

}  // namespace

void CWnd::SendMessageToDescendants(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL bDeep) const {
    SendToDescendants(m_hWnd, uMsg, wParam, lParam, bDeep);
}

// Members assigned before a failing field keep their new values, because the pass stops at the
// failure.
BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const DdxFailure&) {
        return FALSE;
    }
    return TRUE;
}

void CWnd::DoDataExchange(CDataExchange*) {}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) {
    // For example, wParam 0x00000001 gives id IDOK (1) and code BN_CLICKED (0).
    UINT id = LOWORD(wParam), code = HIWORD(wParam);
    BOOL handled = FALSE;
    // Copy: a handler may register further routes or destroy the window.
    std::vector<Route> routes = m_routes;
    for (const Route& r : routes) {
        // Every matching route runs, not only the first; handled is TRUE if any route matched.
        if (id >= r.first && id <= r.last && code == r.code) {
            r.handler(id, code);
            handled = TRUE;
        }
    }
    return handled;
}

void CWnd::OnCommandRange(UINT nFirst, UINT nLast, UINT nCode, CommandHandler handler) {
    m_routes.push_back({nFirst, nLast, nCode, std::move(handler)});
}

void CWnd::OnClicked(UINT nId, std::function<void()> handler) {
    OnCommandRange(nId, nId, BN_CLICKED, [h = std::move(handler)](UINT, UINT) { h(); });
}

// ---- CDialog ----

CDialog::~CDialog() {
    // Unlike ~CWnd, destroys any attached window without checking the owner.
    if (m_hWnd) ::DestroyWindow(m_hWnd);
}

BOOL CDialog::CreateIndirect(const ui::DialogTemplate* t, CWnd* pParentWnd) {
    // A dialog that still holds a window cannot be created again.
    if (!t || m_hWnd) return FALSE;
    if (pParentWnd) m_pParentWnd = pParentWnd;
    HWND parent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    // A child dialog needs a live parent, as on Windows.
    if ((t->style & WS_CHILD) && !::IsWindow(parent)) return FALSE;
    RECT r{t->x, t->y, t->cx, t->cy};
    // Made hidden whatever the template says. WS_VISIBLE is applied only after OnInitDialog
    // succeeds.
    HWND h = ui::detail::Create(ui::ControlKind::Dialog, "#32770", parent, 0, t->caption ? t->caption : "", r,
                                t->style & ~static_cast<DWORD>(WS_VISIBLE), t->exStyle);
    if (!h) return FALSE;
    Window* d = Find(h);
    d->templateId = t->id;
    // The owner is set before the controls and OnInitDialog, so FromHandle on the dialog answers
    // this object during initialisation.
    d->owner = this;
    m_hWnd = h;
    // Reset so that a reused object does not carry over an earlier modal result.
    m_bEnded = false;
    // A template that names a font gives it to the dialog and every control, as the dialog manager does.
    HFONT font = (t->style & DS_SETFONT) && t->font ? ui::detail::TemplateFont(t->font, t->pointSize) : nullptr;
    // The font is null without DS_SETFONT or a font name; the dialog and every control share the
    // same handle.
    d->font = font;
    for (size_t i = 0; i < t->controlCount; ++i) {
        const ui::DialogControl& c = t->controls[i];
        // Indexed by ControlKind in declaration order. For example, Edit (2) gives "Edit",
        // CheckBox (5) gives "Button" and Line (8) gives "Static". Window (10) has no class, so
        // the table needs exactly one entry per kind.
        static const char* const kClass[] = {"Button", "Static", "Edit", "ComboBox", "Button", "Button",
                                             "Button", "Static", "Static", "#32770", ""};
        RECT cr{c.x, c.y, c.cx, c.cy};
        HWND control = ui::detail::Create(c.kind, kClass[static_cast<int>(c.kind)], h, c.id, c.text ? c.text : "", cr,
                                          c.style, c.exStyle);
        if (Window* w = Find(control)) w->font = font;
    }
    // Runs after every control exists, so the DDX_ calls in it can find them.
    if (!OnInitDialog()) {
        // The dialog refused itself: as on Windows, creation fails and nothing is left behind.
        if (m_hWnd) ::DestroyWindow(m_hWnd);
        return FALSE;
    }
    // m_hWnd is checked again because OnInitDialog may have detached the window.
    if (m_hWnd && (t->style & WS_VISIBLE)) ::ShowWindow(m_hWnd, SW_SHOW);
    return m_hWnd != nullptr;
}

INT_PTR CDialog::DoModalIndirect(const ui::DialogTemplate* t) {
    if (!t) return -1;
    m_bModal = true;
    m_nModalResult = -1;
    // A modal dialog is a window of its own with the parent as owner; it is shown while it runs.
    ui::DialogTemplate shown = *t;
    // For example, a page template with WS_CHILD | DS_CONTROL runs modally as a visible top-level
    // window, so no live parent is needed.
    shown.style = (t->style & ~static_cast<DWORD>(WS_CHILD)) | WS_VISIBLE;
    BOOL created = CreateIndirect(&shown, m_pParentWnd);
    if (!created) {
        m_bModal = false;
        return -1;
    }
    HWND h = m_hWnd;
    // Looked up by the template's own id; shown differs from it only in style.
    auto it = Scripts().find(t->id);
    if (it != Scripts().end()) {
        // Copied so the script keeps running even if it replaces or removes its own entry through
        // SetModalScript.
        ui::ModalScript script = it->second;
        script(h);
    } else {
        // Without a script this is the same command as PressEnter, sent whether or not an OK
        // button exists.
        ui::detail::NotifyCommand(h, IDOK, BN_CLICKED, ::GetDlgItem(h, IDOK));
    }
    // A script that returns without EndDialog gives -1.
    INT_PTR result = m_bEnded ? m_nModalResult : -1;
    if (m_hWnd) ::DestroyWindow(m_hWnd);
    m_bModal = false;
    return result;
}

void CDialog::EndDialog(int nResult) {
    if (m_bModal) {
        m_bEnded = true;
        m_nModalResult = nResult;
    } else {
        // A modeless dialog is only hidden; its window and control values remain.
        ShowWindow(SW_HIDE);
    }
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // A failed exchange keeps the dialog open; in a modal run the result stays -1 unless something
    // else ends it.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (CWnd::OnCommand(wParam, lParam)) return TRUE;
    // Only clicks fall through to the default OK and Cancel handling.
    if (HIWORD(wParam) != BN_CLICKED) return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK:
        OnOK();
        return TRUE;
    case IDCANCEL:
        OnCancel();
        return TRUE;
    default:
        return FALSE;
    }
}

// ---- data exchange ----

HWND CDataExchange::PrepareCtrl(int nIDC) {
    HWND h = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
    // A missing control fails the whole pass, in both directions.
    if (!h) Fail();
    return h;
}

void CDataExchange::Fail() { throw DdxFailure{}; }

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    // Already attached: later passes do not attach it again.
    if (rControl.m_hWnd) return;
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!rControl.Attach(h)) pDX->Fail();
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) value = TextOf(h).c_str();
    else ::SetWindowTextA(h, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!pDX->m_bSaveAndValidate) {
        ::SetWindowTextA(h, std::to_string(value).c_str());
        return;
    }
    std::string s = TextOf(h);
    // Trims only spaces and tabs; for example, " 42\t" becomes "42".
    size_t a = s.find_first_not_of(" \t");
    size_t b = s.find_last_not_of(" \t");
    s = a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    // Rejects empty text and trailing characters ("12a" stops at 'a'). Where long is 64-bit, it
    // also rejects values past int, such as "3000000000".
    if (s.empty() || *end != '\0' || v < INT32_MIN || v > INT32_MAX) {
        ::MessageBoxA(pDX->m_pDlgWnd->m_hWnd, "整数を入力してください。", "", MB_OK | MB_ICONEXCLAMATION);
        pDX->Fail();
    }
    // Reached only with valid text, since Fail throws.
    value = static_cast<int>(v);
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) value = static_cast<int>(::SendMessageA(h, BM_GETCHECK, 0, 0));
    else ::SendMessageA(h, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
    HWND first = pDX->PrepareCtrl(nIDC);
    Window* parent = Find(::GetParent(first));
    auto& sibs = parent->children;
    size_t i = 0;
    while (sibs[i] != first) ++i;
    // Save starts at -1, so a group with nothing checked reads as -1.
    if (pDX->m_bSaveAndValidate) value = -1;
    int index = 0;
    for (size_t k = i; k < sibs.size(); ++k) {
        Window* w = Find(sibs[k]);
        // The group ends at the next WS_GROUP control after the first. Controls that are not radio
        // buttons take no index. For example, radio A (WS_GROUP), a static, then radios B and C
        // with B checked give value 1.
        if (k > i && (w->style & WS_GROUP)) break;
        if (w->kind != ui::ControlKind::RadioButton) continue;
        if (pDX->m_bSaveAndValidate) {
            if (w->check == BST_CHECKED) value = index;
        } else {
            // Load writes the check straight into the table, without notifying the parent.
            w->check = index == value ? BST_CHECKED : BST_UNCHECKED;
        }
        ++index;
    }
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) index = static_cast<int>(::SendMessageA(h, CB_GETCURSEL, 0, 0));
    else ::SendMessageA(h, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) {
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = TextOf(h).c_str();
        return;
    }
    // Select the first item that starts with the text; an editable combo shows the text even without a match.
    if (::SendMessageA(h, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.GetString())) == CB_ERR) {
        Window* w = Find(h);
        // style & 0x3 is the combo type. A drop-down list (0x3) keeps its text; CBS_DROPDOWN (0x2)
        // shows value.
        if ((w->style & 0x3) != CBS_DROPDOWNLIST) w->text = value.GetString();
    }
}

void CComboBox::GetLBText(int i, CString& str) const {
    int n = GetLBTextLen(i);
    if (n == CB_ERR) {
        str.Empty();
        return;
    }
    // One extra byte for the terminator that CB_GETLBTEXT writes.
    std::string buf(static_cast<size_t>(n) + 1, '\0');
    GetLBText(i, buf.data());
    str = buf.c_str();
}

// ---- message boxes and modal scripts ----

extern "C" int WINAPI MessageBoxA(HWND hWnd, LPCSTR pszText, LPCSTR pszCaption, UINT uType) {
    MessageBoxState& s = Boxes();
    // Every call is logged before it is answered, including calls answered from the queue.
    s.log.push_back({hWnd, pszText ? pszText : "", pszCaption ? pszCaption : "", uType});
    if (!s.queue.empty()) {
        // First in, first out: the oldest queued answer goes first, then the default once the
        // queue is empty.
        int a = s.queue.front();
        s.queue.erase(s.queue.begin());
        return a;
    }
    return s.defaultAnswer;
}

extern "C" BOOL WINAPI MessageBeep(UINT uType) {
    Beeps().push_back(uType);
    return TRUE;
}

// nIDHelp is ignored, and the box has no owner window.
int AfxMessageBox(LPCSTR pszText, UINT nType, UINT) { return ::MessageBoxA(nullptr, pszText, "", nType); }

namespace ui {

void SetModalScript(UINT templateId, ModalScript script) {
    // An empty script removes the entry, so the template goes back to the Enter default.
    if (script) Scripts()[templateId] = std::move(script);
    else Scripts().erase(templateId);
}

void ClearModalScripts() { Scripts().clear(); }

bool PressEnter(HWND hDlg) {
    if (!Find(hDlg)) return false;
    // The control handle is whatever GetDlgItem answers, so the command arrives even without an OK
    // button.
    ui::detail::NotifyCommand(hDlg, IDOK, BN_CLICKED, ::GetDlgItem(hDlg, IDOK));
    return true;
}

bool PressEscape(HWND hDlg) {
    if (!Find(hDlg)) return false;
    ui::detail::NotifyCommand(hDlg, IDCANCEL, BN_CLICKED, ::GetDlgItem(hDlg, IDCANCEL));
    return true;
}

const std::vector<UINT>& BeepLog() { return Beeps(); }
void ClearBeepLog() { Beeps().clear(); }

// Kept until changed, and used whenever the queue is empty.
void SetMessageBoxAnswer(int answer) { Boxes().defaultAnswer = answer; }
void QueueMessageBoxAnswer(int answer) { Boxes().queue.push_back(answer); }
const std::vector<MessageBoxRecord>& MessageBoxLog() { return Boxes().log; }
void ClearMessageBoxLog() { Boxes().log.clear(); }

}  // namespace ui
