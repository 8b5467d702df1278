#include "ebony_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/registry.h"
#include "ui/headless.h"

namespace ebony_test {

void EbonyHost::SetUp() {
    platform::RegistryReset();
    ui::ClearModalScripts();
    ui::ClearBeepLog();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    auto dir = std::filesystem::temp_directory_path() /
               ("ebony_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    dir_ = dir.string();
}

void EbonyHost::TearDown() {
    plugin_.reset();
    ui::ClearModalScripts();
    std::filesystem::remove_all(dir_);
    platform::RegistryReset();
}

void EbonyHost::Load() {
    plugin_.reset();
    std::string error;
    plugin_ = pinlore::host::Plugin::Load(EBONY_SO, &error);
    ASSERT_TRUE(plugin_) << error;
    ASSERT_TRUE(plugin_->Initialize(host_.Table()));
}

std::string EbonyHost::WriteFile(const std::string& file, const std::string& bytes) const {
    const std::string path = dir_ + "/" + file;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

BOOL EbonyHost::Import(const std::string& bytes) { return host_.ImportFile(*plugin_, WriteFile("in.poix", bytes)); }

std::string EbonyHost::OwnKey() const { return host_.RegistryRoot() + "\\Option\\DataPlugin\\" + kGuid; }

void EbonyHost::StoreSettings(const char* pszMode, DWORD dwType, const void* pValue, DWORD cbValue) {
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, OwnKey().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    if (pszMode != nullptr)
        RegSetValueExA(h, "NaviSubMode", 0, REG_SZ, reinterpret_cast<const BYTE*>(pszMode),
                       static_cast<DWORD>(std::char_traits<char>::length(pszMode) + 1));
    if (pValue != nullptr) RegSetValueExA(h, "NaviSubModeValue", 0, dwType, static_cast<const BYTE*>(pValue), cbValue);
    RegCloseKey(h);
}

std::string TextOf(const Point& p, Field f) { return p.Text(f).value_or("<unset>"); }

}  // namespace ebony_test
