// The module's exit: objects go in the order grid, plug-in, option object, and the folder records are freed.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include <pinlore_abi/data_plugin.h>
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

// A start-up that fails runs the exit at once and leaves the entries answering "none"; unload does not exit again.
struct FailingStartupApp : CMainApp {
    bool bThrow = false;
    int nExits = 0;
    void RegisterPlugin() override {
        m_pPlugin = new data_plugin::CPlugin;
        m_pGrid = new data_plugin::CGrid;
        m_pOption = new data_plugin::COption;
        if (bThrow) throw std::bad_alloc();
    }
    BOOL InitInstance() override {
        CMainApp::InitInstance();
        return FALSE;
    }
    int ExitInstance() override {
        ++nExits;
        return CMainApp::ExitInstance();
    }
};

TEST(LifecycleTest, FailedStartUpRunsTheExitOnce) {
    DataDllFunction dll{};
    ASSERT_EQ(GetDataDllFunction(&dll), &dll);
    CMainApp* pSavedApp = CMainApp::m_pThis;
    CWinApp* pSavedWinApp = AfxGetStaticModuleState()->m_pCurrentWinApp;
    const BOOL bSavedInitialized = CMainApp::m_bInitialized;
    CMainApp::m_pThis->ExitInstance();
    // Initialised and able to import, so only the missing objects can make the entries refuse.
    CMainApp::m_bInitialized = TRUE;
    ASSERT_TRUE(CMainApp::m_bCanImport);

    for (bool bThrow : {false, true}) {
        SCOPED_TRACE(bThrow ? "registration throws" : "start-up answers FALSE");
        FailingStartupApp app;
        app.bThrow = bThrow;
        {
            platform::CModuleStartup startup(app);
            EXPECT_FALSE(startup.Started());
            EXPECT_EQ(app.nExits, 1);
            EXPECT_EQ(CMainApp::m_pPlugin, nullptr);
            EXPECT_EQ(CMainApp::m_pGrid, nullptr);
            EXPECT_EQ(CMainApp::m_pOption, nullptr);
            EXPECT_EQ(dll.ImportFile("/nonexistent/x.prb", 0), FALSE);
            EXPECT_EQ(dll.GetPointLimit(), -1);
        }
        EXPECT_EQ(app.nExits, 1);
    }

    CMainApp::m_pThis = pSavedApp;
    AfxGetStaticModuleState()->m_pCurrentWinApp = pSavedWinApp;
    CMainApp::m_bInitialized = bSavedInitialized;
    CMainApp::m_astrExtensions.RemoveAll();
    CMainApp::m_astrModes.RemoveAll();
    ASSERT_TRUE(CMainApp::m_pThis->InitInstance());
}

TEST(LifecycleTest, OptionPagesNeedAValidParentWindow) {
    DataDllFunction dll{};
    ASSERT_EQ(GetDataDllFunction(&dll), &dll);
    EXPECT_EQ(dll.CreateOptionPages(nullptr), FALSE);
    EXPECT_EQ(dll.CreateOptionPages(reinterpret_cast<HWND>(0x7777)), FALSE);
}

}  // namespace
