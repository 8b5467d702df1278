// Crane and Dunlin as the host runs them: the modules loaded through the map host against the stand-in programs,
// their entries, the records the host reads and the message boxes a person sees.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/map_host.h"
#include "leak_check.h"
#include "ui/win_ui.h"

namespace fs = std::filesystem;
using com_standin::AutoValue;
using com_standin::Program;
using pinlore::host::MapPlugin;
using pinlore::host::MapPosition;

namespace {

struct Module : DesktopFixture {
    pinlore::host::MapHost host;
    std::unique_ptr<MapPlugin> plugin;

    void Load(const char* path) {
        std::string error;
        plugin = MapPlugin::Load(path, &error);
        ASSERT_TRUE(plugin) << error;
        plugin->Initialize(host.Table());
    }
    void TearDown() override {
        plugin.reset();  // the module's exit releases its driver
        DesktopFixture::TearDown();
    }
    const MapDllFunction& E() { return plugin->Entries(); }
    static Program* Last(const std::string& progId) {
        auto all = com_standin::Programs(progId);
        return all.empty() ? nullptr : all.back();
    }
};

struct CraneModule : Module {
    com_standin::ProgramDescription description = com_standin::CraneProgram();
    Program* Last() { return Module::Last(description.progId); }
};

struct DunlinModule : Module {
    fs::path dir = fs::temp_directory_path() / ("dunlin_module_" + std::to_string(::getpid()));
    void SetUp() override {
        Module::SetUp();
        fs::create_directories(dir);
        std::ofstream(dir / "dunlin.exe") << "stand-in";
        ::setenv("PINLORE_DUNLIN_VENDOR_KEY_A", "Test Vendor A", 1);
        ::setenv("PINLORE_DUNLIN_VENDOR_KEY_B", "Test Vendor B", 1);
    }
    void TearDown() override {
        Module::TearDown();
        ::unsetenv("PINLORE_DUNLIN_VENDOR_KEY_A");
        ::unsetenv("PINLORE_DUNLIN_VENDOR_KEY_B");
        fs::remove_all(dir);
    }
    // Version k (0 newest): product key, AppPath file and server.
    com_standin::ProgramDescription InstallVersion(size_t k) {
        const auto& v = com_standin::DunlinVersions()[k];
        EXPECT_TRUE(com_standin::InstallDunlinProduct(v.vendorA ? "Test Vendor A" : "Test Vendor B", v.product,
                                                      (dir / "dunlin.exe").string()));
        com_standin::ProgramDescription description = com_standin::DunlinProgram(v.progId);
        description.visibleAtStart = true;
        com_standin::Install(description);
        return description;
    }
};

}  // namespace

TEST_F(CraneModule, WithoutTheProgramShowingIsOffAndEveryMapCallFailsWithItsMessage) {
    Load(CRANE_MODULE);
    EXPECT_FALSE(plugin->ReadIdentity().can_show_map);
    EXPECT_EQ(E().ShowMap(), 0);  // refused by the entry: nothing shown, no message
    EXPECT_FALSE(plugin->WritePoint({35.5, 139.25}));
    EXPECT_FALSE(plugin->ReadPoint());
    EXPECT_EQ(E().IsMapOpen(), 0);
    EXPECT_EQ(E().GetMapWnd(), nullptr);
    EXPECT_EQ(Messages(), (std::vector<std::string>{kCraneNoAnswer, kReadFailed}));
}

TEST_F(CraneModule, ShowingStartsTheProgramAndReappliesTheViewItRead) {
    com_standin::Install(description);
    Load(CRANE_MODULE);
    EXPECT_TRUE(plugin->ReadIdentity().can_show_map);
    ASSERT_EQ(E().ShowMap(), 1);
    Program* p = Last();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->WindowVisible());
    EXPECT_EQ(E().GetMapWnd(), p->MainWindow());
    EXPECT_EQ(E().IsMapOpen(), 1);
    EXPECT_EQ(p->CallTexts(), (std::vector<std::string>{
                                  "get GetZoom", "get GetMapClass", "get GetWindowLeft", "get GetWindowTop",
                                  "get GetWindowRight", "get GetWindowBottom", "get GetLat", "get GetLon",
                                  "put Visible = I4 2", "SetZoom(I4 5)", "SetMapClass(I2 1)",
                                  "MoveWindow(I4 100, I4 80, I4 900, I4 680)", "Move(I4 501300000, I4 127800000)"}));
    for (const auto& l : p->Lookups()) EXPECT_EQ(l.lcid, 0x800u) << l.name;
    EXPECT_TRUE(Messages().empty());
}

