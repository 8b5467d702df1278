/*
 * Each Ebony test starts with no scripted modal answers and an empty beep log, and ends with the
 * scripts cleared again. The plugin is released before the base class tears down. Load drops any
 * earlier plugin before loading Ebony again. Settings are written under Ebony's own key below the
 * host's registry root.
 */
#include "ebony_fixture.h"

#include "ui/headless.h"

namespace ebony_test {

void EbonyHost::SetUp() {
    DeliverableHost::SetUp();
    ui::ClearModalScripts();
    ui::ClearBeepLog();
}

void EbonyHost::TearDown() {
    plugin_.reset();
    ui::ClearModalScripts();
    DeliverableHost::TearDown();
}

void EbonyHost::Load() {
    plugin_.reset();
    plugin_ = DeliverableHost::Load("Ebony");
    ASSERT_TRUE(plugin_);
}

std::string EbonyHost::OwnKey() const { return host_.RegistryRoot() + "\\Option\\DataPlugin\\" + kGuid; }

void EbonyHost::StoreSettings(const char* pszMode, DWORD dwType, const void* pValue, DWORD cbValue) {
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, OwnKey().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    // A null mode or value skips that registry value, so any value written earlier stays in place.
    if (pszMode != nullptr)
        RegSetValueExA(h, "NaviSubMode", 0, REG_SZ, reinterpret_cast<const BYTE*>(pszMode),
                       static_cast<DWORD>(std::char_traits<char>::length(pszMode) + 1));
    if (pValue != nullptr) RegSetValueExA(h, "NaviSubModeValue", 0, dwType, static_cast<const BYTE*>(pValue), cbValue);
    RegCloseKey(h);
}

}  // namespace ebony_test
