// The car mode: the question during an import, the settings in the registry, the option page, the grid, and
// pinhost doing all this from its command line.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ebony_fixture.h"
#include "pinhost_outcome.h"
#include "ui/headless.h"
#include "ui/ui.h"

namespace ebony_test {
namespace {

std::string WithDirection(const char* angle) {
    return std::string("<poix><linkfile><optional-media id=\"1\"><activate-condition><activate-direction><dcenter>") +
           angle + "</dcenter></activate-direction></activate-condition></optional-media></linkfile></poix>";
}

class ModeTest : public EbonyHost {
protected:
    // Answers the question with item nItem, noting what it saw.
    void Answer(int nItem) {
        ui::SetModalScript(kQuestion, [this, nItem](HWND dlg) {
            ++asked_;
            statesWhileShown_ = {host_.StateA(), host_.StateB()};
            ui::ControlInfo info;
            ui::GetControlInfo(GetDlgItem(dlg, 2740), &info);
            selectedWhenShown_ = info.curSel;
            ui::SelectComboItem(GetDlgItem(dlg, 2740), nItem);
            ui::ClickDlgButton(dlg, IDOK);
        });
    }
    std::string AngleOf(const char* angle) {
        EXPECT_EQ(Import(WithDirection(angle)), TRUE);
        return Store().points.empty() ? "" : TextOf(Store().points[0], Field::DirectionAngle);
    }
    // The page's radio index and selected item after showing the plug-in's current (or default) settings.
    std::pair<int, int> PageShows(BOOL bDefault) {
        Entries().ShowOptionSettings(bDefault);
        return PageState();
    }
    std::pair<int, int> PageState() {
        HWND page = Entries().GetPluginPageWnd();
        int radio = IsDlgButtonChecked(page, 3054) ? 0 : IsDlgButtonChecked(page, 3055) ? 1 : -1;
        ui::ControlInfo info;
        ui::GetControlInfo(GetDlgItem(page, 2740), &info);
        return {radio, info.curSel};
    }
    std::string StoredText(const char* name) {
        HKEY h = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, OwnKey().c_str(), 0, KEY_ALL_ACCESS, &h) != ERROR_SUCCESS) return "(no key)";
        char buf[64] = {};
        DWORD size = sizeof buf - 1, type = 0;
        LONG r = RegQueryValueExA(h, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
        RegCloseKey(h);
        if (r != ERROR_SUCCESS) return "(none)";
        if (type == REG_DWORD) return "dword:" + std::to_string(*reinterpret_cast<DWORD*>(buf));
        return std::string(buf) + (size == std::char_traits<char>::length(buf) + 1 ? "" : "(no NUL)");
    }
    HWND Frame() {
        if (!frame_) frame_ = CreateWindowExA(0, "Host", "", WS_OVERLAPPED, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
        return frame_;
    }
    void TearDown() override {
        EbonyHost::TearDown();
        if (frame_) DestroyWindow(frame_);
    }

    int asked_ = 0;
    std::pair<int, int> statesWhileShown_{-1, -1};
    int selectedWhenShown_ = -2;
    HWND frame_ = nullptr;
};

// A fresh installation asks, with the first mode selected; host states A and B read 1 and 0 while the question
// is shown and get their values back afterwards; the answer holds for the session.
TEST_F(ModeTest, AskedOncePerSession) {
    Load();
    const size_t windows = ui::WindowCount(), fonts = ui::FontCount();
    host_.SetStates(5, 7);
    Answer(1);
    EXPECT_EQ(AngleOf("90"), "180");  // STEP: 90 - 270
    EXPECT_EQ(asked_, 1);
    EXPECT_EQ(selectedWhenShown_, 0);
    EXPECT_EQ(statesWhileShown_, (std::pair<int, int>{1, 0}));
    EXPECT_EQ(host_.StateA(), 5);
    EXPECT_EQ(host_.StateB(), 7);
    EXPECT_EQ(ui::BeepLog(), std::vector<UINT>{MB_ICONASTERISK});

    EXPECT_EQ(Import("<poix/>"), TRUE);  // no direction: no question
    EXPECT_EQ(AngleOf("90"), "180");
    EXPECT_EQ(asked_, 1);

    // After the host's session reset the question comes again, with the first mode selected whatever came before.
    Entries().ResetSession();
    Answer(2);
    EXPECT_EQ(AngleOf("90"), "270");  // ACCORD: 90 + 180
    EXPECT_EQ(asked_, 2);
    EXPECT_EQ(selectedWhenShown_, 0);

    // Unanswered (Enter on its own choice) it is the first mode.
    Entries().ResetSession();
    ui::ClearModalScripts();
    EXPECT_EQ(AngleOf("90"), "90");
    // Every question went with its window and its font.
    EXPECT_EQ(ui::WindowCount(), windows);
    EXPECT_EQ(ui::FontCount(), fonts);
}

TEST_F(ModeTest, EscDoesNotCancel) {
    Load();
    bool openAfterEsc = false;
    ui::SetModalScript(kQuestion, [&](HWND dlg) {
        ui::SelectComboItem(GetDlgItem(dlg, 2740), 2);
        ui::PressEscape(dlg);
        openAfterEsc = IsWindowVisible(dlg);
        ui::SelectComboItem(GetDlgItem(dlg, 2740), 1);
        ui::PressEnter(dlg);
    });
    EXPECT_EQ(AngleOf("0"), "90");  // the item chosen after Esc: STEP
    EXPECT_TRUE(openAfterEsc);
}

// With the policy fixed no dialog appears and the stored mode decides.
TEST_F(ModeTest, FixedPolicyShowsNothing) {
    const DWORD fixed = 1;
    StoreSettings("ebony_mode_step", REG_DWORD, &fixed, 4);
    Load();
    Answer(2);
    EXPECT_EQ(AngleOf("90"), "180");
    EXPECT_EQ(asked_, 0);
    EXPECT_TRUE(ui::BeepLog().empty());
}

// What the stored values make of the settings: a mode must name one of ours (any case) for the policy to count.
TEST_F(ModeTest, StoredSettings) {
    const DWORD zero = 0, one = 1, two = 2;
    struct Case {
        const char* what;
        const char* mode;
        DWORD type;
        const void* value;
        DWORD size;
        std::pair<int, int> shown;  // radio, list item
    } cases[] = {
        {"nothing stored", nullptr, REG_NONE, nullptr, 0, {0, 0}},
        // Taken as stored; the page selects only an exact id, so its list keeps the first item.
        {"STEP in lower case, fixed", "ebony_mode_step", REG_DWORD, &one, 4, {1, 0}},
        {"ACCORD, ask", "EBONY_MODE_ACCORD", REG_DWORD, &zero, 4, {0, 2}},
        {"no mode of ours: both ignored", "EBONY_MODE_CIVIC", REG_DWORD, &one, 4, {0, 0}},
        {"a policy above 1 is ignored", "EBONY_MODE_ACCORD", REG_DWORD, &two, 4, {0, 2}},
        {"a policy of another type is ignored", "EBONY_MODE_ACCORD", REG_SZ, "1", 2, {0, 2}},
        {"a policy without a mode is ignored", nullptr, REG_DWORD, &one, 4, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::RegistryReset();
        if (c.mode || c.value) StoreSettings(c.mode, c.type, c.value, c.size);
        Load();
        ASSERT_TRUE(Entries().CreateOptionPages(Frame()));
        EXPECT_EQ(PageShows(FALSE), c.shown);
        plugin_.reset();
    }

    // A mode stored without its NUL, or not as text.
    platform::RegistryReset();
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, OwnKey().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(h, "NaviSubMode", 0, REG_SZ, reinterpret_cast<const BYTE*>("EBONY_MODE_STEPxx"), 15);
    RegSetValueExA(h, "NaviSubModeValue", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
    RegCloseKey(h);
    Load();
    ASSERT_TRUE(Entries().CreateOptionPages(Frame()));
    EXPECT_EQ(PageShows(FALSE), (std::pair<int, int>{1, 1}));
    plugin_.reset();
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, OwnKey().c_str(), 0, KEY_ALL_ACCESS, &h), ERROR_SUCCESS);
    RegSetValueExA(h, "NaviSubMode", 0, REG_BINARY, reinterpret_cast<const BYTE*>("EBONY_MODE_STEP"), 16);
    RegCloseKey(h);
    Load();
    ASSERT_TRUE(Entries().CreateOptionPages(Frame()));
    EXPECT_EQ(PageShows(FALSE), (std::pair<int, int>{0, 0}));
}

// The page: defaults, the list enabled only with "固定 :", applying with and without saving, and reloading the
// stored values while the plug-in keeps the ones it holds.
TEST_F(ModeTest, OptionPage) {
    Load();
    const DataDllFunction& t = Entries();
    EXPECT_EQ(t.CreateOptionPages(nullptr), FALSE);
    ASSERT_EQ(t.CreateOptionPages(Frame()), TRUE);
    EXPECT_EQ(t.CreateOptionPages(Frame()), FALSE);
    EXPECT_EQ(t.GetSavePageWnd(), nullptr);
    EXPECT_EQ(t.GetGroupPageWnd(), nullptr);
    HWND page = t.GetPluginPageWnd();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(GetParent(page), Frame());
    EXPECT_FALSE(IsWindowVisible(page));
    ui::ControlInfo info;
    ui::GetControlInfo(page, &info);
    EXPECT_EQ(info.templateId, 384u);
    std::vector<std::string> texts;
    for (HWND c : ui::GetChildWindows(page)) {
        ui::GetControlInfo(c, &info);
        texts.push_back(info.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"方向角度の設定", "問い合わせ", "固定 :", "指定なし"}));