TEST_F(CraneModule, GoingToAndReadingAPointConvertMillisecondsOfArc) {
    com_standin::Install(description);
    Load(CRANE_MODULE);
    struct Case {
        MapPosition to;
        const char* move;
    } cases[] = {
        {{35.5, 139.25}, "Move(I4 501300000, I4 127800000)"},
        {{35.658581, 139.767125}, "Move(I4 503161650, I4 128370891)"},
        {{-12.3456789, -0.0000004}, "Move(I4 -1, I4 -44444444)"},  // truncated toward zero
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(plugin->WritePoint(c.to));
        EXPECT_EQ(Last()->CallTexts().back(), c.move);
    }
    EXPECT_EQ(com_standin::Programs().size(), 1u);
    Last()->Set("GetLat", AutoValue::I4(127800000));
    Last()->Set("GetLon", AutoValue::I4(-1800001));
    auto read = plugin->ReadPoint();
    ASSERT_TRUE(read);
    EXPECT_DOUBLE_EQ(read->latitude, 35.5);
    EXPECT_DOUBLE_EQ(read->longitude, -1800001 / 60.0 / 60 / 1000);
    // A position beyond the program's 32-bit milliseconds moves nothing.
    size_t calls = Last()->Calls().size();
    EXPECT_FALSE(plugin->WritePoint({600.0, 0.0}));
    EXPECT_EQ(Last()->Calls().size(), calls);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(CraneModule, AProgramThatDiesBetweenCallsIsNoticedAndReplaced) {
    com_standin::Install(description);
    Load(CRANE_MODULE);
    ASSERT_EQ(E().ShowMap(), 1);
    Program* first = Last();
    first->Die();
    EXPECT_EQ(E().IsMapOpen(), 0);
    EXPECT_FALSE(plugin->ReadPoint());  // reading never connects
    EXPECT_EQ(Messages(), std::vector<std::string>{kReadFailed});
    // Going to a point starts the program again.
    ASSERT_TRUE(plugin->WritePoint({35.5, 139.25}));
    ASSERT_NE(Last(), first);
    EXPECT_EQ(E().GetMapWnd(), Last()->MainWindow());
    EXPECT_EQ(Last()->CallTexts().back(), "Move(I4 501300000, I4 127800000)");
    // When it cannot be started again: the no-answer message.
    Last()->Die();
    com::SetCreateFailure(description.clsid, E_FAIL);
    EXPECT_FALSE(plugin->WritePoint({35.5, 139.25}));
    EXPECT_EQ(E().ShowMap(), 0);
    EXPECT_EQ(Messages(), (std::vector<std::string>{kReadFailed, kCraneNoAnswer, kCraneNoAnswer}));
    EXPECT_LT(clock->Readings(), 100);  // each start found its window at once
}

TEST_F(CraneModule, ARunningProgramIsAttachedWithItsWindowAndReleasedWithoutClosingIt) {
    com_standin::Install(description);
    Program* running = com_standin::Start(description);
    Load(CRANE_MODULE);
    ASSERT_EQ(E().ShowMap(), 1);
    EXPECT_EQ(com_standin::Programs().size(), 1u);
    EXPECT_EQ(E().GetMapWnd(), running->MainWindow());
    EXPECT_EQ(clock->Readings(), 0);  // no wait for a window
    EXPECT_EQ(running->CallTexts(), std::vector<std::string>{"put Visible = I4 2"});  // no view was read

    E().OpenMap(FALSE);
    EXPECT_EQ(E().IsMapOpen(), 0);
    EXPECT_TRUE(running->Alive());
    EXPECT_TRUE(IsWindow(running->MainWindow()));
    EXPECT_FALSE(plugin->ReadPoint());
    E().OpenMap(TRUE);
    EXPECT_EQ(E().IsMapOpen(), 1);
    EXPECT_EQ(E().GetMapWnd(), running->MainWindow());
    auto read = plugin->ReadPoint();
    ASSERT_TRUE(read);
    EXPECT_DOUBLE_EQ(read->latitude, 35.5);
    EXPECT_DOUBLE_EQ(read->longitude, 139.25);
}

// The read-back divides by 60, 60 and 1000 in turn; a single division by 3600000 differs in the last places.
TEST_F(CraneModule, ReadingDividesInItsOwnOrderExactly) {
    com_standin::Install(description);
    Load(CRANE_MODULE);
    ASSERT_EQ(E().ShowMap(), 1);
    const LONG lat = 127800009, lon = 501300036;  // every other order of the divisions differs too
    const double latitude = static_cast<double>(lat) / 60 / 60 / 1000;
    const double longitude = static_cast<double>(lon) / 60 / 60 / 1000;
    ASSERT_NE(latitude, lat / 3600000.0);
    ASSERT_NE(longitude, lon / 3600000.0);
    Last()->Set("GetLat", AutoValue::I4(lat));
    Last()->Set("GetLon", AutoValue::I4(lon));
    auto read = plugin->ReadPoint();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->latitude, latitude);
    EXPECT_EQ(read->longitude, longitude);
}

