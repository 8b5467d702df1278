/*
 * Builds the Save option page in code and moves the point limit and PmfSettings between the
 * plug-in and its controls. OnInitPage fills the combos' drop-downs. ShowSettings or
 * ShowSavedSettings then passes values to Show, which writes them into the controls. ApplySettings
 * reads the controls back into SetPmfSettings and can save them to the registry. OnCheckSumAuto
 * keeps the manual checksum combo usable only while the automatic box is off. CMyOptionPages
 * creates the page on the host's parent window.
 */
#include "option_page.h"

#include <iterator>

#include <data_plugin/main_app.h>

#include "MyPlugin.h"
#include "pmf_format.h"

namespace Dogwood {

using data_plugin::CMainApp;
using ui::ControlKind;

namespace {

// Control ids. Show and ApplySettings step through ranges, so 1204 to 1210 must stay the checksum,
// fixed 6 to 9, 26 and 27, and 1211 to 1216 must stay the six limits in PmfSettings order.
enum : int {
    // Each unit id is the characters radio; the bytes radio takes the next id.
    kNameUnitChars = 1217,
    kAddressUnitChars = 1219,
    kComment1UnitChars = 1221,
    kComment2UnitChars = 1223,
    kCheckSumAutoBox = 1200,
    kEnable26AfterBox = 1201,
    kPointLimitCombo = 1203,
    kCheckSumCombo = 1204,
    kFixed6Combo = 1205,
    kFixed26Combo = 1209,
    kFixed27Combo = 1210,
    kNameCombo = 1211,
    kTelCombo = 1216,
};

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kGroup = kChild | BS_GROUPBOX;
constexpr DWORD kLabel = kChild | SS_LEFT | WS_GROUP;
constexpr DWORD kCombo = kChild | CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP;
// Sorted combos list their items in sorted order; the point limit combo is not sorted, so its
// choices stay in the host's order.
constexpr DWORD kSortedCombo = kCombo | CBS_SORT;
constexpr DWORD kCheck = kChild | BS_AUTOCHECKBOX | WS_TABSTOP;
// WS_GROUP on the first radio starts a group, so DDX_Radio reads each pair as 0 for characters and
// 1 for bytes.
constexpr DWORD kFirstRadio = kChild | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP;
constexpr DWORD kRadio = kChild | BS_AUTORADIOBUTTON;
constexpr int S = IDC_STATIC;

// A fixed value: its field number, and its combo one unit higher.
#define PMF_FIXED(label, combo, x, y)                                 \
    {ControlKind::Static, S, label, x, y, 15, 10, kLabel, 0}, {       \
        ControlKind::ComboBox, combo, "", x + 15, y - 1, 40, 64, kSortedCombo, 0 \
    }
// A row of the last group: its label, the field number and the limit's combo, then the unit.
#define PMF_ROW(label, width, field, combo, y, yCombo)                                                        \
    {ControlKind::Static, S, label, 5, y, width, 10, kLabel, 0},                                             \
        {ControlKind::Static, S, field, 50, y, 15, 10, kLabel, 0},                                           \
        {ControlKind::ComboBox, combo, "", 65, yCombo, 30, 64, kSortedCombo, 0}
// Adds the characters and bytes radios after the row; radio must be the characters id and radio +
// 1 the bytes id.
#define PMF_UNIT_ROW(label, width, field, combo, y, yCombo, yRadio, radio)                                    \
    PMF_ROW(label, width, field, combo, y, yCombo),                                                          \
        {ControlKind::RadioButton, radio, "文字", 100, yRadio, 25, 10, kFirstRadio, 0},                       \
        {ControlKind::RadioButton, radio + 1, "バイト", 130, yRadio, 30, 10, kRadio, 0}
// For limits that are always in bytes, a plain unit label takes the place of the radios.
#define PMF_BYTE_ROW(label, width, field, combo, y, yCombo, yUnit)                                           \
    PMF_ROW(label, width, field, combo, y, yCombo), {ControlKind::Static, S, "バイト", 102, yUnit, 23, 10, kLabel, 0}

// The Save page's controls in template order; the literal combo ids fill the gaps in the enum's
// ranges.
const ui::DialogControl kControls[] = {
    {ControlKind::GroupBox, S, "地点の最大保存数の設定", 0, 5, 122, 40, kGroup, 0},
    {ControlKind::Static, S, "地点数 :", 5, 22, 30, 10, kLabel, 0},
    {ControlKind::ComboBox, kPointLimitCombo, "", 35, 20, 50, 65, kCombo, 0},
    {ControlKind::GroupBox, S, "チェックサムの設定", 125, 5, 125, 40, kGroup, 0},
    {ControlKind::CheckBox, kCheckSumAutoBox, "自動", 130, 22, 30, 10, kCheck, 0},
    {ControlKind::Static, S, "25 :", 165, 22, 15, 10, kLabel, 0},
    {ControlKind::ComboBox, kCheckSumCombo, "", 180, 20, 40, 64, kSortedCombo, 0},
    {ControlKind::GroupBox, S, "固定値の設定", 0, 50, 250, 60, kGroup, 0},
    PMF_FIXED(" 6 :", 1205, 5, 67),
    PMF_FIXED(" 7 :", 1206, 65, 67),
    PMF_FIXED(" 8 :", 1207, 125, 67),
    PMF_FIXED(" 9 :", 1208, 185, 67),
    PMF_FIXED("26 :", kFixed26Combo, 5, 87),
    PMF_FIXED("27 :", kFixed27Combo, 65, 87),
    {ControlKind::CheckBox, kEnable26AfterBox, "26 以降が不要でも出力", 126, 88, 119, 10, kCheck, 0},
    {ControlKind::GroupBox, S, "文字数の設定", 0, 115, 250, 145, kGroup, 0},
    PMF_UNIT_ROW("地点名称 :", 35, "13 :", 1211, 132, 131, 133, kNameUnitChars),
    PMF_UNIT_ROW("住所 :", 35, "18 :", 1212, 152, 151, 153, kAddressUnitChars),
    PMF_UNIT_ROW("メモ 1 :", 35, "19 :", 1213, 173, 171, 174, kComment1UnitChars),
    PMF_UNIT_ROW("メモ 2 :", 35, "20 :", 1214, 192, 191, 193, kComment2UnitChars),
    PMF_BYTE_ROW("ボイス ワード :", 45, "21 :", 1215, 213, 211, 214),
    PMF_BYTE_ROW("電話番号 :", 45, "24 :", kTelCombo, 234, 232, 235),
};

#undef PMF_FIXED
#undef PMF_ROW
#undef PMF_UNIT_ROW
#undef PMF_BYTE_ROW

// The host's current plug-in, cast to CMyPlugin; every caller returns early when it is null.
CMyPlugin* Plugin() { return static_cast<CMyPlugin*>(CMainApp::m_pPlugin); }

}  // namespace

// Dialog 365 built from kControls: a child control page of 257 by 266 dialog units with a 9-point
// font.
const ui::DialogTemplate kPmfSavePage = {365, LANG_JAPANESE_JAPAN, WS_CHILD | WS_VISIBLE | DS_CONTROL | DS_SETFONT,
                                         WS_EX_CONTROLPARENT, 0, 0, 257, 266, nullptr, "MS UI Gothic", 9, kControls,
                                         std::size(kControls)};

// Clicking the automatic checksum box re-evaluates whether the manual checksum combo is usable.
CMyDialogOptionSave::CMyDialogOptionSave(CWnd* pParent) : CDialogOptionSave(365, pParent) {
    OnClicked(kCheckSumAutoBox, [this] { OnCheckSumAuto(); });
}

void CMyDialogOptionSave::DoDataExchange(CDataExchange* pDX) {
    CDialogOptionSave::DoDataExchange(pDX);
    // The radio groups map to the unit members: Show sets these members before UpdateData(FALSE),
    // and ApplySettings reads them after UpdateData(TRUE).
    DDX_Radio(pDX, kNameUnitChars, m_nNameUnit);
    DDX_Radio(pDX, kAddressUnitChars, m_nAddressUnit);
    DDX_Radio(pDX, kComment1UnitChars, m_nComment1Unit);
    DDX_Radio(pDX, kComment2UnitChars, m_nComment2Unit);
}

// Fills each combo's drop-down with suggestions that include the defaults, such as 12 for the
// checksum and 20, 32 or 13 for the limits.
void CMyDialogOptionSave::OnInitPage() {
    auto add = [this](int nId, LPCSTR pszItem) {
        SendDlgItemMessage(nId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pszItem));
    };
    // Non-positive choices show as the no-limit label, which ApplySettings maps back to -1.
    for (int nChoice : CMainApp::m_anPointLimitChoices) {
        CString text;
        if (nChoice > 0) text.Format("%d", nChoice);
        else text = "上限無し";
        add(kPointLimitCombo, text);
    }
    add(kCheckSumCombo, "12");
    // Each of the combos for fields 6 to 9 offers 0000, 0800 and FFFF.
    for (int nId = kFixed6Combo; nId < kFixed26Combo; ++nId)
        for (const char* item : {"0000", "0800", "FFFF"}) add(nId, item);
    add(kFixed26Combo, "FFFF");
    add(kFixed27Combo, "00");
    for (int nId : {1211, 1213, 1214, 1215}) add(nId, "20");
    add(1212, "32");
    add(kTelCombo, "13");
}

