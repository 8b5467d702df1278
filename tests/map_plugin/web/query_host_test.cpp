// Egret's query URL goes to the host its stored QueryHost names, as its pages go to ServiceHost's.
#include <gtest/gtest.h>

#include <string>

#include "map_plugin/main_app.h"
#include "map_plugin/plugin_ie.h"
#include "platform/registry.h"
#include "platform/registry_key.h"

using map_plugin::CMainApp;

namespace {

// A root of its own, so the stored QueryHost is read from a key that no other test writes.
LPCSTR WINAPI Root() { return "Software\\Pinlore\\QueryHost"; }

TEST(QueryHost, TheStoredQueryHostReplacesTheBuiltOne) {
    platform::RegistryReset();
    platform::RegistryKey key;
    ASSERT_TRUE(key.Create(HKEY_CURRENT_USER,
                           (std::string(Root()) + "\\Option\\MapPlugin\\" + CMainApp::m_strGuid.GetString()).c_str()));
    ASSERT_TRUE(key.WriteString("QueryHost", "geo.test.invalid:8081"));
    key.Close();
    CMainApp::m_HostFunction.GetRegistryRoot = &Root;
    // Init reads the stored hosts from the plug-in's key under this root, so the root has to be
    // set and the value written before it runs.
    CMainApp::m_pPlugin->Init();
    auto* plugin = dynamic_cast<map_plugin::CPluginIe*>(CMainApp::m_pPlugin);
    ASSERT_NE(plugin, nullptr);
    // The URL carries the longitude before the latitude, each with six decimals: 139.75 and 35.5
    // become 139.750000 and 35.500000.
    EXPECT_EQ(std::string(plugin->BuildQueryUrl(35.5, 139.75)),
              "http://geo.test.invalid:8081/m/egret/139.750000/35.500000/ReverseGeocoder.json");
    platform::RegistryReset();
}

}  // namespace