TEST_F(CraneModule, GoingToAPointOnAnAttachedProgramMovesOnlyTheMap) {
    com_standin::Install(description);
    Program* running = com_standin::Start(description);
    Load(CRANE_MODULE);
    ASSERT_TRUE(plugin->WritePoint({35.5, 139.25}));
    EXPECT_EQ(running->CallTexts(),
              (std::vector<std::string>{"put Visible = I4 2", "Move(I4 501300000, I4 127800000)"}));
}

TEST_F(CraneModule, AttachingHandsTheHostTheProgramsOwnWindow) {
    com_standin::Install(description);
    Program* running = com_standin::Start(description);
    HWND notes = com_standin::OpenOtherProgramWindow("crane notes.txt - editor");
    Load(CRANE_MODULE);
    ASSERT_EQ(E().ShowMap(), 1);
    EXPECT_EQ(E().GetMapWnd(), running->MainWindow());
    DestroyWindow(notes);
}

TEST_F(CraneModule, EveryWaitIsBoundedByTheClock) {
    description.windowAtStart = false;  // the new program's window never comes
    com_standin::Install(description);
    Load(CRANE_MODULE);
    ASSERT_EQ(E().ShowMap(), 1);
    EXPECT_EQ(clock->Now(), 10001);
    EXPECT_EQ(E().GetMapWnd(), nullptr);
    ASSERT_TRUE(plugin->WritePoint({35.5, 139.25}));  // alive: no second search
    EXPECT_EQ(clock->Now(), 10001);
}

TEST_F(DunlinModule, WithoutAnyVersionShowingIsOffAndEveryMapCallFailsWithItsMessage) {
    com_standin::Install(com_standin::DunlinProgram("DunlinSV2.Map"));  // a server, but no product key
    Load(DUNLIN_MODULE);
    EXPECT_FALSE(plugin->ReadIdentity().can_show_map);
    EXPECT_FALSE(plugin->WritePoint({35.5, 139.25}));
    EXPECT_FALSE(plugin->ReadPoint());
    EXPECT_EQ(E().IsMapOpen(), 0);
    EXPECT_EQ(Messages(), (std::vector<std::string>{kDunlinNoAnswer, kReadFailed}));
    EXPECT_TRUE(com_standin::Programs().empty());
}

TEST_F(DunlinModule, TheOldestVersionAloneIsShownMovedAndRead) {
    InstallVersion(3);
    Load(DUNLIN_MODULE);
    EXPECT_TRUE(plugin->ReadIdentity().can_show_map);
    EXPECT_FALSE(plugin->ReadPoint());  // not connected yet: reading never connects
    ASSERT_EQ(E().ShowMap(), 1);
    Program* p = Last("DunlinW2.Map");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(E().GetMapWnd(), p->MainWindow());
    ASSERT_TRUE(plugin->WritePoint({35.5, 139.25}));
    EXPECT_EQ(p->CallTexts().back(), "MoveTo(BSTR \"35/30/0\", BSTR \"139/15/0\")");
    ASSERT_TRUE(plugin->WritePoint({35.658581, 139.767125}));
    EXPECT_EQ(p->CallTexts().back(), "MoveTo(BSTR \"35/39/30892\", BSTR \"139/46/1650\")");
    p->Set("LatitudeOfMap", AutoValue::I4(127800000));
    p->Set("LongitudeOfMap", AutoValue::I4(501300000));
    auto read = plugin->ReadPoint();
    ASSERT_TRUE(read);
    EXPECT_DOUBLE_EQ(read->latitude, 35.5);
    EXPECT_DOUBLE_EQ(read->longitude, 139.25);
    EXPECT_EQ(com_standin::Programs().size(), 1u);
    EXPECT_EQ(Messages(), std::vector<std::string>{kReadFailed});
}

