// Dogwood's 19 PMF options: registry, Save page, and what the writer takes from them.
#include <climits>
#include <cstring>
#include <optional>

#include "dogwood_fixture.h"
#include "ui/headless.h"
#include "ui/ui.h"

namespace dogwood_test {
namespace {

const char* const kNames[19] = {"Fixed6Value",        "Fixed7Value",       "Fixed8Value",       "Fixed9Value",
                                "Fixed26Value",       "Fixed27Value",      "CharPointNameUnit", "CharPointNameValue",
                                "CharAddressUnit",    "CharAddressValue",  "CharComment1Unit",  "CharComment1Value",
                                "CharComment2Unit",   "CharComment2Value", "CharVoiceWordValue", "CharTelValue",
                                "CheckSumAuto",       "CheckSumValue",     "Enable26After"};

class DogwoodSettings : public DogwoodHost {
protected:
    void SetUp() override {
        DogwoodHost::SetUp();
        frame_ = CreateWindowExA(0, "HostSettings", "", WS_OVERLAPPED, 0, 0, 600, 400, nullptr, nullptr, nullptr,
                                 nullptr);
        ASSERT_TRUE(T().CreateOptionPages(frame_));
    }
    void TearDown() override {
        plugin_.reset();
        DestroyWindow(frame_);
        DogwoodHost::TearDown();
    }
    std::string SaveKey() const { return host_.RegistryRoot() + "\\Option\\DataPlugin\\" + kGuid + "\\Save"; }
    void Write(const char* name, DWORD type, const void* data, DWORD size) {
        HKEY h = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, SaveKey().c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &h, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(h, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(h);
    }
    void WriteDword(const char* name, DWORD v) { Write(name, REG_DWORD, &v, sizeof v); }
    std::optional<DWORD> ReadDword(const char* name) {
        HKEY h = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, SaveKey().c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return std::nullopt;
        DWORD v = 0, size = sizeof v, type = 0;
        LONG r = RegQueryValueExA(h, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
        RegCloseKey(h);
        if (r != ERROR_SUCCESS || type != REG_DWORD) return std::nullopt;
        return v;
    }
    HWND Page() { return T().GetSavePageWnd(); }
    ui::ControlInfo Control(int id) {
        ui::ControlInfo info;
        EXPECT_TRUE(ui::GetControlInfo(GetDlgItem(Page(), id), &info)) << id;
        return info;
    }
    void Type(int id, const char* text) { SetWindowTextA(GetDlgItem(Page(), id), text); }
    // The texts of combos 1203-1216, the two check boxes and the four "bytes" radio buttons, as the page shows them.
    std::vector<std::string> Shown() {
        std::vector<std::string> v;
        for (int id = 1203; id <= 1216; ++id) v.push_back(Control(id).text);
        for (int id : {1200, 1201, 1218, 1220, 1222, 1224}) v.push_back(Control(id).check ? "[x]" : "[ ]");
        return v;
    }
    // One field of the single point exported.
    std::string ExportedField(size_t field) {
        Point p;
        p.SetInt(Field::SaveFlag, 1);
        p.SetInt(Field::Mark, 3);
        p.SetText(Field::Name, "ソースコード");
        p.SetText(Field::Latitude, "35.504250");
        p.SetText(Field::Longitude, "139.758444");
        Points() = {p};
        const auto records = Records(Export());
        if (records.size() != 1) return "<no record>";
        const auto fields = Fields(records[0]);
        return field <= fields.size() ? fields[field - 1] : "<absent>";
    }

    HWND frame_ = nullptr;
};

const std::vector<std::string> kDefaultsShown = {
    "200", "12", "0800", "0800", "0800", "0800", "FFFF", "00", "20", "32", "20", "20", "20", "13",
    "[x]", "[x]", "[ ]", "[ ]", "[ ]", "[ ]"};

TEST_F(DogwoodSettings, FreshRegistryShowsTheDefaults) {
    EXPECT_EQ(T().GetPointLimit(), 200);
    HWND page = Page();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(T().GetGroupPageWnd(), nullptr);
    EXPECT_EQ(T().GetPluginPageWnd(), nullptr);
    EXPECT_FALSE(T().CreateOptionPages(frame_));  // only once
    ui::ControlInfo info;
    ASSERT_TRUE(ui::GetControlInfo(page, &info));
    EXPECT_EQ(info.templateId, 365u);
    T().ShowOptionSettings(FALSE);
    EXPECT_EQ(Shown(), kDefaultsShown);
    EXPECT_FALSE(Control(1204).enabled);
    EXPECT_EQ(Control(1203).items, (std::vector<std::pair<std::string, DWORD_PTR>>{{"200", 0}, {"2000", 0}, {"上限無し", 0}}));
    EXPECT_EQ(Control(1205).items.size(), 3u);
    EXPECT_EQ(Control(1212).items.at(0).first, "32");
    // Nothing reached the registry by showing.
    EXPECT_FALSE(ReadDword("Fixed6Value"));
}

TEST_F(DogwoodSettings, CheckSumBoxSwitchesItsCombo) {
    T().ShowOptionSettings(FALSE);
    ASSERT_TRUE(ui::ClickDlgButton(Page(), 1200));
    EXPECT_TRUE(Control(1204).enabled);
    ASSERT_TRUE(ui::ClickDlgButton(Page(), 1200));
    EXPECT_FALSE(Control(1204).enabled);
}

// Texts typed into the page and the values the plug-in takes from them.
TEST_F(DogwoodSettings, TypedNumbers) {
    struct Case {
        int id;
        const char* typed;
        const char* shown;  // after applying, as the page shows the plug-in's value
    };
    const Case cases[] = {
        {1203, "上限無し", "上限無し"},
        {1203, "  -300 ", "300"},
        {1203, "0012", "12"},
        {1203, "-2147483648", "2147483647"},
        {1203, "99999999999", "2147483647"},
        {1203, "many", "0"},
        {1205, "fff", "0FFF"},
        {1205, " 00ab ", "00AB"},
        {1205, "fffffffff", "FFFFFFFF"},
        {1205, "-1", "FFFFFFFF"},
        {1205, "0x12", "0000"},  // the leading '0' goes first, "x12" is no number
        {1210, "123", "123"},
        {1211, "-5", "5"},
        {1216, "abc", "0"},
        {1215, "-2147483648", "2147483647"},
    };
    T().ShowOptionSettings(FALSE);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.typed);
        Type(c.id, c.typed);
        T().ApplyOptionSettings(FALSE);
        T().ShowOptionSettings(FALSE);
        EXPECT_EQ(Control(c.id).text, c.shown);
    }
    EXPECT_FALSE(ReadDword("Fixed6Value"));  // never saved
}

// Over-wide values are written as they come; the fixed values land in their fields.
TEST_F(DogwoodSettings, AppliedValuesReachTheWriter) {
    T().ShowOptionSettings(FALSE);
    Type(1205, "1");
    Type(1210, "123");
    Type(1211, "2");
    ui::ClickDlgButton(Page(), 1218);  // name in bytes
    ui::ClickDlgButton(Page(), 1201);  // fields 26 and 27 only when needed
    T().ApplyOptionSettings(FALSE);
    EXPECT_EQ(ExportedField(6), "#0001");
    EXPECT_EQ(ExportedField(13), "#ソ");
    EXPECT_EQ(ExportedField(26), "<absent>");
    ui::ClickDlgButton(Page(), 1201);
    ui::ClickDlgButton(Page(), 1200);  // checksum by hand
    Type(1204, "1ff");
    T().ApplyOptionSettings(FALSE);
    EXPECT_EQ(ExportedField(25), "#1FF");
    EXPECT_EQ(ExportedField(27), "#123");
    EXPECT_EQ(ExportedField(26), "#FFFF");
}

TEST_F(DogwoodSettings, SavedShownAppliedKept) {
    T().ShowOptionSettings(FALSE);
    Type(1203, "2000");
    Type(1206, "1234");
    T().ApplyOptionSettings(FALSE);
    EXPECT_EQ(T().GetPointLimit(), 2000);
    // The page shows what the registry holds (no key: the default options; the point limit is then left as it
    // is), while the plug-in keeps the applied values.
    T().ShowSavedOptionSettings();
    auto shown = kDefaultsShown;
    shown[0] = "2000";
    EXPECT_EQ(Shown(), shown);
    EXPECT_EQ(ExportedField(7), "#1234");
    WriteDword("PointValue", 200);
    T().ShowSavedOptionSettings();
    EXPECT_EQ(Shown(), kDefaultsShown);
    EXPECT_EQ(T().GetPointLimit(), 2000);
    EXPECT_EQ(ExportedField(7), "#1234");
    // Saved: the registry holds all 19 values and the point limit.
    Type(1206, "1234");
    Type(1203, "2000");
    T().ApplyOptionSettings(TRUE);
    EXPECT_EQ(ReadDword("Fixed7Value"), 0x1234u);
    EXPECT_EQ(ReadDword("PointValue"), 2000u);
    for (const char* name : kNames) EXPECT_TRUE(ReadDword(name)) << name;
    T().ShowSavedOptionSettings();
    EXPECT_EQ(Control(1206).text, "1234");
    // A new load finds them.
    plugin_.reset();
    plugin_ = Load();
    EXPECT_EQ(T().GetPointLimit(), 2000);
    EXPECT_EQ(ExportedField(7), "#1234");
}

TEST_F(DogwoodSettings, DefaultsButtonShowsTheDefaultsNotTheCurrent) {
    WriteDword("CharTelValue", 7);
    WriteDword("PointValue", 2000);
    T().LoadSettings();
    T().ShowOptionSettings(TRUE);
    EXPECT_EQ(Shown(), kDefaultsShown);
    T().ShowOptionSettings(FALSE);
    EXPECT_EQ(Control(1216).text, "7");
    EXPECT_EQ(Control(1203).text, "2000");
}

TEST_F(DogwoodSettings, RegistryCoercions) {
    WriteDword("CheckSumAuto", 5);
    WriteDword("CharPointNameUnit", 7);
    WriteDword("Enable26After", 0);
    WriteDword("Fixed27Value", 0xFFFFFFFF);
    WriteDword("CharAddressValue", 0x80000000);
    Write("CharTelValue", REG_SZ, "5", 2);
    const BYTE four[4] = {9, 0, 0, 0};
    Write("CharVoiceWordValue", REG_BINARY, four, 4);
    T().LoadSettings();
    T().ShowOptionSettings(FALSE);
    EXPECT_EQ(Control(1200).check, 1);
    EXPECT_EQ(Control(1218).check, 1);
    EXPECT_EQ(Control(1201).check, 0);
    EXPECT_EQ(Control(1210).text, "FFFFFFFF");
    EXPECT_EQ(Control(1212).text, "-2147483648");
    EXPECT_EQ(Control(1216).text, "13");
    EXPECT_EQ(Control(1215).text, "20");
    T().SaveSettings();
    EXPECT_EQ(ReadDword("CheckSumAuto"), 1u);
    EXPECT_EQ(ReadDword("CharPointNameUnit"), 1u);
    EXPECT_EQ(ReadDword("CharTelValue"), 13u);
}

TEST_F(DogwoodSettings, MissingKeyKeepsThePointLimit) {
    int limit = 2000;
    T().SetPointLimit(&limit);
    WriteDword("Fixed6Value", 1);
    T().LoadSettings();
    EXPECT_EQ(T().GetPointLimit(), 200);  // the key exists: the base reads it, without PointValue the default
    T().SetPointLimit(&limit);
    ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, SaveKey().c_str()), ERROR_SUCCESS);
    T().LoadSettings();
    EXPECT_EQ(T().GetPointLimit(), 2000);
    EXPECT_EQ(ExportedField(6), "#0800");
}

TEST_F(DogwoodSettings, FailedKeyCreationWritesNothing) {
    platform::RegistryFailNextCreate(ERROR_ACCESS_DENIED);
    T().SaveSettings();
    EXPECT_FALSE(ReadDword("Fixed6Value"));
    EXPECT_FALSE(ReadDword("PointValue"));
    HKEY h = nullptr;
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, SaveKey().c_str(), 0, KEY_READ, &h), ERROR_SUCCESS);
}

}  // namespace
}  // namespace dogwood_test
