/*
 * Tests for a headless window layer and its MFC-style wrappers. Dialog templates and bitmaps are
 * registered for this module through `ModuleResources`, and dialogs are built from those
 * templates. The tests cover data exchange, button clicks, combo boxes, modal dialogs driven by
 * per-template scripts, recorded message boxes, bitmaps, image lists, fonts, system metrics, a
 * process list and window rectangles. The `Host` fixture makes a visible top-level window for each
 * test and clears the message-box log and modal scripts. It also sets the default message-box
 * answer to `IDOK`, so no test sees another's answers or scripts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ui/headless.h"
#include "ui/ui.h"

namespace {

// Style of the modeless page template. It has no `WS_VISIBLE`, so a created page starts hidden.
constexpr DWORD kChildPage = WS_CHILD | DS_CONTROL | DS_SETFONT;
constexpr DWORD kVis = WS_CHILD | WS_VISIBLE;

// Order matters: the page test compares each created child with this array by index. Radio 102 has
// `WS_GROUP`, and the next `WS_GROUP` is on combo 105. So 102 to 104 form one group: checking one
// unchecks the others, and `DDX_Radio` counts from 102.
const ui::DialogControl kPageControls[] = {
    {ui::ControlKind::GroupBox, IDC_STATIC, "枠", 0, 5, 250, 255, kVis | BS_GROUPBOX, 0},
    {ui::ControlKind::Edit, 100, "", 5, 20, 55, 15, kVis | WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 0},
    {ui::ControlKind::CheckBox, 101, "自動", 5, 40, 30, 10, kVis | BS_AUTOCHECKBOX | WS_TABSTOP, 0},
    {ui::ControlKind::RadioButton, 102, "A", 5, 60, 30, 10, kVis | BS_AUTORADIOBUTTON | WS_GROUP, 0},
    {ui::ControlKind::RadioButton, 103, "B", 5, 70, 30, 10, kVis | BS_AUTORADIOBUTTON, 0},
    {ui::ControlKind::RadioButton, 104, "C", 5, 80, 30, 10, kVis | BS_AUTORADIOBUTTON, 0},
    {ui::ControlKind::ComboBox, 105, "", 5, 100, 50, 60, kVis | CBS_DROPDOWNLIST | WS_GROUP, 0},
    {ui::ControlKind::ComboBox, 106, "", 5, 120, 50, 60, kVis | CBS_DROPDOWN | CBS_SORT, 0},
    {ui::ControlKind::PushButton, 107, "押す", 5, 140, 50, 14, kVis, 0},
};
// Template 500 is the one every `Page::Create` call passes. The face "MS UI Gothic" at size 9 is
// what the font test reads back from the page and every control.
const ui::DialogTemplate kPage = {500, LANG_JAPANESE_JAPAN, kChildPage, WS_EX_CONTROLPARENT, 0, 0, 257, 266,
                                  nullptr, "MS UI Gothic", 9, kPageControls, std::size(kPageControls)};

// Controls of the modal dialog 501. There is an OK button but no Cancel button, so Esc must still
// reach `OnCancel`.
const ui::DialogControl kAskControls[] = {
    {ui::ControlKind::PushButton, IDOK, "OK", 70, 70, 50, 14, kVis | BS_DEFPUSHBUTTON, 0},
    {ui::ControlKind::ComboBox, 200, "", 60, 40, 120, 86, kVis | CBS_DROPDOWNLIST, 0},
};
const ui::DialogTemplate kAsk = {501, LANG_JAPANESE_JAPAN, WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 0, 191, 95,
                                 "質問", "MS UI Gothic", 9, kAskControls, std::size(kAskControls)};

// Makes templates 500 and 501 and bitmaps 1000 to 1002 loadable from this module. Bitmap 1000 is
// read back as 64 by 16, so the two numbers after each id are width and height. 1002 is 8 wide,
// narrower than the 16-pixel image-list images.
const ui::ModuleResources kResources(ui::ThisModule(), {&kPage, &kAsk},
                                     {{1000, 64, 16, 0xFF00FF}, {1001, 16, 16, 0xFF00FF}, {1002, 8, 16, 0xFF00FF}});

// A page that counts `OnInitDialog` calls, exchanges its members with controls 100, 101, the radio
// group from 102 and the drop-down list 105, and records the ids whose click handlers ran.
struct Page : CDialog {
    int inits = 0;
    CString text;
    int number = 0;
    int check = 0;
    int radio = 0;
    int pick = -1;
    bool useNumber = false;
    std::vector<UINT> clicks;
    Page() {
        // One handler covers `BN_CLICKED` from 102 to 104 and receives the clicked id; 107 has its
        // own handler.
        OnCommandRange(102, 104, BN_CLICKED, [this](UINT id, UINT) { clicks.push_back(id); });
        OnClicked(107, [this] { clicks.push_back(107); });
    }
    BOOL OnInitDialog() override {
        ++inits;
        return CDialog::OnInitDialog();
    }
    void DoDataExchange(CDataExchange* pDX) override {
        // `useNumber` switches edit 100 between integer and text exchange, so one template serves
        // both kinds of test.
        if (useNumber) DDX_Text(pDX, 100, number);
        else DDX_Text(pDX, 100, text);
        DDX_Check(pDX, 101, check);
        DDX_Radio(pDX, 102, radio);
        DDX_CBIndex(pDX, 105, pick);
    }
};

struct Host : ::testing::Test {
    HWND host = nullptr;
    void SetUp() override {
        host = CreateWindowExA(0, "HostFrame", "host", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                               nullptr, nullptr);
        // Resets the headless globals so a log, script or answer from one test does not carry into
        // the next.
        ui::ClearMessageBoxLog();
        ui::ClearModalScripts();
        ui::SetMessageBoxAnswer(IDOK);
    }
    void TearDown() override { DestroyWindow(host); }
};

// Built from template 500, the page is a child of the host and stays hidden. It has one child per
// template control, each created in template order with its kind, id, text and style.
TEST_F(Host, ModelessPageIsBuiltFromTheTemplateAsAHiddenChild) {
    CWnd* parent = CWnd::FromHandle(host);
    Page page;
    ASSERT_TRUE(page.Create(500, parent));
    EXPECT_EQ(page.inits, 1);
    EXPECT_EQ(GetParent(page.m_hWnd), host);
    EXPECT_FALSE(IsWindowVisible(page.m_hWnd));

    std::vector<HWND> kids = ui::GetChildWindows(page.m_hWnd);
    ASSERT_EQ(kids.size(), std::size(kPageControls));
    for (size_t i = 0; i < kids.size(); ++i) {
        ui::ControlInfo info;
        ASSERT_TRUE(ui::GetControlInfo(kids[i], &info));
        const ui::DialogControl& c = kPageControls[i];
        EXPECT_EQ(info.kind, c.kind);
        EXPECT_EQ(info.id, c.id);
        EXPECT_EQ(info.text, c.text);
        EXPECT_EQ(info.rect.left, c.x);
        EXPECT_EQ(info.rect.bottom, c.cy);
        EXPECT_EQ(info.style, c.style);
    }
    // The edit has `WS_VISIBLE` itself, but it counts as visible only once its parent page is
    // shown.
    ShowWindow(page.m_hWnd, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(page.m_hWnd, 100)));
}

// Three failures: an id with no template, a null parent, and a wrapper whose window is already
// gone. `OnInitDialog` must not run in any of them.
TEST_F(Host, CreationFailsWithoutTemplateOrLiveParent) {
    Page a, b, c;
    EXPECT_FALSE(a.Create(999, CWnd::FromHandle(host)));  // no such template in this module
    EXPECT_FALSE(b.Create(500, nullptr));                // a child page needs a parent
    HWND gone = CreateWindowExA(0, "X", "", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    CWnd goneWnd;
    ASSERT_TRUE(goneWnd.Attach(gone));
    DestroyWindow(gone);
    // Destroying an attached window clears the wrapper's handle, so `c.Create` below receives a
    // wrapper with no window.
    EXPECT_EQ(goneWnd.m_hWnd, nullptr);
    EXPECT_FALSE(c.Create(500, &goneWnd));
    EXPECT_EQ(a.m_hWnd, nullptr);
    EXPECT_EQ(c.inits, 0);
}

// Destroying the frame destroys the page and its controls, clears `page.m_hWnd` and brings
// `WindowCount` back to its starting value. A second `DestroyWindow` on the same handle fails.
TEST_F(Host, DestroyingTheParentDestroysPagesAndTheirControls) {
    size_t before = ui::WindowCount();
    HWND frame = CreateWindowExA(0, "F", "", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    Page page;
    ASSERT_TRUE(page.Create(500, CWnd::FromHandle(frame)));
    HWND pageWnd = page.m_hWnd, edit = GetDlgItem(pageWnd, 100);
    CWnd* wrapper = page.GetDlgItem(100);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->m_hWnd, edit);
    EXPECT_TRUE(DestroyWindow(frame));
    EXPECT_FALSE(IsWindow(pageWnd));
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(page.m_hWnd, nullptr);  // the page reports no window any more
    EXPECT_EQ(ui::WindowCount(), before);
    EXPECT_FALSE(DestroyWindow(frame));
    // A new window never gets a destroyed window's handle.
    HWND again = CreateWindowExA(0, "F", "", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(again, frame);
    DestroyWindow(again);
}

// The page's window dies with the `Page` object, leaving the host with no children.
TEST_F(Host, DeletingThePageObjectDestroysItsWindow) {
    HWND pageWnd;
    {
        Page page;
        ASSERT_TRUE(page.Create(500, CWnd::FromHandle(host)));
        pageWnd = page.m_hWnd;
    }
    EXPECT_FALSE(IsWindow(pageWnd));
    EXPECT_TRUE(ui::GetChildWindows(host).empty());
}

// `UpdateData(FALSE)` pushes the members to the controls: `radio` 2 checks the third button, 104,
// and `pick` 1 selects "二". Then simulated user input is read back with `UpdateData(TRUE)`.
// Clicking the auto-checkbox 101 toggles it from 1 to 0, and clicking 102 makes `radio` 0.
TEST_F(Host, DataExchangeMovesEveryKindBothWays) {
    Page page;
    ASSERT_TRUE(page.Create(500, CWnd::FromHandle(host)));
    CComboBox list;
    list.Attach(GetDlgItem(page.m_hWnd, 105));
    list.AddString("一");
    list.AddString("二");
    page.text = "ソース";
    page.check = 1;
    page.radio = 2;
    page.pick = 1;
    ASSERT_TRUE(page.UpdateData(FALSE));
    CString shown;
    page.GetDlgItemText(100, shown);
    EXPECT_STREQ(shown, "ソース");
    EXPECT_EQ(page.IsDlgButtonChecked(101), 1u);
    EXPECT_EQ(page.GetCheckedRadioButton(102, 104), 104);
    EXPECT_EQ(list.GetCurSel(), 1);
    char buf[16];
    GetWindowTextA(list.m_hWnd, buf, sizeof buf);
    EXPECT_STREQ(buf, "二");  // a drop-down list shows its selection

    page.SetDlgItemText(100, "編集");
    ui::ClickDlgButton(page.m_hWnd, 101);
    ui::ClickDlgButton(page.m_hWnd, 102);
    ui::SelectComboItem(list.m_hWnd, 0);
    ASSERT_TRUE(page.UpdateData(TRUE));
    EXPECT_STREQ(page.text, "編集");
    EXPECT_EQ(page.check, 0);
    EXPECT_EQ(page.radio, 0);
    EXPECT_EQ(page.pick, 0);
    // Releases the control from the local wrapper; it was created by the page and stays with it.
    list.Detach();
}

// Each bad text fails the exchange, leaves `number` at 7 and adds one message box, giving 4 in the
// log. "99999999999" fails rather than clamping as `crt32::atol` does. Spaces around " -42 " are
// accepted.
TEST_F(Host, AnIntegerFieldThatDoesNotParseFailsTheExchange) {
    Page page;
    page.useNumber = true;
    ASSERT_TRUE(page.Create(500, CWnd::FromHandle(host)));
    for (const char* bad : {"", "12x", "abc", "99999999999"}) {
        page.number = 7;
        page.SetDlgItemText(100, bad);
        EXPECT_FALSE(page.UpdateData(TRUE)) << bad;
        EXPECT_EQ(page.number, 7) << bad;
    }
    EXPECT_EQ(ui::MessageBoxLog().size(), 4u);
    page.SetDlgItemText(100, " -42 ");
    EXPECT_TRUE(page.UpdateData(TRUE));
    EXPECT_EQ(page.number, -42);
}

// A click on an enabled button checks it and runs its handler. A click on a disabled one returns
// false and runs nothing, so `clicks` holds only 103, 104 and 107.
TEST_F(Host, ClicksReachHandlersOnlyOnEnabledControls) {
    Page page;
    ASSERT_TRUE(page.Create(500, CWnd::FromHandle(host)));
    HWND b = GetDlgItem(page.m_hWnd, 103);
    EXPECT_TRUE(ui::ClickButton(b));
    EXPECT_EQ(page.GetCheckedRadioButton(102, 104), 103);
    ui::ClickDlgButton(page.m_hWnd, 104);
    EXPECT_EQ(IsDlgButtonChecked(page.m_hWnd, 103), 0u);  // one radio of the group at a time
    EnableWindow(GetDlgItem(page.m_hWnd, 107), FALSE);
    EXPECT_FALSE(ui::ClickDlgButton(page.m_hWnd, 107));
    EnableWindow(GetDlgItem(page.m_hWnd, 107), TRUE);
    EXPECT_TRUE(ui::ClickDlgButton(page.m_hWnd, 107));
    EXPECT_EQ(page.clicks, (std::vector<UINT>{103, 104, 107}));
    EXPECT_FALSE(ui::ClickDlgButton(page.m_hWnd, 105));  // a combo is not a button
}

// Combo 106 has `CBS_SORT`, and the order "abc", "ABD", "FFFF" shows the sort ignores case. Each
// item's data is set at the index `AddString` returned, and it must stay with its text as later
// strings are inserted.
TEST_F(Host, ComboListsKeepOrderDataAndSelection) {
    Page page;
    ASSERT_TRUE(page.Create(500, CWnd::FromHandle(host)));
    CComboBox sorted;
    sorted.Attach(GetDlgItem(page.m_hWnd, 106));
    for (const char* s : {"FFFF", "0800", "0000", "abc", "ABD"}) sorted.SetItemData(sorted.AddString(s), s[0]);
    std::vector<std::string> got;
    for (int i = 0; i < sorted.GetCount(); ++i) {
        CString t;
        sorted.GetLBText(i, t);
        got.push_back(t.GetString());
        EXPECT_EQ(sorted.GetItemData(i), static_cast<DWORD_PTR>(t[0]));
    }
    EXPECT_EQ(got, (std::vector<std::string>{"0000", "0800", "abc", "ABD", "FFFF"}));
    // The exact search ignores case, so "abd" finds "ABD" at 3; "AB" matches no item exactly.
    EXPECT_EQ(sorted.FindStringExact(-1, "abd"), 3);
    EXPECT_EQ(sorted.FindStringExact(-1, "AB"), CB_ERR);
    // An index past the last item fails and leaves no selection.
    EXPECT_EQ(sorted.SetCurSel(9), CB_ERR);
    EXPECT_EQ(sorted.GetCurSel(), CB_ERR);
    sorted.SetWindowText("上限無し");  // an editable combo keeps typed text
    CString typed;
    sorted.GetWindowText(typed);
    EXPECT_STREQ(typed, "上限無し");
    EXPECT_EQ(sorted.GetLBText(7, static_cast<LPSTR>(nullptr)), CB_ERR);
    sorted.ResetContent();
    EXPECT_EQ(sorted.GetCount(), 0);
    sorted.Detach();
}

// Returns the item texts of a combo in list order.
std::vector<std::string> Items(const CComboBox& combo) {
    std::vector<std::string> out;
    for (int i = 0; i < combo.GetCount(); ++i) {
        CString t;
        combo.GetLBText(i, t);
        out.push_back(t.GetString());
    }
    return out;
}

// A page with one of its combos attached: 105 a drop-down list, 106 a sorted editable combo.
struct ComboOnPage {
    Page page;
    CComboBox combo;
    // Attaches the wrapper to control `id` of a freshly created page; the destructor detaches it
    // before the page is destroyed.
    ComboOnPage(HWND host, int id) {
        EXPECT_TRUE(page.Create(500, CWnd::FromHandle(host)));
        combo.Attach(GetDlgItem(page.m_hWnd, id));
    }
    ~ComboOnPage() { combo.Detach(); }
};

// Inserting and deleting keep the selection on the item it was on, as the list control does.
TEST_F(Host, ComboInsertAndDeleteKeepTheSelectedItem) {
    // `InsertString` accepts an index up to the current count, which appends, and -1 also appends.
    // With four items, index 5 fails and nothing is inserted.
    ComboOnPage on(host, 105);
    CComboBox& list = on.combo;
    EXPECT_EQ(list.AddString("b"), 0);
    EXPECT_EQ(list.InsertString(0, "a"), 0);   // at the front
    EXPECT_EQ(list.InsertString(2, "d"), 2);   // at the end: an index one past the last item
    EXPECT_EQ(list.InsertString(-1, "e"), 3);  // -1 appends
    EXPECT_EQ(list.InsertString(5, "x"), CB_ERR);
    EXPECT_EQ(list.InsertString(2, "c"), 2);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "b", "c", "d", "e"}));

    EXPECT_EQ(list.SetCurSel(2), 2);
    EXPECT_EQ(list.InsertString(2, "bb"), 2);  // before the selected item, at its very index
    // The selection follows "c" from index 2 to 3 when "bb" is inserted in front of it.
    EXPECT_EQ(list.GetCurSel(), 3);
    EXPECT_EQ(list.DeleteString(0), 5);       // the count that is left
    EXPECT_EQ(list.GetCurSel(), 2);
    CString shown;
    list.GetWindowText(shown);
    EXPECT_STREQ(shown, "c");
    EXPECT_EQ(list.DeleteString(3), 4);       // after it: nothing moves
    EXPECT_EQ(list.GetCurSel(), 2);
    EXPECT_EQ(list.DeleteString(2), 3);       // the selected item itself: no selection, nothing shown
    EXPECT_EQ(list.GetCurSel(), CB_ERR);
    list.GetWindowText(shown);
    EXPECT_STREQ(shown, "");
    EXPECT_EQ(list.DeleteString(3), CB_ERR);

    // A drop-down list shows nothing once its selection or its items are gone.
    list.SetCurSel(0);
    // An out-of-range index clears the selection, so the drop-down list shows no text.
    list.SetCurSel(7);
    list.GetWindowText(shown);
    EXPECT_STREQ(shown, "");
    list.SetCurSel(1);
    list.ResetContent();
    list.GetWindowText(shown);
    EXPECT_STREQ(shown, "");
}

// Item text by index: its length without the NUL, the copy with it; equal texts in a sorted list keep their order.
TEST_F(Host, ComboItemTextAndSortedEqualItems) {
    ComboOnPage on(host, 106);
    CComboBox& sorted = on.combo;
    sorted.SetItemData(sorted.AddString("Same"), 1);
    sorted.SetItemData(sorted.AddString("same"), 2);
    sorted.SetItemData(sorted.AddString("SAME"), 3);
    EXPECT_EQ(sorted.AddString("ZULU"), 3);
    EXPECT_EQ(sorted.AddString("zebra"), 3);  // 'Z' folds like every other letter
    for (int i = 0; i < 3; ++i) EXPECT_EQ(sorted.GetItemData(i), static_cast<DWORD_PTR>(i + 1)) << i;
    EXPECT_EQ(sorted.GetLBTextLen(0), 4);
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(sorted.GetLBText(0, buf), 4);
    // `GetLBText` writes the 4 characters and a NUL, leaving the sixth byte as 'x'.
    EXPECT_EQ(std::string(buf, 6), std::string("Same\0x", 6));
    EXPECT_EQ(sorted.GetLBTextLen(5), CB_ERR);
}

// Searches start after the given item and wrap round; -1 searches from the first. Selecting by text selects.
TEST_F(Host, ComboSearchesStartAfterTheGivenItemAndWrap) {
    ComboOnPage on(host, 105);
    CComboBox& list = on.combo;
    for (const char* s : {"10", "100", "20", "10"}) list.AddString(s);
    struct Case {
        int start;
        const char* text;
        int exact;   // FindStringExact
        int prefix;  // SelectString
    } cases[] = {
        {-1, "10", 0, 0}, {0, "10", 3, 1}, {1, "10", 3, 3}, {3, "10", 0, 0}, {2, "1", CB_ERR, 3}, {-1, "2", CB_ERR, 2},
        {-1, "9", CB_ERR, CB_ERR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " " + c.text);
        EXPECT_EQ(list.FindStringExact(c.start, c.text), c.exact);
        // Clears the selection first, so `GetCurSel` reflects only this `SelectString`; a failed
        // search leaves it cleared.
        list.SetCurSel(-1);
        EXPECT_EQ(list.SelectString(c.start, c.text), c.prefix);
        EXPECT_EQ(list.GetCurSel(), c.prefix);
    }
}

// Text exchange with a combo: the first item the text begins, searched from the top; an editable combo shows
// a text no item has, a drop-down list does not.
TEST_F(Host, ComboTextExchangeSelectsTheFirstItemThatBeginsWithIt) {
    struct Texts : CDialog {
        CString list, edit;
        void DoDataExchange(CDataExchange* pDX) override {
            DDX_CBString(pDX, 105, list);
            DDX_CBString(pDX, 106, edit);
        }
    } page;
    ASSERT_TRUE(page.Create(500, CWnd::FromHandle(host)));
    for (int id : {105, 106})
        for (const char* s : {"10", "100"}) page.SendDlgItemMessage(id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    page.list = "10";
    page.edit = "10";
    ASSERT_TRUE(page.UpdateData(FALSE));
    EXPECT_EQ(page.SendDlgItemMessage(105, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(page.SendDlgItemMessage(106, CB_GETCURSEL, 0, 0), 0);
    // No item begins with "5". The drop-down list keeps its previous selection, "10", while the
    // editable combo shows "5 km" as typed.
    page.list = "5";
    page.edit = "5 km";
    ASSERT_TRUE(page.UpdateData(FALSE));
    ASSERT_TRUE(page.UpdateData(TRUE));
    EXPECT_STREQ(page.edit, "5 km");
    EXPECT_STREQ(page.list, "10");  // the list keeps what it showed
}

// `GetWindowTextLengthA` reports 4 bytes for the two characters, so each takes two. A 4-byte
// buffer holds 3 bytes plus the NUL, so only the first character fits and 2 is returned.
TEST_F(Host, TextCopiesNeverSplitADoubleByteCharacter) {
    HWND w = CreateWindowExA(0, "X", "アイ", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    char buf[8];
    memset(buf, 'x', sizeof buf);
    EXPECT_EQ(GetWindowTextA(w, buf, 4), 2);  // room for 3 bytes: one whole character
    EXPECT_STREQ(buf, "ア");
    EXPECT_EQ(GetWindowTextA(w, buf, 5), 4);
    EXPECT_EQ(GetWindowTextA(w, buf, 0), 0);
    EXPECT_EQ(GetWindowTextLengthA(w), 4);
    DestroyWindow(w);
}

// Modal dialog 501. `OnInitDialog` fills combo 200 and selects its first item, and `OnOK` copies
// the shown text into `chosen` before closing. `cancelIgnored` makes Cancel and Esc do nothing.
struct Ask : CDialog {
    Ask() : CDialog(501) {}
    CString chosen;
    bool cancelIgnored = false;
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        SendDlgItemMessage(200, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("甲"));
        SendDlgItemMessage(200, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("乙"));
        SendDlgItemMessage(200, CB_SETCURSEL, 0);
        return TRUE;
    }
    void OnOK() override {
        GetDlgItemText(200, chosen);
        CDialog::OnOK();
    }
    void OnCancel() override {
        if (!cancelIgnored) CDialog::OnCancel();
    }
};

// With no script, the dialog is answered as if Enter were pressed, returning `IDOK` with the first
// item. A script for 501 runs while the dialog is visible and drives it. The dialog's window is
// gone once `DoModal` returns, and `WindowCount` ends where it began.
TEST_F(Host, ModalDialogsAreAnsweredByTheInstalledScript) {
    size_t before = ui::WindowCount();
    {
        Ask ask;  // no script: Enter
        EXPECT_EQ(ask.DoModal(), IDOK);
        EXPECT_STREQ(ask.chosen, "甲");
    }
    HWND seen = nullptr;
    ui::SetModalScript(501, [&](HWND dlg) {
        seen = dlg;
        EXPECT_TRUE(IsWindowVisible(dlg));
        ui::SelectComboItem(GetDlgItem(dlg, 200), 1);
        ui::ClickDlgButton(dlg, IDOK);
    });
    {
        Ask ask;
        EXPECT_EQ(ask.DoModal(), IDOK);
        EXPECT_STREQ(ask.chosen, "乙");
        EXPECT_FALSE(IsWindow(seen));
    }
    ui::SetModalScript(501, [](HWND dlg) { SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); });
    {
        Ask ask;
        EXPECT_EQ(ask.DoModal(), IDCANCEL);
        Ask stubborn;  // Esc does nothing: the script leaves it open
        stubborn.cancelIgnored = true;
        // The script ends with the dialog still open because Cancel was ignored, and `DoModal`
        // reports this as -1.
        EXPECT_EQ(stubborn.DoModal(), -1);
    }
    ui::ClearModalScripts();
    EXPECT_EQ(ui::WindowCount(), before);
}

TEST_F(Host, MessageBoxesAreRecordedAndAnswered) {
    // The default answer is returned as given, even though it is not one of `MB_YESNO`'s buttons.
    EXPECT_EQ(MessageBoxA(host, "消しますか", "確認", MB_YESNO), IDOK);
    ui::SetMessageBoxAnswer(IDNO);
    // A queued answer is used once, before the default `IDNO` applies again; the log keeps text,
    // caption, owner and type in call order.
    ui::QueueMessageBoxAnswer(IDYES);
    EXPECT_EQ(AfxMessageBox("一", MB_YESNO), IDYES);
    EXPECT_EQ(AfxMessageBox("二", MB_YESNO), IDNO);
    ASSERT_EQ(ui::MessageBoxLog().size(), 3u);
    EXPECT_EQ(ui::MessageBoxLog()[0].text, "消しますか");
    EXPECT_EQ(ui::MessageBoxLog()[0].caption, "確認");
    EXPECT_EQ(ui::MessageBoxLog()[0].owner, host);
    EXPECT_EQ(ui::MessageBoxLog()[2].type, static_cast<UINT>(MB_YESNO));
}

// Bitmaps load only by number and only from this module: 1003 is not registered, and neither a
// null module nor a string name finds anything. Loading the same id twice gives identical pixels,
// while the first two 16-pixel cells of 1000 differ. After `DeleteObject`, the old handle answers
// nothing.
TEST(Bitmaps, LoadFromTheModuleByNumberOnly) {
    CBitmap bmp;
    ASSERT_TRUE(bmp.LoadBitmap(1000));
    BITMAP bm{};
    ASSERT_EQ(bmp.GetBitmap(&bm), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(bm.bmWidth, 64);
    EXPECT_EQ(bm.bmHeight, 16);
    CBitmap missing;
    EXPECT_FALSE(missing.LoadBitmap(1003));
    EXPECT_EQ(LoadBitmapA(nullptr, MAKEINTRESOURCEA(1000)), nullptr);  // another module's resources
    EXPECT_EQ(LoadBitmapA(ui::ThisModule(), "BITMAP"), nullptr);
    // Placeholders are deterministic and differ per image.
    CBitmap again;
    ASSERT_TRUE(again.LoadBitmap(1000));
    auto a = ui::BitmapPixels(bmp), b = ui::BitmapPixels(again);
    EXPECT_EQ(a, b);
    std::vector<COLORREF> cell0, cell1;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            cell0.push_back(a[static_cast<size_t>(y * 64 + x)]);
            cell1.push_back(a[static_cast<size_t>(y * 64 + 16 + x)]);
        }
    EXPECT_NE(cell0, cell1);
    HBITMAP h = bmp;
    EXPECT_TRUE(bmp.DeleteObject());
    EXPECT_EQ(GetObjectA(h, sizeof bm, &bm), 0);
}

// A 64-wide strip adds 4 images at 0 to 3, so bitmap 1001 becomes image 4. Bitmap 1002, 8 wide,
// cannot fill a 16-pixel image and is refused with -1.
TEST(ImageLists, StripsAddAsSixteenPixelImagesWithMask) {
    CImageList iml;
    ASSERT_TRUE(iml.Create(16, 16, ILC_COLORDDB | ILC_MASK, 1, 1));
    EXPECT_FALSE(iml.Create(16, 16, ILC_COLORDDB | ILC_MASK, 1, 1));  // exists already
    CBitmap strip, one, narrow;
    ASSERT_TRUE(strip.LoadBitmap(1000));
    ASSERT_TRUE(one.LoadBitmap(1001));
    ASSERT_TRUE(narrow.LoadBitmap(1002));
    EXPECT_EQ(iml.Add(&strip, 0xFF00FF), 0);
    EXPECT_EQ(iml.Add(&one, 0xFF00FF), 4);
    EXPECT_EQ(iml.Add(&narrow, 0xFF00FF), -1);
    EXPECT_EQ(iml.GetImageCount(), 5);
    auto px = ui::ImageListPixels(iml.GetSafeHandle(), 4);
    ASSERT_EQ(px.size(), 256u);
    EXPECT_EQ(px[0], CLR_NONE);  // the magenta background is transparent
    // Removing from the middle renumbers: the image of bitmap 1001 moves to 3.
    EXPECT_TRUE(iml.Remove(3));
    EXPECT_EQ(ui::ImageListPixels(iml.GetSafeHandle(), 3), px);
    // After the removal only indexes 0 to 3 remain, so 4 fails. -2 is invalid, while -1 removes
    // every image.
    EXPECT_FALSE(iml.Remove(4));
    EXPECT_FALSE(iml.Remove(-2));
    EXPECT_TRUE(iml.Remove(-1));
    EXPECT_EQ(iml.GetImageCount(), 0);
    HIMAGELIST h = iml;
    EXPECT_TRUE(iml.DeleteImageList());
    // Once the list is deleted, the old handle reports no images and the wrapper holds no handle.
    EXPECT_EQ(ImageList_GetImageCount(h), 0);
    EXPECT_EQ(iml.GetSafeHandle(), nullptr);
}

// One injected failure is used up by one `Create`; the next call succeeds.
TEST(ImageLists, InjectedCreateFailureLeavesNoList) {
    ui::FailNextImageListCreate();
    CImageList iml;
    EXPECT_FALSE(iml.Create(16, 16, ILC_COLORDDB | ILC_MASK, 1, 1));
    EXPECT_EQ(iml.GetSafeHandle(), nullptr);
    EXPECT_TRUE(iml.Create(16, 16, ILC_COLORDDB | ILC_MASK, 1, 1));
}

}  // namespace

namespace {

// Returns the face of the font the window reports, or "(none)" when `GetObjectA` cannot fill a
// whole `LOGFONTA` from it.
std::string FaceOf(HWND h) {
    LOGFONTA lf{};
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(h, WM_GETFONT, 0, 0));
    return GetObjectA(font, sizeof lf, &lf) == sizeof lf ? lf.lfFaceName : "(none)";
}

// A template that names a font gives it to the dialog and its controls; that font is the system's, fonts a
// program creates are its own to delete; a font sent to the descendants reaches every control.
TEST_F(Host, FontsOfDialogsAndPrograms) {
    Page page;
    ASSERT_TRUE(page.Create(500, CWnd::FromHandle(host)));
    EXPECT_EQ(FaceOf(page.m_hWnd), "MS UI Gothic");
    for (HWND c : ui::GetChildWindows(page.m_hWnd)) EXPECT_EQ(FaceOf(c), "MS UI Gothic");
    HFONT templateFont = reinterpret_cast<HFONT>(SendMessageA(page.m_hWnd, WM_GETFONT, 0, 0));
    LOGFONTA lf{};
    ASSERT_EQ(GetObjectA(templateFont, sizeof lf, &lf), static_cast<int>(sizeof lf));
    // At 96 pixels per inch, 9 points is 9 × 96 / 72 = 12 pixels; the negative value is that
    // height.
    EXPECT_EQ(lf.lfHeight, -12);  // 9 points
    // A buffer one byte short of `LOGFONTA` gets nothing.
    EXPECT_EQ(GetObjectA(templateFont, sizeof lf - 1, &lf), 0);
    // The template font belongs to the system, so deleting it fails.
    EXPECT_FALSE(DeleteObject(templateFont));

    const size_t fonts = ui::FontCount();
    std::strcpy(lf.lfFaceName, "Meiryo UI");
    HFONT own = CreateFontIndirectA(&lf);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(ui::FontCount(), fonts + 1);
    // `SendMessageToDescendants` reaches every control but not the page itself, which keeps the
    // template font.
    page.SendMessageToDescendants(WM_SETFONT, reinterpret_cast<WPARAM>(own), TRUE);
    EXPECT_EQ(FaceOf(page.m_hWnd), "MS UI Gothic");
    for (HWND c : ui::GetChildWindows(page.m_hWnd)) EXPECT_EQ(FaceOf(c), "Meiryo UI");
    EXPECT_TRUE(DeleteObject(own));
    // The second delete fails because the first already removed the font, and `FontCount` is back
    // to its starting value.
    EXPECT_FALSE(DeleteObject(own));
    EXPECT_EQ(ui::FontCount(), fonts);
}

TEST(SystemMetrics, MenuFontIconAndBeeps) {
    NONCLIENTMETRICSA m{};
    m.cbSize = sizeof m;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0));
    EXPECT_STREQ(m.lfMenuFont.lfFaceName, "Meiryo UI");
    ui::SetSystemMenuFontFace("MS UI Gothic");
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0));
    EXPECT_STREQ(m.lfMenuFont.lfFaceName, "MS UI Gothic");
    // Restores the default face "Meiryo UI" that the first check read.
    ui::SetSystemMenuFontFace("Meiryo UI");
    // A `cbSize` without `iPaddedBorderWidth` is refused.
    m.cbSize = sizeof m - sizeof m.iPaddedBorderWidth;  // the structure of older systems is refused
    EXPECT_FALSE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0));

    HICON icon = LoadIconA(nullptr, IDI_ASTERISK);
    EXPECT_NE(icon, nullptr);
    // Loading the same system icon twice returns the same handle.
    EXPECT_EQ(LoadIconA(nullptr, IDI_ASTERISK), icon);
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(32512)), nullptr);

    ui::ClearBeepLog();
    MessageBeep(MB_ICONASTERISK);
    MessageBeep(MB_OK);
    // Beeps are logged in call order with the type each call passed.
    EXPECT_EQ(ui::BeepLog(), (std::vector<UINT>{MB_ICONASTERISK, MB_OK}));
}

// Enter and Esc reach a dialog as IDOK and IDCANCEL, also without such buttons.
TEST_F(Host, EnterAndEscape) {
    // Dialog 501 has no Cancel button, yet Esc still ends it with `IDCANCEL`.
    ui::SetModalScript(501, [](HWND dlg) { ui::PressEscape(dlg); });
    {
        Ask ask;
        EXPECT_EQ(ask.DoModal(), IDCANCEL);
    }
    ui::SetModalScript(501, [](HWND dlg) { ui::PressEnter(dlg); });
    {
        Ask ask;
        EXPECT_EQ(ask.DoModal(), IDOK);
    }
    // Pressing Enter on no window reports failure.
    EXPECT_FALSE(ui::PressEnter(nullptr));
}

}  // namespace

// The programs that run, as many as the buffer holds; an ended one is gone from the list.
TEST(Processes, EnumProcessesListsTheRunningProgramsOnly) {
    // Gives room for `room` ids plus one sentinel slot that must keep 0xFFFF, so a write past the
    // stated size shows. `bytes` starts at 7, which fails the multiple-of-4 check unless the call
    // overwrites it. The result is cut to the ids actually written.
    auto listed = [](DWORD room) {
        std::vector<DWORD> ids(room + 1, 0xFFFF);
        DWORD bytes = 7;
        EXPECT_TRUE(EnumProcesses(ids.data(), room * static_cast<DWORD>(sizeof(DWORD)), &bytes));
        EXPECT_EQ(bytes % sizeof(DWORD), 0u);
        EXPECT_EQ(ids[room], 0xFFFFu) << "written past the buffer";
        ids.resize(bytes / sizeof(DWORD));
        return ids;
    };
    const std::vector<DWORD> before = listed(1000);
    EXPECT_NE(std::find(before.begin(), before.end(), ui::kOwnProcessId), before.end());
    DWORD a = ui::StartProcess("C:\\A.EXE");
    DWORD b = ui::StartProcess("C:\\B.EXE");
    std::vector<DWORD> now = listed(1000);
    EXPECT_EQ(now.size(), before.size() + 2);
    EXPECT_NE(std::find(now.begin(), now.end(), a), now.end());
    EXPECT_NE(std::find(now.begin(), now.end(), b), now.end());
    // With room for one id, exactly one is written; with room for none, the call still succeeds
    // and writes none.
    EXPECT_EQ(listed(1).size(), 1u);
    EXPECT_EQ(listed(0).size(), 0u);
    ui::EndProcess(a);
    now = listed(1000);
    EXPECT_EQ(std::find(now.begin(), now.end(), a), now.end());
    EXPECT_EQ(now.size(), before.size() + 1);
    // Ends the second process as well, so the list returns to the processes it started with.
    ui::EndProcess(b);
}

// A top-level window's rectangle is where it was made or moved to; a child's counts from its parent's.
TEST(Processes, WindowRectanglesOnTheScreen) {
    // A top-level window's rectangle is its position plus its size: 100 + 800 = 900 and 80 + 600 =
    // 680. The child at (10, 20) is offset by its parent's (100, 80), giving 110 and 100. Its
    // right and bottom are 110 + 30 = 140 and 100 + 40 = 140.
    HWND top = CreateWindowExA(0, "T", "t", WS_OVERLAPPED, 100, 80, 800, 600, nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindowExA(0, "C", "c", WS_CHILD, 10, 20, 30, 40, top, nullptr, nullptr, nullptr);
    RECT r{};
    ASSERT_TRUE(GetWindowRect(top, &r));
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 80);
    EXPECT_EQ(r.right, 900);
    EXPECT_EQ(r.bottom, 680);
    ASSERT_TRUE(GetWindowRect(child, &r));
    EXPECT_EQ(r.left, 110);
    EXPECT_EQ(r.top, 100);
    EXPECT_EQ(r.right, 140);
    EXPECT_EQ(r.bottom, 140);
    ASSERT_TRUE(MoveWindow(top, 5, 6, 70, 80, TRUE));
    ASSERT_TRUE(GetWindowRect(top, &r));
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.top, 6);
    EXPECT_EQ(r.right, 75);
    EXPECT_EQ(r.bottom, 86);
    DestroyWindow(top);
    // Once the window is destroyed, its handle is refused by both `GetWindowRect` and
    // `MoveWindow`.
    EXPECT_FALSE(GetWindowRect(top, &r));
    EXPECT_FALSE(MoveWindow(top, 0, 0, 1, 1, TRUE));
}