// Writes a point limit and a set of settings into the controls; the plug-in is not touched.
void CMyDialogOptionSave::Show(int nPointLimit, const PmfSettings& s) {
    CString text;
    if (nPointLimit < 0) text = "上限無し";
    else text.Format("%d", nPointLimit);
    SetDlgItemText(kPointLimitCombo, text);
    // Hex values are formatted as unsigned, matching the %X form that FormatRecord writes.
    auto hex = [this](int nId, const char* pszFormat, int nValue) {
        CString t;
        t.Format(pszFormat, static_cast<unsigned>(nValue));
        SetDlgItemText(nId, t);
    };
    hex(kCheckSumCombo, "%02X", s.CheckSumValue);
    const int fixed[] = {s.Fixed6Value, s.Fixed7Value, s.Fixed8Value, s.Fixed9Value, s.Fixed26Value};
    // kFixed6Combo + 4 is kFixed26Combo, so this loop covers fields 6 to 9 and 26.
    for (int k = 0; k < 5; ++k) hex(kFixed6Combo + k, "%04X", fixed[k]);
    hex(kFixed27Combo, "%02X", s.Fixed27Value);
    const int limits[] = {s.CharPointNameValue, s.CharAddressValue,   s.CharComment1Value,
                          s.CharComment2Value,  s.CharVoiceWordValue, s.CharTelValue};
    for (int k = 0; k < 6; ++k) {
        text.Format("%d", limits[k]);
        // kNameCombo + k walks ids 1211 to 1216 in the limits' order.
        SetDlgItemText(kNameCombo + k, text);
    }
    CheckDlgButton(kCheckSumAutoBox, s.CheckSumAuto != 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kEnable26AfterBox, s.Enable26After != 0 ? BST_CHECKED : BST_UNCHECKED);
    m_nNameUnit = s.CharPointNameUnit;
    m_nAddressUnit = s.CharAddressUnit;
    m_nComment1Unit = s.CharComment1Unit;
    m_nComment2Unit = s.CharComment2Unit;
    // Pushes the unit members into the radios, so it must follow the assignments above.
    UpdateData(FALSE);
    // Enables or disables the checksum combo to match the box just set.
    OnCheckSumAuto();
}

