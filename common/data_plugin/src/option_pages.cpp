/*
 * Builds in-memory dialog templates for the option pages and implements how those pages move
 * settings. The save page is a fixed template with a disabled point-limit combo. The group page is
 * generated at run time as label and edit rows, with edits outside the enabled group range
 * disabled. The plugin page falls back to an empty template. Group names pass between the edits
 * and the grid's heap strings. SetGroupNames fills the edits, GetGroupNames writes the editable
 * range back, and ApplySettings reads the names back and saves them only when asked to.
 */
#include "data_plugin/option_pages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "data_plugin/grid.h"
#include "data_plugin/main_app.h"
#include "data_plugin/plugin.h"

namespace data_plugin {

namespace {

using ui::ControlKind;

constexpr DWORD kVisibleChild = WS_CHILD | WS_VISIBLE;

const ui::DialogControl kSavePageControls[] = {
    {ControlKind::GroupBox, IDC_STATIC, "地点の最大保存数の設定", 0, 5, 250, 255, kVisibleChild | BS_GROUPBOX, 0},
    {ControlKind::Static, IDC_STATIC, "地点数 :", 5, 22, 30, 10, kVisibleChild | SS_LEFT | WS_GROUP, 0},
    {ControlKind::ComboBox, static_cast<int>(kPointLimitCombo), "", 35, 20, 50, 60,
     kVisibleChild | CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP | WS_DISABLED, 0},
};

const ui::DialogTemplate kEmptyPluginPage = {kPluginPageTemplate, LANG_JAPANESE_JAPAN, kPageStyle, WS_EX_CONTROLPARENT,
                                             0, 0, 257, 266, nullptr, kPageFont, 9, nullptr, 0};

// A null input becomes an empty string, and failure throws rather than answering null, so callers
// never store a null name.
char* Dup(LPCSTR psz) {
    char* s = strdup(psz != nullptr ? psz : "");
    if (s == nullptr) throw std::bad_alloc();
    return s;
}

// The grid may be absent, and every caller tests for that before use.
CGrid* Grid() { return CMainApp::m_pGrid; }

}  // namespace

const ui::DialogTemplate kFrameworkSavePage = {kSavePageTemplate, LANG_JAPANESE_JAPAN, kPageStyle, WS_EX_CONTROLPARENT,
                                               0, 0, 257, 266, nullptr, kPageFont, 9, kSavePageControls,
                                               std::size(kSavePageControls)};

// Dialog 383: a group box, 31 rows of label and edit in three columns, two sunken lines between the columns.
static std::vector<ui::DialogControl> GroupPageControls(std::array<char[6], kGroupRows>& labels, int nFirst, int nLast) {
    std::vector<ui::DialogControl> c;
    c.push_back({ControlKind::GroupBox, IDC_STATIC, "グループ名の設定", 0, 5, 250, 255, kVisibleChild | BS_GROUPBOX, 0});
    // Rows 0 to 12 go in column 0, 13 to 25 in column 1, and the rest in column 2. For example, n
    // = 20 gives column 1 and k = 7, so its label sits at x 88, y 148 and its edit at x 103, y
    // 146.
    for (int n = 0; n < kGroupRows; ++n) {
        int column = n < 13 ? 0 : (n < 26 ? 1 : 2);
        int k = n - (column == 0 ? 0 : (column == 1 ? 13 : 26));
        static const short kLabelX[] = {5, 88, 172}, kEditX[] = {20, 103, 187};
        // The control keeps a pointer to this text, so the labels must live in storage that
        // outlives the template, which is the caller's array. "30 :" takes five bytes with its
        // NUL.
        std::snprintf(labels[static_cast<size_t>(n)], sizeof labels[0], "%02d :", n);
        DWORD editStyle = kVisibleChild | WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;
        if (n < nFirst || n > nLast) editStyle |= WS_DISABLED;
        c.push_back({ControlKind::Static, IDC_STATIC, labels[static_cast<size_t>(n)], kLabelX[column],
                     static_cast<short>(22 + 18 * k), 15, 10, kVisibleChild | SS_LEFT, 0});
        // Edit IDs are consecutive from kFirstGroupEdit, which is the layout SetGroupNames and
        // GetGroupNames rely on.
        c.push_back({ControlKind::Edit, static_cast<int>(kFirstGroupEdit) + n, "", kEditX[column],
                     static_cast<short>(20 + 18 * k), 55, 15, editStyle, 0});
    }
    for (short x : {83, 166})
        c.push_back({ControlKind::Line, IDC_STATIC, "", x, 10, 1, 250, kVisibleChild | SS_ETCHEDVERT | SS_SUNKEN, 0});
    return c;
}

// m_groupPage points into m_controls' storage, so the vector must not change after construction. A
// null plugin page is replaced by the empty template.
OptionTemplates::OptionTemplates(HINSTANCE hModule, int nFirstEnabledGroup, int nLastEnabledGroup,
                                 const ui::DialogTemplate* pSavePage, const ui::DialogTemplate* pPluginPage)
    : m_controls(GroupPageControls(m_labels, nFirstEnabledGroup, nLastEnabledGroup)),
      m_groupPage{kGroupPageTemplate, LANG_JAPANESE_JAPAN, kPageStyle, WS_EX_CONTROLPARENT, 0, 0, 257, 266, nullptr,
                  kPageFont, 9, m_controls.data(), m_controls.size()},
      m_resources(hModule, {pSavePage, &m_groupPage, pPluginPage != nullptr ? pPluginPage : &kEmptyPluginPage}, {}) {}

// ---- Group page base ----

BOOL CDialogOptionGroup::SetGroupNames(UINT nFirstID, BOOL bDefault) {
    CGrid* grid = Grid();
    if (grid == nullptr) return FALSE;
    char** names = bDefault ? grid->GetDefaultGroupNames() : grid->GetGroupNames();
    if (names == nullptr) return FALSE;
    const int n = grid->GroupNameCount();
    // Edit i has ID nFirstID + i, and a missing edit is skipped, not treated as failure.
    for (int i = 0; i < n; ++i) {
        HWND edit = ::GetDlgItem(m_hWnd, static_cast<int>(nFirstID) + i);
        if (edit != nullptr) ::SetWindowTextA(edit, names[i]);
    }
    return TRUE;
}

BOOL CDialogOptionGroup::GetGroupNames(UINT nFirstID) {
    CGrid* grid = Grid();
    if (grid == nullptr) return FALSE;
    char** names = grid->GetGroupNames();
    if (names == nullptr) return FALSE;
    const int n = grid->GroupNameCount();
    // The first index is clamped at 0 and the last at count − 1. For example, editable −1..40 with
    // 31 names writes back 0..30. Groups outside that range keep their grid text.
    for (int i = grid->GetFirstEditableGroup() < 0 ? 0 : grid->GetFirstEditableGroup();
         i <= grid->GetLastEditableGroup() && i < n; ++i) {
        HWND edit = ::GetDlgItem(m_hWnd, static_cast<int>(nFirstID) + i);
        if (edit == nullptr) continue;
        CString text;
        CWnd::FromHandle(edit)->GetWindowText(text);
        // The copy is made before the old name is freed, so a throwing Dup leaves the grid's name
        // intact.
        char* copy = Dup(text);
        std::free(names[i]);
        names[i] = copy;
    }
    return TRUE;
}

// Shows the stored names while the grid keeps the names it had, edited or not.
void CDialogOptionGroup::ShowSavedSettings() {
    CGrid* grid = Grid();
    if (grid == nullptr || grid->GetGroupNames() == nullptr) return;
    const int n = grid->GroupNameCount();
    std::vector<CString> kept;
    // The names are copied out first because LoadGroupNames replaces the grid's strings.
    for (int i = 0; i < n; ++i) kept.emplace_back(grid->GetGroupNames()[i]);
    grid->LoadGroupNames();
    ShowSettings(FALSE);
    char** names = grid->GetGroupNames();
    // The first n names are restored with the same copy-then-free order as GetGroupNames.
    for (int i = 0; i < n; ++i) {
        char* copy = Dup(kept[static_cast<size_t>(i)]);
        std::free(names[i]);
        names[i] = copy;
    }
}

// ---- the framework's pages ----

void CMyDialogOptionSave::OnInitPage() {
    CString text;
    // A negative maximum is shown as the no-limit label instead of a number.
    if (CMainApp::m_nMaxPointLimit < 0) text = "上限無し";
    else text.Format("%d", CMainApp::m_nMaxPointLimit);
    SetDlgItemText(static_cast<int>(kPointLimitCombo), text);
}

// The save page's text is set only in OnInitPage, so showing defaults or stored settings leaves it
// as it is.
void CMyDialogOptionSave::ShowSettings(BOOL) {}

void CMyDialogOptionSave::ShowSavedSettings() {}

void CMyDialogOptionSave::ApplySettings(BOOL bSave) {
    // Applying without saving changes nothing here. Saving goes through the plugin, which also
    // records the display name.
    if (bSave && CMainApp::m_pPlugin != nullptr) CMainApp::m_pPlugin->SaveSettings();
}

void CMyDialogOptionGroup::OnInitPage() {}

void CMyDialogOptionGroup::ShowSettings(BOOL bDefault) { SetGroupNames(kFirstGroupEdit, bDefault); }

void CMyDialogOptionGroup::ShowSavedSettings() { CDialogOptionGroup::ShowSavedSettings(); }

void CMyDialogOptionGroup::ApplySettings(BOOL bSave) {
    // The edited names always reach the grid, but are written to storage only when bSave is set.
    GetGroupNames(kFirstGroupEdit);
    if (bSave && Grid() != nullptr) Grid()->SaveGroupNames();
}

}  // namespace data_plugin
