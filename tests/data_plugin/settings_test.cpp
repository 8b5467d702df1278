// The probe's settings in the registry: the point limit in "\Save" and DisplayName once per load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <pinlore_abi/data_plugin.h>
#include <data_plugin/main_app.h>
#include <data_plugin/option.h>
#include <platform/registry.h>
#include <platform/win_errors.h>

namespace {

using data_plugin::CMainApp;

const char kPluginKey[] = "Software\\SettingsTest\\Option\\DataPlugin\\00000000-0000-4000-8000-00000000B0BE";
const char kSaveKey[] = "Software\\SettingsTest\\Option\\DataPlugin\\00000000-0000-4000-8000-00000000B0BE\\Save";

// Root handed to the plug-in through m_host; kPluginKey and kSaveKey are the keys the tests expect
// under it, so both must keep this prefix.
const char* WINAPI Root() { return "Software\\SettingsTest"; }

// One registry value as read back; status starts as ERROR_FILE_NOT_FOUND, and type and data mean
// something only when status is ERROR_SUCCESS.
struct Value {
    LONG status = ERROR_FILE_NOT_FOUND;
    DWORD type = 0;
    std::vector<BYTE> data;
};

// Queries twice: first with no buffer to learn the size in cb, then into data resized to that
// size. If the key cannot be opened, the open's status is returned and nothing is queried.
Value ReadValue(const char* pszKey, const char* pszName) {
    Value v;
    HKEY hKey = nullptr;
    if ((v.status = RegOpenKeyExA(HKEY_CURRENT_USER, pszKey, 0, KEY_READ, &hKey)) != ERROR_SUCCESS) return v;
    DWORD cb = 0;
    v.status = RegQueryValueExA(hKey, pszName, nullptr, &v.type, nullptr, &cb);
    if (v.status == ERROR_SUCCESS) {
        v.data.resize(cb);
        v.status = RegQueryValueExA(hKey, pszName, nullptr, &v.type, v.data.data(), &cb);
    }
    RegCloseKey(hKey);
    return v;
}

// Creates the key if needed and replaces the value; a failing ASSERT_EQ returns only from this
// helper, so the calling test goes on to its own checks.
void WriteValue(const char* pszKey, const char* pszName, DWORD dwType, const std::vector<BYTE>& data) {
    HKEY hKey = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, pszKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              &hKey, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(hKey, pszName, 0, dwType, data.data(), static_cast<DWORD>(data.size())), ERROR_SUCCESS);
    RegCloseKey(hKey);
}

// A fresh registry and a first Initialize, as after loading the module.
class SettingsTest : public ::testing::Test {
protected:
    // Clears the registry and the plug-in's static initialized and display-name flags so each
    // test's Initialize acts as the first after loading. The static host function and initialized
    // flag are saved first and put back in TearDown, since they outlive the test.
    void SetUp() override {
        platform::RegistryReset();
        ASSERT_EQ(GetDataDllFunction(&m_dll), &m_dll);
        m_savedHost = CMainApp::m_HostFunction;
        m_bSavedInitialized = CMainApp::m_bInitialized;
        CMainApp::m_bInitialized = FALSE;
        data_plugin::COption::m_bDisplayNameWritten = FALSE;
        m_host.GetRegistryRoot = &Root;
    }
    void TearDown() override {
        CMainApp::m_HostFunction = m_savedHost;
        CMainApp::m_bInitialized = m_bSavedInitialized;
        platform::RegistryReset();
    }

    DataDllFunction m_dll{};
    DataPlrFunction m_host{};
    DataPlrFunction m_savedHost{};
    BOOL m_bSavedInitialized = FALSE;
};