// With bDefault, shows the host's default limit and the plug-in's default settings; otherwise
// shows what the plug-in holds now.
void CMyDialogOptionSave::ShowSettings(BOOL bDefault) {
    CMyPlugin* plugin = Plugin();
    if (plugin == nullptr) return;
    PmfSettings settings;
    if (bDefault) Show(CMainApp::m_nDefaultPointLimit, *plugin->GetDefaultPmfSettings(&settings));
    else Show(plugin->GetPointLimit(), *plugin->GetPmfSettings(&settings));
}

// What the registry holds, shown while the plug-in keeps what it has.
void CMyDialogOptionSave::ShowSavedSettings() {
    CMyPlugin* plugin = Plugin();
    if (plugin == nullptr) return;
    const int nKeptLimit = plugin->GetPointLimit();
    PmfSettings kept;
    plugin->GetPmfSettings(&kept);
    // LoadSettings replaces the plug-in's settings, and its limit when the key opens, with the
    // registry's values, so both are restored afterwards; without the key the settings stay at the
    // defaults until that restore.
    plugin->LoadSettings();
    ShowSettings(FALSE);
    plugin->SetPmfSettings(kept.Fixed6Value, kept.Fixed7Value, kept.Fixed8Value, kept.Fixed9Value, kept.Fixed26Value,
                           kept.Fixed27Value, kept.CharPointNameUnit, kept.CharPointNameValue, kept.CharAddressUnit,
                           kept.CharAddressValue, kept.CharComment1Unit, kept.CharComment1Value,
                           kept.CharComment2Unit, kept.CharComment2Value, kept.CharVoiceWordValue, kept.CharTelValue,
                           kept.CheckSumAuto, kept.CheckSumValue, kept.Enable26After);
    plugin->SetPointLimit(nKeptLimit);
}

