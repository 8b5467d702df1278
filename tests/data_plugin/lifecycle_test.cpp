// The module's exit: objects go in the order grid, plug-in, option object, and the folder records are freed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <data_plugin/abi.h>
#include <data_plugin/grid.h>
#include <data_plugin/main_app.h>
#include <data_plugin/option.h>
#include <data_plugin/plugin.h>

namespace {

using data_plugin::CMainApp;

std::vector<std::string> g_destroyed;

struct OrderGrid : data_plugin::CGrid {
    // A grid releasing its lists still asks the plug-in object for the host's counts.
    ~OrderGrid() override { g_destroyed.push_back(CMainApp::m_pPlugin != nullptr ? "grid+plugin" : "grid"); }
};
struct OrderPlugin : data_plugin::CPlugin {
    ~OrderPlugin() override { g_destroyed.push_back("plugin"); }
};
struct OrderOption : data_plugin::COption {
    ~OrderOption() override { g_destroyed.push_back("option"); }
};

TEST(LifecycleTest, ExitDeletesGridThenPluginThenOptionAndStartUpRebuildsThem) {
    DataDllFunction dll{};
    ASSERT_EQ(GetDataDllFunction(&dll), &dll);
    delete CMainApp::m_pGrid;
    delete CMainApp::m_pPlugin;
    delete CMainApp::m_pOption;
    CMainApp::m_pGrid = new OrderGrid;
    CMainApp::m_pPlugin = new OrderPlugin;
    CMainApp::m_pOption = new OrderOption;
    g_destroyed.clear();

    CMainApp::m_pThis->ExitInstance();
    EXPECT_EQ(g_destroyed, (std::vector<std::string>{"grid+plugin", "plugin", "option"}));
    EXPECT_EQ(CMainApp::m_pGrid, nullptr);
    EXPECT_EQ(CMainApp::m_pPlugin, nullptr);
    EXPECT_EQ(CMainApp::m_pOption, nullptr);
    // Without objects the entries answer their "none" results instead of failing.
    EXPECT_EQ(dll.GetPointLimit(), -1);
    EXPECT_EQ(dll.GetGroupNames(), nullptr);
    EXPECT_STREQ(dll.GetTitleName(), "");
    EXPECT_EQ(dll.CreateOptionPages(nullptr), FALSE);

    // A new start-up registers again, as a new load would.
    CMainApp::m_astrExtensions.RemoveAll();
    CMainApp::m_astrModes.RemoveAll();
    ASSERT_TRUE(CMainApp::m_pThis->InitInstance());
    EXPECT_NE(CMainApp::m_pGrid, nullptr);
    EXPECT_NE(CMainApp::m_pPlugin, nullptr);
    EXPECT_NE(CMainApp::m_pOption, nullptr);
    EXPECT_EQ(dll.GetExtensionCount(), 1);
}

TEST(LifecycleTest, OptionPagesNeedAValidParentWindow) {
    DataDllFunction dll{};
    ASSERT_EQ(GetDataDllFunction(&dll), &dll);
    EXPECT_EQ(dll.CreateOptionPages(nullptr), FALSE);
    EXPECT_EQ(dll.CreateOptionPages(reinterpret_cast<HWND>(0x7777)), FALSE);
}

}  // namespace