TEST_F(DunlinModule, AfterTheProgramIsGoneReadingAndGoingFail) {
    InstallVersion(0);
    Load(DUNLIN_MODULE);
    ASSERT_EQ(E().ShowMap(), 1);
    Program* p = Last("DunlinSV2.Map");
    ASSERT_NE(p, nullptr);
    // It dies, leaving its window on the screen, and cannot be started again.
    p->Die(false);
    com::SetCreateFailure(p->Description().clsid, E_FAIL);
    EXPECT_TRUE(IsWindow(E().GetMapWnd()));
    EXPECT_EQ(E().IsMapOpen(), 0);
    EXPECT_FALSE(plugin->ReadPoint());
    EXPECT_FALSE(plugin->WritePoint({35.5, 139.25}));
    EXPECT_EQ(E().ShowMap(), 0);
    EXPECT_EQ(Messages(), (std::vector<std::string>{kReadFailed, kDunlinNoAnswer, kDunlinNoAnswer}));
    // Once it can be started again, going to a point does so.
    com::SetCreateFailure(p->Description().clsid, S_OK);
    ASSERT_TRUE(plugin->WritePoint({35.5, 139.25}));
    EXPECT_NE(Last("DunlinSV2.Map"), p);
    EXPECT_EQ(Last("DunlinSV2.Map")->CallTexts().back(), "MoveTo(BSTR \"35/30/0\", BSTR \"139/15/0\")");
}

TEST_F(DunlinModule, ReleasingTheDriverEndsTheConnectionUntilTheNextShow) {
    InstallVersion(1);
    Load(DUNLIN_MODULE);
    ASSERT_EQ(E().ShowMap(), 1);
    Program* p = Last("DunlinSV.Map");
    E().OpenMap(FALSE);
    EXPECT_EQ(E().IsMapOpen(), 0);
    EXPECT_EQ(E().GetMapWnd(), p->MainWindow());  // the handle stays
    EXPECT_TRUE(p->Alive());
    EXPECT_FALSE(plugin->ReadPoint());
    ASSERT_EQ(E().ShowMap(), 1);  // attaches to the running program again
    EXPECT_EQ(com_standin::Programs().size(), 1u);
    EXPECT_EQ(E().IsMapOpen(), 1);
    EXPECT_TRUE(plugin->ReadPoint());
    EXPECT_EQ(Messages(), std::vector<std::string>{kReadFailed});
}

TEST_F(DunlinModule, TheVisibilityWaitIsBoundedByTheClock) {
    com_standin::ProgramDescription description = InstallVersion(2);
    description.visibleAtStart = false;  // it never shows
    com_standin::Install(description);
    Load(DUNLIN_MODULE);
    ASSERT_EQ(E().ShowMap(), 1);
    EXPECT_EQ(clock->Now(), 10001);
    EXPECT_FALSE(IsWindowVisible(E().GetMapWnd()));
    EXPECT_EQ(E().IsMapOpen(), 1);  // the connection counts all the same
}

