// Ebony's angle and coordinate conversions and the car-mode question, linked into the test.
#include <gtest/gtest.h>

#include <string>

#include <data_plugin/main_app.h>
#include <ui/headless.h>
#include <ui/ui.h>

#include "MyPlugin.h"
#include "poix_dialogs.h"

namespace {

using data_plugin::CMainApp;
using Ebony::CMyPlugin;

CMyPlugin& Plugin() { return *static_cast<CMyPlugin*>(CMainApp::m_pPlugin); }

std::string Direction(const char* angle, const char* mode) {
    return Plugin().DirectionFromAngle(angle, Ebony::CarModeOffset(mode)).GetString();
}

// Each text closes its class: its own value belongs to it, the next bit above to the next class.
TEST(EbonyDirection, EveryClassEndsAtItsOwnText) {
    const char* texts[] = {"0",   "11",  "23",  "34",  "45",  "56",  "68",  "79",  "90",  "101", "113",
                           "124", "135", "146", "158", "169", "180", "191", "203", "214", "225", "236",
                           "248", "259", "270", "281", "293", "304", "315", "326", "338", "349"};
    for (int k = 1; k < 32; ++k) {
        SCOPED_TRACE(texts[k]);
        const std::string at = texts[k];
        EXPECT_EQ(Direction(at.c_str(), "EBONY_MODE_ODYSSEY"), at);
        EXPECT_EQ(Direction((at + ".01").c_str(), "EBONY_MODE_ODYSSEY"), k == 31 ? "0" : texts[k + 1]);
    }
}

TEST(EbonyDirection, CarModeOffsetsAtTheBoundaries) {
    struct Case {
        const char* angle;
        const char* mode;
        const char* text;
    } cases[] = {
        {"0", "EBONY_MODE_ODYSSEY", "0"},
        {"0.001", "EBONY_MODE_ODYSSEY", "11"},
        {"5", "EBONY_MODE_ODYSSEY", "11"},
        {"349.5", "EBONY_MODE_ODYSSEY", "0"},
        {"359", "EBONY_MODE_ODYSSEY", "0"},
        {"360", "EBONY_MODE_ODYSSEY", "0"},
        {"-11", "EBONY_MODE_ODYSSEY", "349"},  // below 0 the circle goes on
        {"731", "EBONY_MODE_ODYSSEY", "11"},
        {"90", "OTHER_MODE", "90"},
        {"90", "", "90"},
        // STEP: -270, that is +90.
        {"90", "EBONY_MODE_STEP", "180"},
        {"270", "EBONY_MODE_STEP", "0"},
        {"281", "EBONY_MODE_STEP", "11"},
        {"281.5", "EBONY_MODE_STEP", "23"},
        {"259", "EBONY_MODE_STEP", "349"},
        {"90", "ebony_mode_step", "180"},  // an id stored in another case is the same mode
        // ACCORD: +180.
        {"90", "EBONY_MODE_ACCORD", "270"},
        {"180", "EBONY_MODE_ACCORD", "0"},
        {"169", "EBONY_MODE_ACCORD", "349"},
        {"169.5", "EBONY_MODE_ACCORD", "0"},
        {"190", "EBONY_MODE_ACCORD", "11"},
        // Nothing readable is 0; a value beyond any double is no angle at all.
        {"", "EBONY_MODE_STEP", "90"},
        {"abc", "EBONY_MODE_ODYSSEY", "0"},
        {"inf", "EBONY_MODE_ACCORD", "180"},
        {"1e999", "EBONY_MODE_ODYSSEY", "0"},
        {"-1e999", "EBONY_MODE_ACCORD", "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(Direction(c.angle, c.mode), c.text) << c.angle << " " << c.mode;
}

TEST(EbonyCoordinate, DegreesAndDegreeMinuteSecond) {
    struct Case {
        const char* text;
        double degrees;
    } cases[] = {
        {"35.681236", 35.681236}, {"35,40,30", 35 + 40 / 60.0 + 30 / 3600.0}, {"35,40", 35.0},
        {"-35,30,0", -35 + 30 / 60.0},  // the minutes add also to a negative degree
        {"139,45,30.5,9", 139 + 45 / 60.0 + 30.5 / 3600}, {"", 0.0}, {"x,y,z", 0.0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Plugin().ParseCoordinate(c.text), c.degrees) << c.text;
}

TEST(EbonySettings, PolicyTakesOnlyZeroOrOne) {
    CMyPlugin& p = Plugin();
    p.SetNaviSubModeValue(1);
    EXPECT_EQ(p.GetNaviSubModeValue(), 1);
    p.SetNaviSubModeValue(2);
    EXPECT_EQ(p.GetNaviSubModeValue(), 0);
    p.SetNaviSubModeValue(1);
    p.SetNaviSubModeValue(static_cast<UINT>(-1));
    EXPECT_EQ(p.GetNaviSubModeValue(), 0);
    p.SetNaviSubMode("anything");  // stored as it is
    EXPECT_STREQ(p.GetNaviSubMode(), "anything");
    EXPECT_EQ(p.GetDefaultNaviSubModeValue(), 0);
}

class EbonyQuestion : public ::testing::Test {
protected:
    void SetUp() override {
        ui::ClearModalScripts();
        ui::ClearBeepLog();
        ui::SetSystemMenuFontFace("Meiryo UI");
    }
    void TearDown() override {
        ui::ClearModalScripts();
        ui::SetSystemMenuFontFace("Meiryo UI");
    }
};

std::string FaceOf(HWND h) {
    LOGFONTA lf{};
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(h, WM_GETFONT, 0, 0));
    if (GetObjectA(font, sizeof lf, &lf) != sizeof lf) return "(none)";
    return lf.lfFaceName;
}

// Shown with its mode selected, the information icon, the system's menu font on every control and a beep; the
// font it made is gone with the dialog object.
TEST_F(EbonyQuestion, ShowsTheModesInTheMenuFont) {
    const size_t fontsBefore = ui::FontCount();
    bool shown = false;
    ui::SetModalScript(Ebony::kAskTemplate, [&](HWND dlg) {
        shown = true;
        ui::ControlInfo info;
        ASSERT_TRUE(ui::GetControlInfo(dlg, &info));
        EXPECT_EQ(info.text, "POIX の方向角度");
        EXPECT_TRUE(info.visible);
        HWND list = GetDlgItem(dlg, Ebony::kModeList);
        ASSERT_TRUE(ui::GetControlInfo(list, &info));
        ASSERT_EQ(info.items.size(), 3u);
        EXPECT_EQ(info.items[0].first, "指定なし");
        EXPECT_EQ(info.items[1].first, "HONDA STEPWGN");
        EXPECT_EQ(info.items[2].first, "HONDA ACCORD, LEGEND");
        EXPECT_STREQ(reinterpret_cast<const char*>(info.items[2].second), "EBONY_MODE_ACCORD");
        EXPECT_EQ(info.curSel, 1);
        EXPECT_EQ(FaceOf(dlg), "MS UI Gothic");  // the dialog's own font from its template
        for (HWND c : ui::GetChildWindows(dlg)) EXPECT_EQ(FaceOf(c), "Meiryo UI");
        EXPECT_EQ(ui::FontCount(), fontsBefore + 1);
        HICON icon = reinterpret_cast<HICON>(SendDlgItemMessageA(dlg, Ebony::kIconStatic, STM_GETICON, 0, 0));
        EXPECT_NE(icon, nullptr);
        EXPECT_EQ(icon, LoadIconA(nullptr, IDI_ASTERISK));
        EXPECT_EQ(ui::BeepLog(), std::vector<UINT>{MB_ICONASTERISK});
        ui::SelectComboItem(list, 2);
        ui::PressEnter(dlg);
    });
    {
        Ebony::CPoixModeAskDlg dlg;
        dlg.m_strMode = "EBONY_MODE_STEP";
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.m_strMode, "EBONY_MODE_ACCORD");
        EXPECT_EQ(std::string(dlg.m_lf.lfFaceName), "Meiryo UI");
    }
    EXPECT_TRUE(shown);
    EXPECT_EQ(ui::FontCount(), fontsBefore);
}

TEST_F(EbonyQuestion, SameFaceMakesNoFont) {
    ui::SetSystemMenuFontFace("MS UI Gothic");
    const size_t fontsBefore = ui::FontCount();
    ui::SetModalScript(Ebony::kAskTemplate, [&](HWND dlg) {
        for (HWND c : ui::GetChildWindows(dlg)) EXPECT_EQ(FaceOf(c), "MS UI Gothic");
        EXPECT_EQ(ui::FontCount(), fontsBefore);
        ui::PressEnter(dlg);
    });
    Ebony::CPoixModeAskDlg dlg;
    dlg.m_strMode = "EBONY_MODE_ODYSSEY";
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_hFont, nullptr);
    EXPECT_EQ(dlg.m_strMode, "EBONY_MODE_ODYSSEY");
}

// Esc leaves the question open (a plain dialog would end with IDCANCEL); it ends only with OK.
TEST_F(EbonyQuestion, EscDoesNotCancel) {
    ui::SetModalScript(Ebony::kAskTemplate, [](HWND dlg) {
        ui::SelectComboItem(GetDlgItem(dlg, Ebony::kModeList), 1);
        ui::PressEscape(dlg);
    });
    Ebony::CPoixModeAskDlg dlg;
    dlg.m_strMode = "EBONY_MODE_ODYSSEY";
    EXPECT_EQ(dlg.DoModal(), -1);  // left open by the script
    EXPECT_EQ(dlg.m_strMode, "EBONY_MODE_ODYSSEY");

    ui::SetModalScript(Ebony::kAskTemplate, [](HWND dlg) { ui::PressEscape(dlg); });
    CDialog plain(Ebony::kAskTemplate);
    EXPECT_EQ(plain.DoModal(), IDCANCEL);
}

// A mode no item carries: nothing is selected, and OK keeps the mode.
TEST_F(EbonyQuestion, UnknownModeSelectsNothing) {
    ui::SetModalScript(Ebony::kAskTemplate, [](HWND dlg) {
        ui::ControlInfo info;
        ui::GetControlInfo(GetDlgItem(dlg, Ebony::kModeList), &info);
        EXPECT_EQ(info.curSel, CB_ERR);
        ui::PressEnter(dlg);
    });
    Ebony::CPoixModeAskDlg dlg;
    dlg.m_strMode = "ebony_mode_step";
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_strMode, "ebony_mode_step");
}

}  // namespace
