/*
 * Builds two dialogs from in-memory templates: a modal question asking which car mode a POIX file
 * with a direction angle was made for, and an option page choosing between asking and one fixed
 * mode. Both fill a combo box from CMainApp::m_astrModes with a display name per id. Each item's
 * data is a pointer to its id string, and the code selects and reads back items through that data,
 * never through item text. The page reads and writes its values on the CMyPlugin found through
 * CMainApp::m_pPlugin, and CMyOption creates the page.
 */
#include "poix_dialogs.h"

#include <cstring>

#include <platform/mbstring.h>

#include <data_plugin/main_app.h>
#include <data_plugin/option_pages.h>

#include "MyPlugin.h"

namespace Ebony {

using data_plugin::CMainApp;
using ui::ControlKind;

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// What the user sees for each mode id, in the order of the ids.
constexpr const char* kModeNames[] = {"指定なし", "HONDA STEPWGN", "HONDA ACCORD, LEGEND"};

// Question layout in dialog units. OnInitDialog and OnOK look up the icon and list by these ids.
// The list has no CBS_SORT, so items keep the order they are added in.
const ui::DialogControl kAskControls[] = {
    {ControlKind::PushButton, IDOK, "OK", 70, 70, 50, 14, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
    {ControlKind::Icon, kIconStatic, "", 5, 5, 20, 20, kChild | SS_ICON, 0},
    {ControlKind::Static, IDC_STATIC, "方向角度の設定が見つかりました。\nPOIX の種類を選択してください。", 30, 10, 150,
     25, kChild | SS_LEFT, 0},
    {ControlKind::Static, IDC_STATIC, "種類 :", 30, 42, 30, 10, kChild | SS_LEFT, 0},
    {ControlKind::ComboBox, kModeList, "", 60, 40, 120, 86, kChild | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0},
};

// WS_GROUP on the first radio button starts the group that DDX_Radio counts, and WS_GROUP on the
// list ends it, so kAskRadio is value 0 and kFixedRadio value 1.
const ui::DialogControl kPageControls[] = {
    {ControlKind::GroupBox, IDC_STATIC, "方向角度の設定", 0, 5, 250, 255, kChild | BS_GROUPBOX, 0},
    {ControlKind::RadioButton, kAskRadio, "問い合わせ", 5, 20, 60, 10,
     kChild | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0},
    {ControlKind::RadioButton, kFixedRadio, "固定 :", 5, 35, 60, 10, kChild | BS_AUTORADIOBUTTON, 0},
    {ControlKind::ComboBox, kModeList, "", 70, 33, 120, 86,
     kChild | CBS_DROPDOWNLIST | WS_VSCROLL | WS_GROUP | WS_TABSTOP, 0},
};

// Both lists: the modes in the order of their ids, each item carrying its id.
void FillModeList(HWND hList) {
    ::SendMessageA(hList, CB_RESETCONTENT, 0, 0);
    // Only as many items as both arrays have are added: with three ids all three names appear, and
    // with two ids the third name is never shown.
    const INT_PTR n = CMainApp::m_astrModes.GetSize();
    for (INT_PTR i = 0; i < n && i < static_cast<INT_PTR>(std::size(kModeNames)); ++i) {
        // With no sort style the returned index is the new last position, and an item that fails
        // to add gets no data. The data points into the CString held by m_astrModes, so it stays
        // usable only while that string is neither changed nor destroyed.
        const LRESULT item = ::SendMessageA(hList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kModeNames[i]));
        if (item == CB_ERR) continue;
        ::SendMessageA(hList, CB_SETITEMDATA, static_cast<WPARAM>(item),
                       reinterpret_cast<LPARAM>(CMainApp::m_astrModes[i].GetString()));
    }
}

// Null when the index is out of range (CB_ERR) or the item carries no data.
LPCSTR ItemMode(HWND hList, int nItem) {
    const LRESULT data = ::SendMessageA(hList, CB_GETITEMDATA, static_cast<WPARAM>(nItem), 0);
    return data == CB_ERR || data == 0 ? nullptr : reinterpret_cast<LPCSTR>(data);
}

// The first item whose id is exactly strMode; none: the selection stays as it is.
void SelectMode(HWND hList, const CString& strMode) {
    // A CB_ERR count is negative, so a failed count runs no iteration.
    const int n = static_cast<int>(::SendMessageA(hList, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        LPCSTR pszMode = ItemMode(hList, i);
        if (pszMode != nullptr && strMode == pszMode) {
            ::SendMessageA(hList, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return;
        }
    }
}

// Treats the application's plug-in as Ebony's CMyPlugin; a null m_pPlugin gives null, which every
// caller checks.
CMyPlugin* Plugin() { return static_cast<CMyPlugin*>(CMainApp::m_pPlugin); }

}  // namespace

// std::size keeps the control count in step with the table; the dialog is 191 by 95 dialog units
// in the 9-point page font.
const ui::DialogTemplate kAskDialog = {kAskTemplate, LANG_JAPANESE_JAPAN,
                                       WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 191, 95,
                                       "POIX の方向角度", data_plugin::kPageFont, 9, kAskControls,
                                       std::size(kAskControls)};

// WS_EX_CONTROLPARENT lets Tab move from the parent into the page's controls; the page has no
// caption.
const ui::DialogTemplate kOptionPage = {data_plugin::kPluginPageTemplate, LANG_JAPANESE_JAPAN,
                                        data_plugin::kPageStyle, WS_EX_CONTROLPARENT, 0, 0, 257, 266, nullptr,
                                        data_plugin::kPageFont, 9, kPageControls, std::size(kPageControls)};

namespace {
// Hands kAskDialog, with an empty bitmap list, to this module's resources.
const ui::ModuleResources theAskResources(ui::ThisModule(), {&kAskDialog}, {});
}  // namespace

// ---- the question ----

CPoixModeAskDlg::CPoixModeAskDlg(CWnd* pParent) : CDialog(kAskTemplate, pParent) {}

// Deletes only the font OnInitDialog created. The IDI_ASTERISK icon is a shared system icon and is
// not destroyed.
CPoixModeAskDlg::~CPoixModeAskDlg() {
    if (m_hFont != nullptr) ::DeleteObject(m_hFont);
}

// Swaps only the face name for the system menu font's, keeping the dialog font's height and other
// fields. The new font goes to every control before the base OnInitDialog runs.
BOOL CPoixModeAskDlg::OnInitDialog() {
    HFONT hDialogFont = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    // Without a dialog font m_lf stays zero, so a replacement font gets height 0, the default
    // size.
    if (hDialogFont != nullptr) ::GetObjectA(hDialogFont, sizeof m_lf, &m_lf);
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    if (::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        // Both face names are forced to end inside their arrays, so _mbscmp, which compares them
        // as multibyte strings, cannot read past them.
        metrics.lfMenuFont.lfFaceName[LF_FACESIZE - 1] = '\0';
        m_lf.lfFaceName[LF_FACESIZE - 1] = '\0';
        const auto* pszMenuFace = reinterpret_cast<const unsigned char*>(metrics.lfMenuFont.lfFaceName);
        // Equal faces create no font and leave m_hFont null.
        if (_mbscmp(pszMenuFace, reinterpret_cast<const unsigned char*>(m_lf.lfFaceName)) != 0) {
            std::memcpy(m_lf.lfFaceName, metrics.lfMenuFont.lfFaceName, LF_FACESIZE);
            m_hFont = ::CreateFontIndirectA(&m_lf);
            // MAKELPARAM(TRUE, 0) makes each control redraw. WM_SETFONT does not take ownership,
            // so the font has to outlive the controls and is deleted only in the destructor.
            if (m_hFont != nullptr)
                SendMessageToDescendants(WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), MAKELPARAM(TRUE, 0));
        }
    }

    // Its return value is dropped. Returning TRUE below lets the system focus the first tab-stop
    // control, the OK button.
    CDialog::OnInitDialog();

    m_hIcon = ::LoadIconA(nullptr, IDI_ASTERISK);
    SendDlgItemMessage(kIconStatic, STM_SETICON, reinterpret_cast<WPARAM>(m_hIcon));

    HWND hList = ::GetDlgItem(m_hWnd, kModeList);
    FillModeList(hList);
    // The caller sets m_strMode before showing the dialog; when it matches no id, the freshly
    // filled list has no selection.
    SelectMode(hList, m_strMode);

    ::MessageBeep(MB_ICONASTERISK);
    return TRUE;
}

void CPoixModeAskDlg::OnOK() {
    HWND hList = ::GetDlgItem(m_hWnd, kModeList);
    const int nItem = static_cast<int>(::SendMessageA(hList, CB_GETCURSEL, 0, 0));
    // With no selection, or an item without data, m_strMode keeps the caller's value, and that
    // value becomes the answer.
    if (LPCSTR pszMode = nItem == CB_ERR ? nullptr : ItemMode(hList, nItem)) m_strMode = pszMode;
    CDialog::OnOK();
}

// The question must be answered.
void CPoixModeAskDlg::OnCancel() {}

// ---- the option page ----

CMyDialogOptionPlugin::CMyDialogOptionPlugin(CWnd* pParent)
    : CDialogOptionPlugin(data_plugin::kPluginPageTemplate, pParent) {
    // One handler covers both radio ids because they are consecutive, 3054 and 3055; the
    // notification code is ignored.
    OnCommandRange(kAskRadio, kFixedRadio, BN_CLICKED, [this](UINT nId, UINT) { OnNaviSubModeRadio(nId); });
}

void CMyDialogOptionPlugin::DoDataExchange(CDataExchange* pDX) {
    CDialogOptionPlugin::DoDataExchange(pDX);
    // The checked button becomes 0 for ask or 1 for fixed; with none checked DDX_Radio gives -1.
    DDX_Radio(pDX, kAskRadio, m_nNaviSubModeValue);
}

void CMyDialogOptionPlugin::OnInitPage() {
    HWND hList = ::GetDlgItem(m_hWnd, kModeList);
    // Item 0, the first mode, starts selected, so ApplySettings has an item even if no stored mode
    // matches.
    FillModeList(hList);
    ::SendMessageA(hList, CB_SETCURSEL, 0, 0);
}

// bDefault shows the plug-in's defaults instead of its current values. UpdateData(FALSE) checks
// the radio button before EnableModeList reads it, so that order must stay.
void CMyDialogOptionPlugin::ShowSettings(BOOL bDefault) {
    CMyPlugin* plugin = Plugin();
    if (plugin == nullptr || m_hWnd == nullptr) return;
    m_nNaviSubModeValue = bDefault ? plugin->GetDefaultNaviSubModeValue() : plugin->GetNaviSubModeValue();
    // A mode that matches no id keeps the earlier selection, which is item 0 after OnInitPage.
    SelectMode(::GetDlgItem(m_hWnd, kModeList), bDefault ? plugin->GetDefaultNaviSubMode() : plugin->GetNaviSubMode());
    UpdateData(FALSE);
    EnableModeList();
}

// The page shows what is stored while the plug-in keeps what it holds.
void CMyDialogOptionPlugin::ShowSavedSettings() {
    CMyPlugin* plugin = Plugin();
    if (plugin == nullptr) return;
    const int nValue = plugin->GetNaviSubModeValue();
    const CString strMode = plugin->GetNaviSubMode();
    // LoadSettings overwrites the plug-in's values, so the two captured above are put back after
    // ShowSettings has displayed the loaded ones. If the page window is gone, nothing is shown but
    // the values are still restored.
    plugin->LoadSettings();
    ShowSettings(FALSE);
    plugin->SetNaviSubModeValue(static_cast<UINT>(nValue));
    plugin->SetNaviSubMode(strMode);
}

void CMyDialogOptionPlugin::ApplySettings(BOOL bSave) {
    CMyPlugin* plugin = Plugin();
    if (plugin == nullptr || m_hWnd == nullptr) return;
    // Reads the checked radio into m_nNaviSubModeValue before it is handed on, so the stored
    // policy matches the page.
    UpdateData(TRUE);
    plugin->SetNaviSubModeValue(static_cast<UINT>(m_nNaviSubModeValue));
    HWND hList = ::GetDlgItem(m_hWnd, kModeList);
    int nItem = static_cast<int>(::SendMessageA(hList, CB_GETCURSEL, 0, 0));
    // CB_ERR (-1) falls back to item 0, so with no selection the first mode is stored.
    if (nItem < 1) nItem = 0;
    // An item without data leaves the plug-in's mode unchanged.
    if (LPCSTR pszMode = ItemMode(hList, nItem)) plugin->SetNaviSubMode(pszMode);
    // Without bSave the values change only in the plug-in's memory.
    if (bSave) plugin->SaveSettings();
}

void CMyDialogOptionPlugin::OnNaviSubModeRadio(UINT) { EnableModeList(); }

// The list is usable only while the fixed button is checked; with neither button checked it stays
// disabled.
void CMyDialogOptionPlugin::EnableModeList() {
    ::EnableWindow(::GetDlgItem(m_hWnd, kModeList), IsDlgButtonChecked(kFixedRadio) == BST_CHECKED);
}

// ---- the option object ----

BOOL CMyOption::CreatePages(HWND hParent) {
    // When CanCreatePages refuses, no page is made and FALSE is returned.
    if (!CanCreatePages(hParent)) return FALSE;
    CWnd* pParent = CWnd::FromHandle(hParent);
    // The page is kept in m_pPluginPage, and its window is created from the shared plug-in page
    // template id.
    m_pPluginPage = new CMyDialogOptionPlugin(pParent);
    m_pPluginPage->Create(data_plugin::kPluginPageTemplate, pParent);
    return TRUE;
}

}  // namespace Ebony