    EXPECT_EQ(PageShows(TRUE), (std::pair<int, int>{0, 0}));
    HWND list = GetDlgItem(page, 2740);
    EXPECT_FALSE(IsWindowEnabled(list));
    ASSERT_TRUE(ui::ClickDlgButton(page, 3055));
    EXPECT_TRUE(IsWindowEnabled(list));
    ASSERT_TRUE(ui::SelectComboItem(list, 2));
    ASSERT_TRUE(ui::ClickDlgButton(page, 3054));
    EXPECT_FALSE(IsWindowEnabled(list));
    ASSERT_TRUE(ui::ClickDlgButton(page, 3055));

    // Applied without saving: the plug-in reads with ACCORD fixed, the registry holds nothing.
    t.ApplyOptionSettings(FALSE);
    Answer(1);
    EXPECT_EQ(AngleOf("90"), "270");
    EXPECT_EQ(asked_, 0);
    EXPECT_EQ(StoredText("NaviSubMode"), "(no key)");

    // With nothing stored a reload changes nothing: the page shows what the plug-in holds.
    ASSERT_TRUE(ui::ClickDlgButton(page, 3054));
    t.ShowSavedOptionSettings();
    EXPECT_EQ(PageState(), (std::pair<int, int>{1, 2}));
    EXPECT_TRUE(IsWindowEnabled(list));
    t.ResetSession();
    EXPECT_EQ(AngleOf("90"), "270");
    EXPECT_EQ(asked_, 0);
    EXPECT_EQ(PageShows(FALSE), (std::pair<int, int>{1, 2}));