void CMyDialogOptionSave::ApplySettings(BOOL bSave) {
    CMyPlugin* plugin = Plugin();
    if (plugin == nullptr) return;
    // Reads the radios into the unit members before those members are used below.
    UpdateData(TRUE);
    auto text = [this](int nId) {
        CString t;
        GetDlgItemText(nId, t);
        return TrimOptionText(t);
    };
    const CString limit = text(kPointLimitCombo);
    // The no-limit label, in any letter case, becomes -1; any other text goes through AbsDecimal.
    plugin->SetPointLimit(limit.CompareNoCase("上限無し") == 0 ? -1 : AbsDecimal(limit));
    int hex[7];
    // Ids 1204 to 1210: hex[0] is the checksum, hex[1] to hex[4] are fields 6 to 9, hex[5] is
    // field 26 and hex[6] is field 27.
    for (int k = 0; k < 7; ++k) hex[k] = UnsignedHex(text(kCheckSumCombo + k));
    int limits[6];
    for (int k = 0; k < 6; ++k) limits[k] = AbsDecimal(text(kNameCombo + k));
    const int nAuto = IsDlgButtonChecked(kCheckSumAutoBox) != 0 ? 1 : 0;
    const int nEnable26 = IsDlgButtonChecked(kEnable26AfterBox) != 0 ? 1 : 0;
    // The positional arguments follow PmfSettings order, which puts hex[0], the manual checksum,
    // near the end.
    plugin->SetPmfSettings(hex[1], hex[2], hex[3], hex[4], hex[5], hex[6], m_nNameUnit, limits[0], m_nAddressUnit,
                           limits[1], m_nComment1Unit, limits[2], m_nComment2Unit, limits[3], limits[4], limits[5],
                           nAuto, hex[0], nEnable26);
    // Without bSave the plug-in holds the new values while the registry keeps the old ones.
    if (bSave) plugin->SaveSettings();
}

void CMyDialogOptionSave::OnCheckSumAuto() {
    // A missing combo is ignored; otherwise it is enabled exactly when the box is unchecked.
    if (CWnd* combo = GetDlgItem(kCheckSumCombo))
        combo->EnableWindow(IsDlgButtonChecked(kCheckSumAutoBox) == 0 ? TRUE : FALSE);
}

BOOL CMyOptionPages::CreatePages(HWND hParent) {
    // Nothing is created when CanCreatePages refuses the parent.
    if (!CanCreatePages(hParent)) return FALSE;
    CWnd* pParent = CWnd::FromHandle(hParent);
    auto* page = new CMyDialogOptionSave(pParent);
    // The page is stored in m_pSavePage before Create builds it from the template with id 365.
    m_pSavePage = page;
    page->Create(365, pParent);
    return TRUE;
}

}  // namespace Dogwood