// Version W2 does not register itself as the running object: after the driver was released, its window is still
// there but nothing can move it. Showing and going to a point answer FALSE with the no-answer message, and no
// second copy starts.
TEST_F(DunlinModule, ARunningProgramThatCannotBeAttachedIsNeitherMovedNorStartedTwice) {
    com_standin::ProgramDescription description = InstallVersion(3);
    description.registersRunning = false;
    com_standin::Install(description);
    Load(DUNLIN_MODULE);
    ASSERT_EQ(E().ShowMap(), 1);
    Program* p = Last("DunlinW2.Map");
    ASSERT_TRUE(IsWindow(E().GetMapWnd()));
    E().OpenMap(FALSE);
    p->ClearLog();
    EXPECT_EQ(E().ShowMap(), 0);
    EXPECT_FALSE(plugin->WritePoint({35.5, 139.25}));
    EXPECT_EQ(E().IsMapOpen(), 0);
    EXPECT_EQ(com_standin::Programs().size(), 1u);
    EXPECT_TRUE(p->CallTexts().empty());  // no MoveTo
    EXPECT_EQ(Messages(), (std::vector<std::string>{kDunlinNoAnswer, kDunlinNoAnswer}));

    // Once the user has closed its window, the program no longer counts: the next show starts it anew.
    p->CloseWindow();
    ASSERT_EQ(E().ShowMap(), 1);
    ASSERT_EQ(com_standin::Programs().size(), 2u);
    EXPECT_EQ(E().GetMapWnd(), Last("DunlinW2.Map")->MainWindow());
    EXPECT_EQ(E().IsMapOpen(), 1);
}

TEST_F(DunlinModule, AProgramWhoseWindowTheUserClosedIsAttachedAgainWithItsNewWindow) {
    InstallVersion(1);
    Load(DUNLIN_MODULE);
    ASSERT_EQ(E().ShowMap(), 1);
    Program* p = Last("DunlinSV.Map");
    p->CloseWindow();
    EXPECT_EQ(E().IsMapOpen(), 0);
    EXPECT_FALSE(plugin->ReadPoint());
    p->OpenWindow();  // the program shows a new main window
    ASSERT_EQ(E().ShowMap(), 1);
    EXPECT_EQ(com_standin::Programs().size(), 1u);
    EXPECT_EQ(E().GetMapWnd(), p->MainWindow());
    EXPECT_EQ(E().IsMapOpen(), 1);
}

TEST_F(DunlinModule, ARunningObjectWithoutDispatchGivesNoConnection) {
    com_standin::ProgramDescription description = InstallVersion(0);
    description.offersDispatch = false;
    com_standin::Install(description);
    com_standin::Start(description);
    Load(DUNLIN_MODULE);
    EXPECT_EQ(E().ShowMap(), 0);
    EXPECT_EQ(E().IsMapOpen(), 0);
    EXPECT_EQ(E().GetMapWnd(), nullptr);
    EXPECT_EQ(com_standin::Programs().size(), 1u);
    EXPECT_EQ(Messages(), std::vector<std::string>{kDunlinNoAnswer});
}

// The user closed the program's window; the program runs on and its object names the closed window. Showing and
// going to a point give the no-answer message and move nothing; after the program is gone, showing starts it anew.
TEST_F(DunlinModule, AProgramWhoseWindowTheUserClosedAnswersNoMoreWhileItRuns) {
    InstallVersion(0);
    Load(DUNLIN_MODULE);
    ASSERT_EQ(E().ShowMap(), 1);
    Program* p = Last("DunlinSV2.Map");
    p->CloseWindow();
    p->ClearLog();
    EXPECT_EQ(E().ShowMap(), 0);
    EXPECT_EQ(E().GetMapWnd(), nullptr);
    EXPECT_EQ(E().IsMapOpen(), 0);
    EXPECT_FALSE(plugin->WritePoint({35.5, 139.25}));
    EXPECT_FALSE(plugin->ReadPoint());
    EXPECT_EQ(p->CallTexts(), (std::vector<std::string>{"get HwndMain", "get HwndMain"}));  // no MoveTo
    EXPECT_EQ(Messages(), (std::vector<std::string>{kDunlinNoAnswer, kDunlinNoAnswer, kReadFailed}));
    EXPECT_EQ(com_standin::Programs().size(), 1u);
    p->Die();
    ASSERT_EQ(E().ShowMap(), 1);
    ASSERT_NE(Last("DunlinSV2.Map"), p);
    EXPECT_EQ(E().GetMapWnd(), Last("DunlinSV2.Map")->MainWindow());
    ASSERT_TRUE(plugin->WritePoint({35.5, 139.25}));
    EXPECT_EQ(Last("DunlinSV2.Map")->CallTexts().back(), "MoveTo(BSTR \"35/30/0\", BSTR \"139/15/0\")");
}