    // Saved: both values in the plug-in's own key, beside DisplayName.
    t.ApplyOptionSettings(TRUE);
    EXPECT_EQ(StoredText("NaviSubMode"), "EBONY_MODE_ACCORD");
    EXPECT_EQ(StoredText("NaviSubModeValue"), "dword:1");
    EXPECT_EQ(StoredText("DisplayName"), "Ebony");

    // Back to asking, saved: the fixed mode stays stored, the policy is 0; the next session asks.
    ASSERT_TRUE(ui::ClickDlgButton(page, 3054));
    t.ApplyOptionSettings(TRUE);
    EXPECT_EQ(StoredText("NaviSubModeValue"), "dword:0");
    EXPECT_EQ(StoredText("NaviSubMode"), "EBONY_MODE_ACCORD");
    t.ResetSession();
    EXPECT_EQ(AngleOf("90"), "180");
    EXPECT_EQ(asked_, 1);
    EXPECT_EQ(selectedWhenShown_, 0);  // the first mode, not the fixed ACCORD the plug-in holds

    // A reload after unsaved changes shows the stored ones, while the plug-in keeps the unsaved ones.
    ASSERT_TRUE(ui::ClickDlgButton(page, 3055));
    ASSERT_TRUE(ui::SelectComboItem(list, 1));
    t.ApplyOptionSettings(FALSE);
    t.ShowSavedOptionSettings();
    EXPECT_EQ(PageState(), (std::pair<int, int>{0, 2}));
    EXPECT_FALSE(IsWindowEnabled(list));
    EXPECT_EQ(PageShows(FALSE), (std::pair<int, int>{1, 1}));
    t.ResetSession();
    EXPECT_EQ(AngleOf("90"), "180");
    EXPECT_EQ(asked_, 1);
}

// Ebony's lists for host counts below, at and above the rows the format fixes.
TEST_F(ModeTest, GridLists) {
    auto names = [](char** list, int n) {
        std::vector<std::string> v;
        for (int i = 0; i < n; ++i) v.push_back(list && list[i] ? list[i] : "(null)");
        return v;
    };
    auto numbered = [](const char* f, int from, int to) {
        std::vector<std::string> v;
        for (int i = from; i < to; ++i) {
            char buf[64];
            std::snprintf(buf, sizeof buf, f, i, i);
            v.push_back(buf);
        }
        return v;
    };
    auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<std::string> sizes = {"00:縮小2", "01:縮小1", "02:デフォルト", "03:拡大1", "04:拡大2"};
    const std::vector<std::string> angles = join({"回転なし"}, numbered("左回転 %d", 1, 64));
    const std::vector<std::string> decorations = {"00:枠無・白地に黒文字", "01:枠有・白地に黒文字", "02:名称表示無",
                                                  "03:枠無・透明に黒文字"};
    struct Counts {
        int groups, marks, sounds, decorations, mark3d, sizes, angles;
    };
    for (Counts c : {Counts{1, 1, 1, 2, 1, 3, 10}, Counts{4, 16, 8, 4, 4, 5, 64}, Counts{31, 300, 40, 6, 70, 7, 66}}) {
        SCOPED_TRACE(c.sizes);
        host_.Counts() = {c.groups, c.marks, c.sounds, c.decorations, c.mark3d, c.sizes, c.angles};
        Load();
        const DataDllFunction& t = Entries();
        auto cut = [](std::vector<std::string> v, int n) {
            v.resize(static_cast<size_t>(n));
            return v;
        };
        EXPECT_EQ(names(t.GetGroupNames(), c.groups), join({"グループなし"}, numbered("グループ %d", 1, c.groups)));
        EXPECT_EQ(t.GetFirstEditableGroup(), 0);
        EXPECT_EQ(t.GetLastEditableGroup(), c.groups - 1);
        EXPECT_EQ(names(t.GetSoundNames(), c.sounds), join({"00:サウンドなし"}, numbered("%02d:サウンド %d", 1, c.sounds)));
        EXPECT_EQ(names(t.GetMark3DNames(), c.mark3d), join({"00:3Dマークなし"}, numbered("%02d:3Dマーク %d", 1, c.mark3d)));
        EXPECT_EQ(names(t.GetMark3DSizeNames(), c.sizes),
                  c.sizes <= 5 ? cut(sizes, c.sizes) : join(sizes, numbered("%02d:サイズ %d", 5, c.sizes)));
        EXPECT_EQ(names(t.GetMark3DAngleNames(), c.angles),
                  c.angles <= 64 ? cut(angles, c.angles) : join(angles, numbered("%02d:角度 %d", 64, c.angles)));
        EXPECT_EQ(names(t.GetDecorationNames(), c.decorations),
                  c.decorations <= 4 ? cut(decorations, c.decorations)
                                     : join(decorations, numbered("%02d:文字飾り %d", 4, c.decorations)));
        EXPECT_EQ(names(t.GetDistanceNames(), t.GetDistanceCount()),
                  (std::vector<std::string>{"100", "200", "300", "500", "700", "1000"}));
        ASSERT_EQ(t.GetMarkCount(), c.marks);
        for (int i = 0; i < c.marks; ++i) {
            EXPECT_EQ(names(&t.GetMarks()[i].pszName, 1)[0], numbered("%04d", i, i + 1)[0]);
            EXPECT_EQ(t.GetMarks()[i].nImage, 0);
        }
        EXPECT_EQ(ImageList_GetImageCount(t.GetMarkImageList()), 1);
    }
}

// pinhost answers the question from its command line and sets the policy through its options verb.
class PinhostEbony : public EbonyHost {
protected:
    Outcome Pinhost(const std::string& args) {
        return RunIn(dir_,
                     "'" + std::string(PINHOST) + "' --plugin-dir '" + PLUGIN_DIR + "' --registry registry.reg " + args);
    }
};

TEST_F(PinhostEbony, AnswersAndOptions) {
    WriteFile("a.poix", WithDirection("90"));
    const std::u8string none = u8"指定なし";  // pinhost prints UTF-8; this source's plain literals are CP932
    Outcome o = Pinhost("import Ebony a.poix --csv --answer 2");
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_NE(o.out.find(",270,"), std::string::npos) << o.out;
    EXPECT_NE(o.err.find("answered \"HONDA ACCORD, LEGEND\""), std::string::npos) << o.err;

    o = Pinhost("import Ebony a.poix --csv --answer 'HONDA STEPWGN'");
    EXPECT_NE(o.out.find(",180,"), std::string::npos) << o.out;
    // An item the question does not have is refused, not taken as no answer.
    o = Pinhost("convert --from Ebony a.poix --to csv out.csv --answer 7");
    EXPECT_EQ(o.code, 2);
    EXPECT_EQ(o.err, "pinhost: --answer 7: the question has no such item (0 \"" + std::string(none.begin(), none.end()) +
                         "\", 1 \"HONDA STEPWGN\", 2 \"HONDA ACCORD, LEGEND\")\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/out.csv"));