TEST_F(SettingsTest, PointLimitIsSavedAndLoadedAsADword) {
    ASSERT_TRUE(m_dll.Initialize(&m_host));
    // 200 is the limit with nothing stored, and Initialize alone writes no PointValue.
    EXPECT_EQ(m_dll.GetPointLimit(), 200);
    EXPECT_EQ(ReadValue(kSaveKey, "PointValue").status, ERROR_FILE_NOT_FOUND);

    const int nLimit = 2000;
    m_dll.SetPointLimit(&nLimit);
    m_dll.SaveSettings();
    const Value stored = ReadValue(kSaveKey, "PointValue");
    ASSERT_EQ(stored.status, ERROR_SUCCESS);
    EXPECT_EQ(stored.type, static_cast<DWORD>(REG_DWORD));
    // 2000 is 0x000007D0, stored as four little-endian bytes.
    EXPECT_EQ(stored.data, (std::vector<BYTE>{0xD0, 0x07, 0, 0}));

    const int nNone = -1;
    m_dll.SetPointLimit(&nNone);
    EXPECT_EQ(m_dll.GetPointLimit(), -1);
    // Loading replaces the -1 set in memory with the 2000 saved before.
    m_dll.LoadSettings();
    EXPECT_EQ(m_dll.GetPointLimit(), 2000);

    m_dll.SetPointLimit(&nNone);
    m_dll.SaveSettings();
    m_dll.LoadSettings();
    // -1 is saved and read back as itself; an absent or unusable value would load as 200 instead.
    EXPECT_EQ(m_dll.GetPointLimit(), -1);
}

TEST_F(SettingsTest, APointValueOfAnotherFormLeavesTheDefault) {
    struct Case {
        const char* name;
        DWORD type;
        std::vector<BYTE> data;
    };
    // Each case has the wrong type or a size other than four bytes. The 77 set before each load
    // must not survive, so LoadSettings puts back the default 200 whenever the value is unusable.
    const Case cases[] = {
        {"text", REG_SZ, {'2', '0', '0', '0', 0}},
        {"binary", REG_BINARY, {0xD0, 0x07, 0, 0}},
        {"short dword", REG_DWORD, {0xD0, 0x07}},
    };
    ASSERT_TRUE(m_dll.Initialize(&m_host));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteValue(kSaveKey, "PointValue", c.type, c.data);
        const int nOther = 77;
        m_dll.SetPointLimit(&nOther);
        m_dll.LoadSettings();
        EXPECT_EQ(m_dll.GetPointLimit(), 200);
    }
}

TEST_F(SettingsTest, DisplayNameIsWrittenOncePerLoad) {
    ASSERT_TRUE(m_dll.Initialize(&m_host));
    EXPECT_EQ(ReadValue(kPluginKey, "DisplayName").status, ERROR_FILE_NOT_FOUND);

    // A save whose key cannot be created leaves the name for the next save.
    platform::RegistryFailNextCreate(ERROR_ACCESS_DENIED);
    // The first save meets the failed key creation and writes nothing; the second must still write
    // DisplayName, so the name counts as written only after a save that succeeds.
    m_dll.SaveSettings();
    m_dll.SaveSettings();
    const Value name = ReadValue(kPluginKey, "DisplayName");
    ASSERT_EQ(name.status, ERROR_SUCCESS);
    EXPECT_EQ(name.type, static_cast<DWORD>(REG_SZ));
    const std::string expected = "Probe";
    // REG_SZ data includes the terminating NUL, hence size() + 1 bytes in the expected text.
    EXPECT_EQ(std::string(name.data.begin(), name.data.end()), std::string(expected.c_str(), expected.size() + 1));

    HKEY hKey = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kPluginKey, 0, KEY_ALL_ACCESS, &hKey), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteValueA(hKey, "DisplayName"), ERROR_SUCCESS);
    RegCloseKey(hKey);
    // With the value deleted, a later save in the same load must not write it again: the name goes
    // out once per load, until m_bDisplayNameWritten is reset.
    m_dll.SaveSettings();
    EXPECT_EQ(ReadValue(kPluginKey, "DisplayName").status, ERROR_FILE_NOT_FOUND);
}

}  // namespace
