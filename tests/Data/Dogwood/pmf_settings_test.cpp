// Dogwood's 19 PMF options: registry, Save page, and what the writer takes from them.
#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>

#include "dogwood_fixture.h"
#include "ui/headless.h"
#include "ui/ui.h"

namespace dogwood_test {
namespace {

// These are the Save key's 19 value names; PointValue is stored beside them but is not one of
// these.
const char* const kNames[19] = {"Fixed6Value",        "Fixed7Value",       "Fixed8Value",       "Fixed9Value",
                                "Fixed26Value",       "Fixed27Value",      "CharPointNameUnit", "CharPointNameValue",
                                "CharAddressUnit",    "CharAddressValue",  "CharComment1Unit",  "CharComment1Value",
                                "CharComment2Unit",   "CharComment2Value", "CharVoiceWordValue", "CharTelValue",
                                "CheckSumAuto",       "CheckSumValue",     "Enable26After"};

class DogwoodSettings : public DogwoodHost {
protected:
    // Builds a bare frame window for the option pages; CreateOptionPages succeeds only on its
    // first call.
    void SetUp() override {
        DogwoodHost::SetUp();
        frame_ = CreateWindowExA(0, "HostSettings", "", WS_OVERLAPPED, 0, 0, 600, 400, nullptr, nullptr, nullptr,
                                 nullptr);
        ASSERT_TRUE(T().CreateOptionPages(frame_));
    }
    void TearDown() override {
        // The plug-in is released before the frame that holds its pages is destroyed.
        plugin_.reset();
        DestroyWindow(frame_);
        DogwoodHost::TearDown();
    }
    // The path is the registry root, then Option\DataPlugin\<GUID>\Save under HKEY_CURRENT_USER.
    std::string SaveKey() const { return host_.RegistryRoot() + "\\Option\\DataPlugin\\" + kGuid + "\\Save"; }
    // Creates the key when absent and stores any registry type, which lets tests plant strings and
    // binaries where dwords belong.
    void Write(const char* name, DWORD type, const void* data, DWORD size) {
        HKEY h = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, SaveKey().c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &h, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(h, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(h);
    }
    void WriteDword(const char* name, DWORD v) { Write(name, REG_DWORD, &v, sizeof v); }
    // Answers nullopt when the key or value is missing or the value is not a REG_DWORD, so
    // EXPECT_FALSE on the result checks absence.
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
    // Sets the control's text only; the plug-in takes it at the next ApplyOptionSettings.
    void Type(int id, const char* text) { SetWindowTextA(GetDlgItem(Page(), id), text); }
    // The texts of combos 1203-1216, the two check boxes and the four "bytes" radio buttons, as the page shows them.
    std::vector<std::string> Shown() {
        // The result has twenty entries: combos 1203 to 1216 at indices 0 to 13, and the buttons
        // at 14 to 19.
        std::vector<std::string> v;
        for (int id = 1203; id <= 1216; ++id) v.push_back(Control(id).text);
        for (int id : {1200, 1201, 1218, 1220, 1222, 1224}) v.push_back(Control(id).check ? "[x]" : "[ ]");
        return v;
    }
    // One field of the single point exported.
    std::string ExportedField(size_t field) {
        // Mark 3 needs no extension, so field 26 appears only when the settings ask for it.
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
        // Field numbers are 1-based; a record shorter than the field gives "<absent>".
        return field <= fields.size() ? fields[field - 1] : "<absent>";
    }

    HWND frame_ = nullptr;
};

std::string Repeat(const char* text, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += text;
    return s;
}

// In Shown() order: point limit 200, checksum 12, fixed fields 6 to 9 at 0800, field 26 FFFF,
// field 27 00, then limits for name 20, address 32, the memos 20 and 20, voice word 20 and
// telephone 13; both check boxes are ticked and no bytes button is chosen.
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
    // FALSE shows the plug-in's current values, while TRUE shows the defaults, as the
    // defaults-button test checks.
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
    // Each click toggles 1200, and 1204 is enabled only while 1200 is clear.
    ASSERT_TRUE(ui::ClickDlgButton(Page(), 1200));
    EXPECT_TRUE(Control(1204).enabled);
    ASSERT_TRUE(ui::ClickDlgButton(Page(), 1200));
    EXPECT_FALSE(Control(1204).enabled);
}

// Texts typed into the page and the values the plug-in takes from them.
TEST_F(DogwoodSettings, TypedNumbers) {
    // Point limit and length combos follow the AbsDecimal rules; combo 1205 trims and then reads
    // hex, shown in at least four upper-case digits; 上限無し stays as the point limit's text.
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
    // Type, apply, then show again, so the text read back is what the plug-in kept rather than
    // what was typed.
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
    // In bytes, a limit of 2 holds one two-byte CP932 character, so the name keeps only ソ.
    ui::ClickDlgButton(Page(), 1218);  // name in bytes
    ui::ClickDlgButton(Page(), 1201);  // fields 26 and 27 only when needed
    T().ApplyOptionSettings(FALSE);
    EXPECT_EQ(ExportedField(6), "#0001");
    EXPECT_EQ(ExportedField(13), "#ソ");
    // With 1201 cleared and mark 3 needing no extension, the record stops after field 25.
    EXPECT_EQ(ExportedField(26), "<absent>");
    ui::ClickDlgButton(Page(), 1201);
    ui::ClickDlgButton(Page(), 1200);  // checksum by hand
    // With 1200 clear, the typed checksum is written as given, three hex digits wide.
    Type(1204, "1ff");
    T().ApplyOptionSettings(FALSE);
    EXPECT_EQ(ExportedField(25), "#1FF");
    EXPECT_EQ(ExportedField(27), "#123");
    // Field 26 keeps its default FFFF once 1201 is ticked again.
    EXPECT_EQ(ExportedField(26), "#FFFF");
}

TEST_F(DogwoodSettings, SavedShownAppliedKept) {
    T().ShowOptionSettings(FALSE);
    Type(1203, "2000");
    Type(1206, "1234");
    T().ApplyOptionSettings(FALSE);
    // Applying without saving already changes the plug-in's limit.
    EXPECT_EQ(T().GetPointLimit(), 2000);
    // The page shows what the registry holds (no key: the default options; the point limit is then left as it
    // is), while the plug-in keeps the applied values.
    T().ShowSavedOptionSettings();
    auto shown = kDefaultsShown;
    shown[0] = "2000";
    EXPECT_EQ(Shown(), shown);
    EXPECT_EQ(ExportedField(7), "#1234");
    // Writing PointValue creates the key, so the saved page now reads everything from it: 200 for
    // the limit and the defaults for the rest.
    WriteDword("PointValue", 200);
    T().ShowSavedOptionSettings();
    EXPECT_EQ(Shown(), kDefaultsShown);
    EXPECT_EQ(T().GetPointLimit(), 2000);
    EXPECT_EQ(ExportedField(7), "#1234");
    // Saved: the registry holds all 19 values and the point limit.
    Type(1206, "1234");
    Type(1203, "2000");
    // The typed text 1234 for a fixed field is stored as hex, 0x1234.
    T().ApplyOptionSettings(TRUE);
    EXPECT_EQ(ReadDword("Fixed7Value"), 0x1234u);
    EXPECT_EQ(ReadDword("PointValue"), 2000u);
    for (const char* name : kNames) EXPECT_TRUE(ReadDword(name)) << name;
    T().ShowSavedOptionSettings();
    EXPECT_EQ(Control(1206).text, "1234");
    // A new load finds them.
    plugin_.reset();
    // A fresh load reads the saved values back from the registry.
    plugin_ = Load();
    EXPECT_EQ(T().GetPointLimit(), 2000);
    EXPECT_EQ(ExportedField(7), "#1234");
}

// Each setting travels on its own: from its registry name to its control and its field of the written file, and
// from its control back to its name. A base of distinct values, every one visible in the file, with one setting
// changed per case: the change must appear at that setting's place alone, so two settings of one kind (the memo
// limits, two unit radio pairs) that trade places fail here.
TEST_F(DogwoodSettings, EverySettingHasItsOwnNameControlAndField) {
    const std::string name = Repeat("名", 20), address = Repeat("住", 20), reading = Repeat("よ", 12);
    // The exported point's limited texts are all longer than their limits, so each limit shows in
    // the file.
    auto fieldsNow = [&] {
        Point p;
        p.SetInt(Field::SaveFlag, 1);
        p.SetInt(Field::Mark, 3);
        p.SetText(Field::Name, name);
        p.SetText(Field::Address, address);
        p.SetText(Field::Comment, Repeat("一", 18) + "\\n" + Repeat("二", 18));
        p.SetText(Field::Reading, reading);
        p.SetText(Field::Tel, "03-1234-5678-90");
        p.SetText(Field::Longitude, "139.758444");  // 139 45 30.4: 218
        p.SetText(Field::Latitude, "10.000000");    // 10: together 228, above 0x7F
        Points() = {p};
        const auto records = Records(Export());
        return records.size() == 1 ? Fields(records[0]) : std::vector<std::string>{"<no record>"};
    };
    // The values are distinct: CheckSumAuto 0 makes field 25 the stored 0x25, and Enable26After 1
    // keeps fields 26 and 27 even though mark 3 needs no extension.
    const std::pair<const char*, DWORD> base[] = {
        {"Fixed6Value", 0x0006},     {"Fixed7Value", 0x0007},       {"Fixed8Value", 0x0008},
        {"Fixed9Value", 0x0009},     {"Fixed26Value", 0x0026},      {"Fixed27Value", 0x27},
        {"CharPointNameUnit", 0},    {"CharPointNameValue", 11},    {"CharAddressUnit", 0},
        {"CharAddressValue", 12},    {"CharComment1Unit", 0},       {"CharComment1Value", 13},
        {"CharComment2Unit", 0},     {"CharComment2Value", 14},     {"CharVoiceWordValue", 15},
        {"CharTelValue", 9},         {"CheckSumAuto", 0},           {"CheckSumValue", 0x25},
        {"Enable26After", 1},        {"PointValue", 2000},
    };
    // Deletes the key, writes every base value with one name replaced, and then loads; an empty
    // except matches no name.
    auto storeBase = [&](const char* except, DWORD value) {
        RegDeleteKeyA(HKEY_CURRENT_USER, SaveKey().c_str());
        for (const auto& [n, v] : base) WriteDword(n, std::strcmp(n, except) == 0 ? value : v);
        T().LoadSettings();
    };
    // Combos 1203-1216, then check boxes 1200 and 1201, then the "bytes" buttons 1218, 1220, 1222, 1224.
    auto shownAt = [](int id) -> size_t {
        if (id >= 1203 && id <= 1216) return static_cast<size_t>(id - 1203);
        const int others[] = {1200, 1201, 1218, 1220, 1222, 1224};
        return 14 + static_cast<size_t>(std::find(std::begin(others), std::end(others), id) - std::begin(others));
    };

    storeBase("", 0);
    T().ShowOptionSettings(FALSE);
    // Fixed fields 6 to 9 and 26 show four hex digits, while field 27 and the checksum show at
    // least two (0x27 as 27, 0x25 as 25); CheckSumAuto 0 leaves 1200 clear.
    const std::vector<std::string> baseShown = {"2000", "25", "0006", "0007", "0008", "0009", "0026",
                                                "27",   "11", "12",   "13",   "14",   "15",   "9",
                                                "[ ]",  "[x]", "[ ]", "[ ]",  "[ ]",  "[ ]"};
    ASSERT_EQ(Shown(), baseShown);
    const std::vector<std::string> baseFields = fieldsNow();
    ASSERT_EQ(baseFields.size(), 27u);
    // Limits are in characters: 11 名 and 12 住; field 19 holds 13 一, and field 20's 14 takes the 5
    // left over plus 9 二, with the \n dropped. Field 21 gets 7 ヨ under its limit of 15, and field
    // 24 cuts the number to 9 characters.
    const std::pair<size_t, std::string> baseExpected[] = {
        {6, "#0006"},  {7, "#0007"},  {8, "#0008"},  {9, "#0009"},
        {12, "#11"},   {13, "#" + Repeat("名", 11)},  {18, "#" + Repeat("住", 12)},
        {19, "#" + Repeat("一", 13)},  {20, "#" + Repeat("一", 5) + Repeat("二", 9)},
        {21, "#" + Repeat("ヨ", 7)},   {24, "#03-1234-5"},  {25, "#25"},  {26, "#0026"},  {27, "#27"},
    };
    for (const auto& [field, text] : baseExpected) EXPECT_EQ(baseFields[field - 1], text) << "field " << field;

    struct Case {
        const char* name;
        DWORD value;
        int control;       // the combo typed into, or the button clicked
        const char* text;  // the combo's text; nullptr: a button, which shows "[x]" or "[ ]" after the change
        std::vector<std::pair<size_t, std::string>> fields;  // "<absent>": the record ends before the field
    };
    // Byte units halve the two-byte texts: 11 bytes hold 5 名 (field 12 then reads 05), 12 hold 6
    // 住, and 13 hold 6 一, so 12 spill into field 20 before 2 二. CheckSumAuto 1 writes the sum 218
    // + 10 = 228 as E4, and Enable26After 0 ends mark 3's record at field 25.
    const Case cases[] = {
        {"Fixed6Value", 0x0A06, 1205, "0A06", {{6, "#0A06"}}},
        {"Fixed7Value", 0x0A07, 1206, "0A07", {{7, "#0A07"}}},
        {"Fixed8Value", 0x0A08, 1207, "0A08", {{8, "#0A08"}}},
        {"Fixed9Value", 0x0A09, 1208, "0A09", {{9, "#0A09"}}},
        {"Fixed26Value", 0x0A26, 1209, "0A26", {{26, "#0A26"}}},
        {"Fixed27Value", 0x3B, 1210, "3B", {{27, "#3B"}}},
        {"CharPointNameUnit", 1, 1218, nullptr, {{12, "#05"}, {13, "#" + Repeat("名", 5)}}},
        {"CharPointNameValue", 3, 1211, "3", {{12, "#03"}, {13, "#" + Repeat("名", 3)}}},
        {"CharAddressUnit", 1, 1220, nullptr, {{18, "#" + Repeat("住", 6)}}},
        {"CharAddressValue", 4, 1212, "4", {{18, "#" + Repeat("住", 4)}}},
        {"CharComment1Unit", 1, 1222, nullptr,
         {{19, "#" + Repeat("一", 6)}, {20, "#" + Repeat("一", 12) + Repeat("二", 2)}}},
        {"CharComment1Value", 3, 1213, "3", {{19, "#" + Repeat("一", 3)}, {20, "#" + Repeat("一", 14)}}},
        {"CharComment2Unit", 1, 1224, nullptr, {{20, "#" + Repeat("一", 5) + Repeat("二", 2)}}},
        {"CharComment2Value", 6, 1214, "6", {{20, "#" + Repeat("一", 5) + "二"}}},
        {"CharVoiceWordValue", 5, 1215, "5", {{21, "#" + Repeat("ヨ", 2)}}},
        {"CharTelValue", 4, 1216, "4", {{24, "#03-1"}}},
        {"CheckSumAuto", 1, 1200, nullptr, {{25, "#E4"}}},
        {"CheckSumValue", 0x3A, 1204, "3A", {{25, "#3A"}}},
        {"Enable26After", 0, 1201, nullptr, {{26, "<absent>"}}},
        {"PointValue", 0xFFFFFFFF, 1203, "上限無し", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto shown = baseShown;
        // Buttons flip their base state; combos show the case's text.
        shown[shownAt(c.control)] = c.text != nullptr ? c.text : baseShown[shownAt(c.control)] == "[x]" ? "[ ]" : "[x]";
        auto fields = baseFields;
        for (const auto& [field, text] : c.fields) {
            // "<absent>" shortens the expected record so that it ends before that field.
            if (text == "<absent>") fields.resize(field - 1);
            else fields[field - 1] = text;
        }
        // Registry to page and file.
        storeBase(c.name, c.value);
        T().ShowOptionSettings(FALSE);
        EXPECT_EQ(Shown(), shown);
        EXPECT_EQ(fieldsNow(), fields);
        // Page to registry: only this name changes.
        storeBase("", 0);
        T().ShowOptionSettings(FALSE);
        if (c.text != nullptr) Type(c.control, c.text);
        else ui::ClickDlgButton(Page(), c.control);
        T().ApplyOptionSettings(TRUE);
        // Every other name must still hold its base value, so a control that writes to a
        // neighbour's name fails here.
        for (const auto& [n, v] : base) EXPECT_EQ(ReadDword(n), std::strcmp(n, c.name) == 0 ? c.value : v) << n;
        EXPECT_EQ(fieldsNow(), fields);
    }
}

// TRUE shows the defaults without replacing the loaded values, which FALSE shows again afterwards.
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

// Nonzero flags read as ticked and are saved back as 1; 0x80000000 shows as the signed
// -2147483648; a REG_SZ or REG_BINARY where a dword belongs is ignored in favour of the default,
// and saving replaces it with that default as a dword.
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
    // Fixed27 keeps all 32 bits and shows them as FFFFFFFF.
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
    // Without the key, loading leaves the limit as it was set and the options at their defaults,
    // with field 6 at 0800.
    ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, SaveKey().c_str()), ERROR_SUCCESS);
    T().LoadSettings();
    EXPECT_EQ(T().GetPointLimit(), 2000);
    EXPECT_EQ(ExportedField(6), "#0800");
}

// The next key creation fails with access denied, so saving writes neither the 19 values nor
// PointValue and leaves no key behind.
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