    o = Pinhost("convert --from Ebony a.poix --to csv out.csv --answer 1");
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_NE(o.out.find("converted 1 point "), std::string::npos);
    EXPECT_NE(Slurp(dir_ + "/out.csv").find(",180,"), std::string::npos);
    o = Pinhost("convert --from Ebony a.poix --to Alder out.xml --answer 1");
    EXPECT_EQ(o.code, 0) << o.err;

    o = Pinhost("options Ebony 3055=1 '2740=HONDA ACCORD, LEGEND' --save");
    EXPECT_EQ(o.code, 0) << o.err;
    const size_t fixedRadio = o.out.find("\t3055\t");
    ASSERT_NE(fixedRadio, std::string::npos) << o.out;
    EXPECT_NE(o.out.substr(fixedRadio, o.out.find('\n', fixedRadio) - fixedRadio).find("[x]"), std::string::npos);
    o = Pinhost("import Ebony a.poix --csv --answer 1");  // fixed: nothing is asked
    EXPECT_NE(o.out.find(",270,"), std::string::npos) << o.out;
    EXPECT_EQ(o.err, "");
    o = Pinhost("options Ebony 2740=nothing");
    EXPECT_EQ(o.code, 1);
    EXPECT_NE(o.err.find("list 2740 has no item \"nothing\""), std::string::npos) << o.err;
    o = Pinhost("options Ebony 3054=0");
    EXPECT_EQ(o.code, 1);
}

