// Shared by the map framework tests: a fresh registry and map host per test, modules loaded through the host's
// loader, and the registry read back.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "heap_in_use.h"
#include "host/map_host.h"
#include "platform/registry.h"
#include "platform/registry_key.h"

struct MapFixture : ::testing::Test {
    void SetUp() override { platform::RegistryReset(); }
    void TearDown() override { platform::RegistryReset(); }

    std::unique_ptr<pinlore::host::MapPlugin> Load(const std::string& path) {
        std::string error;
        auto p = pinlore::host::MapPlugin::Load(path, &error);
        EXPECT_TRUE(p) << error;
        return p;
    }

    // The value under HKEY_CURRENT_USER\<root>\Option\MapPlugin\<guid>[\<sub>], when there is one.
    static std::optional<std::string> ReadText(const std::string& root, const std::string& guid, const char* name) {
        platform::RegistryKey key;
        if (!key.Open(HKEY_CURRENT_USER, (root + "\\Option\\MapPlugin\\" + guid).c_str())) return std::nullopt;
        CString value;
        if (!key.ReadString(name, value)) return std::nullopt;
        return std::string(static_cast<LPCSTR>(value));
    }
    static DWORD ReadCount(const std::string& root, const std::string& guid, const char* name) {
        platform::RegistryKey key;
        DWORD n = 0;
        if (key.Open(HKEY_CURRENT_USER, (root + "\\Option\\MapPlugin\\" + guid).c_str())) key.ReadDword(name, n);
        return n;
    }
    static std::string RegistryText() {
        std::string text;
        platform::RegistryToText(text);
        return text;
    }

    pinlore::host::MapHost host;
};

inline constexpr const char* kProbeGuid = "00000000-0000-4000-8000-0000000000AA";