// --answer ITEM picks the question's item by its position from 0, or by its text; what is not an item is refused.
// Item 0 is an item like the others, told apart from "no answer" by what pinhost says.
TEST_F(PinhostEbony, AnswerByPositionCountsFromZero) {
    WriteFile("a.poix", WithDirection("90"));
    // pinhost prints UTF-8; this source's plain literals are CP932.
    const std::u8string none = u8"answered \"指定なし\"";
    struct Case {
        const char* answer;
        std::string said;
        const char* direction;  // empty: refused, nothing printed
        int code;
    } cases[] = {
        {"0", std::string(none.begin(), none.end()), ",90,", 0},
        {"1", "answered \"HONDA STEPWGN\"", ",180,", 0},
        {"2", "answered \"HONDA ACCORD, LEGEND\"", ",270,", 0},
        {"3", "pinhost: --answer 3: the question has no such item", "", 2},
        {"-1", "pinhost: --answer -1: the question has no such item", "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Outcome o = Pinhost(std::string("import Ebony a.poix --csv --answer ") + c.answer);
        EXPECT_EQ(o.code, c.code) << o.err;
        EXPECT_NE(o.err.find(c.said), std::string::npos) << o.err;
        if (*c.direction) EXPECT_NE(o.out.find(c.direction), std::string::npos) << o.out;
        else EXPECT_EQ(o.out, "");
    }
}

}  // namespace
}  // namespace ebony_test
