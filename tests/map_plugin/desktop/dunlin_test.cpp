// Dunlin's automation client against the stand-in Dunlin programs: the MoveTo texts, the product keys and their
// AppPath files, detection and connection newest first, and the visibility wait on the stepping clock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "MyPlugin.h"
#include "dunlin.h"
#include "leak_check.h"
#include "platform/registry.h"
#include "ui/win_ui.h"

namespace fs = std::filesystem;
using com_standin::Program;

namespace {

struct DunlinClient : DesktopFixture {
    fs::path dir = fs::temp_directory_path() / ("dunlin_test_" + std::to_string(::getpid()));
    std::string app = (dir / "dunlin.exe").string();

    void SetUp() override {
        DesktopFixture::SetUp();
        fs::create_directories(dir);
        std::ofstream(app) << "stand-in";
    }
    void TearDown() override {
        fs::remove_all(dir);
        DesktopFixture::TearDown();
    }
    static std::vector<Dunlin::DunlinProduct> Products() { return Dunlin::DunlinProducts("Vendor A", "Vendor B"); }
    // Version k (0 newest): its key and AppPath, and its server.
    void InstallVersion(size_t k, bool server = true) {
        const auto& v = com_standin::DunlinVersions()[k];
        ASSERT_TRUE(com_standin::InstallDunlinProduct(v.vendorA ? "Vendor A" : "Vendor B", v.product, app));
        if (server) com_standin::Install(com_standin::DunlinProgram(v.progId));
    }
    static bool WriteAppPath(const char* key, const void* bytes, DWORD size) {
        HKEY h = nullptr;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string("Software\\") + key).c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &h, nullptr) != ERROR_SUCCESS)
            return false;
        bool ok = RegSetValueExA(h, "AppPath", 0, REG_SZ, static_cast<const BYTE*>(bytes), size) == ERROR_SUCCESS;
        RegCloseKey(h);
        return ok;
    }
};

}  // namespace

TEST(DunlinMoveTo, DegreesMinutesAndThousandthsOfASecond) {
    struct Case {
        double degrees;
        const char* text;
    } cases[] = {
        {35.5, "35/30/0"},
        {139.25, "139/15/0"},
        {35.658581, "35/39/30892"},  // 30891.6 thousandths, rounded by the formatting
        {0.0, "0/0/0"},
        {-0.5, "-1/30/0"},  // degrees floor toward minus infinity; minutes and seconds stay positive
        {35.0 + 59.0 / 60 + 59.9996 / 3600, "35/59/60000"},  // the rounding may reach a full minute
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        EXPECT_STREQ(Dunlin::FormatMoveToText(c.degrees), c.text);
    }
}

TEST(DunlinProducts, FourVersionsNewestFirstUnderTheTwoVendorKeys) {
    auto p = Dunlin::DunlinProducts("A Co", "B Co");
    ASSERT_EQ(p.size(), 4u);
    const char* keys[] = {"A Co\\DUNLINSV", "B Co\\DUNLINSV", "B Co\\DUNLINW3", "B Co\\DUNLINW2"};
    const char* progIds[] = {"DunlinSV2.Map", "DunlinSV.Map", "DunlinW3.Map", "DunlinW2.Map"};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_STREQ(p[k].strKey, keys[k]);
        EXPECT_STREQ(p[k].strProgId, progIds[k]);
    }
    // The configured vendor keys are the invented defaults until the environment names others.
    ::setenv("PINLORE_DUNLIN_VENDOR_KEY_B", "Elsewhere", 1);
    auto configured = Dunlin::ConfiguredProducts();
    ::unsetenv("PINLORE_DUNLIN_VENDOR_KEY_B");
    EXPECT_EQ(std::string(configured[0].strKey), std::string(Dunlin::kDefaultVendorKeys.pszA) + "\\DUNLINSV");
    EXPECT_STREQ(configured[3].strKey, "Elsewhere\\DUNLINW2");
    EXPECT_EQ(std::string(Dunlin::ConfiguredProducts()[3].strKey),
              std::string(Dunlin::kDefaultVendorKeys.pszB) + "\\DUNLINW2");
}

TEST_F(DunlinClient, AProductIsInstalledWhenItsAppPathNamesAFile) {
    std::string folder = dir.string();
    std::string missing = (dir / "gone.exe").string();
    std::string withJunk = app + std::string("\0junk", 5);
    std::string longer(1024, 'x');  // fills the buffer with no NUL in it
    // A file whose path is exactly 1024 bytes long: stored without a NUL it still fills the buffer to the end.
    fs::path deep = dir;
    while (deep.string().size() + 1 + 255 < 1024) deep /= std::string(200, 'd');
    fs::create_directories(deep);
    std::string full = (deep / std::string(1024 - deep.string().size() - 1, 'f')).string();
    ASSERT_EQ(full.size(), 1024u);
    std::ofstream(full) << "stand-in";
    std::string tooLong(1500, 'y');
    struct Case {
        const char* what;
        std::string bytes;
        bool hasValue;
        bool installed;
    } cases[] = {
        {"a file", app + '\0', true, true},
        {"stored without its NUL", app, true, true},
        {"text after the NUL", withJunk, true, true},
        {"a folder", folder + '\0', true, false},
        {"no such file", missing + '\0', true, false},
        {"empty", std::string(1, '\0'), true, false},
        {"1024 bytes without a NUL", longer, true, false},
        {"a 1024-byte path without a NUL", full, true, true},
        {"a 1024-byte path with its NUL", full + '\0', true, false},  // 1025 bytes: more than the buffer
        {"longer than the buffer", tooLong + '\0', true, false},
        {"no AppPath", "", false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string key = "Vendor\\P" + std::to_string(n++);
        if (c.hasValue) ASSERT_TRUE(WriteAppPath(key.c_str(), c.bytes.data(), static_cast<DWORD>(c.bytes.size())));
        else {
            HKEY h = nullptr;
            ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, ("Software\\" + key).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                      nullptr, &h, nullptr),
                      ERROR_SUCCESS);
            RegCloseKey(h);
        }
        EXPECT_EQ(Dunlin::IsProductInstalled(key.c_str()), c.installed ? TRUE : FALSE);
    }
    EXPECT_FALSE(Dunlin::IsProductInstalled(""));
    EXPECT_FALSE(Dunlin::IsProductInstalled("Vendor\\Nothing"));
    platform::RegistryFailNextOpen(ERROR_ACCESS_DENIED);
    EXPECT_FALSE(Dunlin::IsProductInstalled("Vendor\\P0"));
    // A standard user may only read below HKEY_LOCAL_MACHINE; the key is closed again.
    platform::RegistrySetStandardUser(true);
    size_t open = platform::RegistryOpenKeyCount();
    EXPECT_TRUE(Dunlin::IsProductInstalled("Vendor\\P0"));
    EXPECT_FALSE(Dunlin::IsProductInstalled("Vendor\\P3"));
    EXPECT_EQ(platform::RegistryOpenKeyCount(), open);
}

TEST_F(DunlinClient, DetectionTriesTheVersionsNewestFirst) {
    struct Case {
        std::vector<size_t> keys;     // versions whose product key and AppPath exist
        std::vector<size_t> servers;  // versions whose ProgID is registered
        const char* found;            // nullptr: none
    } cases[] = {
        {{0, 1, 2, 3}, {0, 1, 2, 3}, "DunlinSV2.Map"},
        {{3}, {0, 1, 2, 3}, "DunlinW2.Map"},
        {{1, 2}, {0, 1, 2, 3}, "DunlinSV.Map"},
        {{0, 2}, {2}, "DunlinW3.Map"},  // a key without its server is skipped
        {{0}, {1, 2, 3}, nullptr},
        {{}, {0, 1, 2, 3}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.found ? c.found : "none");
        for (size_t k : c.keys) InstallVersion(k, false);
        for (size_t k : c.servers) com_standin::Install(com_standin::DunlinProgram(com_standin::DunlinVersions()[k].progId));
        Dunlin::CDunlin d(Products());
        EXPECT_EQ(d.DetectAny(), c.found ? TRUE : FALSE);
        // The ProgID of the last version tried: the one found, or the oldest.
        EXPECT_STREQ(d.m_strProgId, c.found ? c.found : "DunlinW2.Map");
        EXPECT_TRUE(com_standin::Programs().empty());  // detection starts nothing
        com_standin::ResetPrograms();
        platform::RegistryReset();
    }
}

TEST_F(DunlinClient, ConnectingStartsTheNewestReachableVersionAndWaitsForItsWindowToShow) {
    InstallVersion(0);
    InstallVersion(3);
    // The newest cannot be started: the oldest is.
    com::SetCreateFailure(com_standin::DunlinProgram("DunlinSV2.Map").clsid, E_ACCESSDENIED);
    clock->AtReading(40, [] { com_standin::Programs().back()->ShowWindow(true); });
    Dunlin::CDunlin d(Products());
    ASSERT_TRUE(d.ConnectAny());
    ASSERT_EQ(com_standin::Programs().size(), 1u);
    Program* p = com_standin::Programs()[0];
    EXPECT_EQ(p->Description().progId, "DunlinW2.Map");
    EXPECT_STREQ(d.m_strProgId, "DunlinW2.Map");
    EXPECT_EQ(d.m_hMainWnd, p->MainWindow());
    EXPECT_TRUE(p->WindowVisible());
    EXPECT_EQ(clock->Readings(), 40);
    EXPECT_TRUE(d.IsConnected());
    // Connected: later calls answer at once.
    ASSERT_TRUE(d.ConnectAny());
    EXPECT_EQ(com_standin::Programs().size(), 1u);
    EXPECT_EQ(clock->Readings(), 40);
}

TEST_F(DunlinClient, AWindowThatNeverShowsEndsTheWaitAfterTenSecondsAndStillConnects) {
    InstallVersion(2);
    Dunlin::CDunlin d(Products());
    ASSERT_TRUE(d.Connect("DunlinW3.Map", Products()[2].strKey));
    EXPECT_EQ(clock->Now(), 10001);
    EXPECT_FALSE(IsWindowVisible(d.m_hMainWnd));
    EXPECT_TRUE(d.IsConnected());
}

TEST_F(DunlinClient, AttachingToARunningVersionDoesNotWaitAndAServerWithoutHwndMainIsNoConnection) {
    InstallVersion(1);
    Program* running = com_standin::Start(com_standin::DunlinProgram("DunlinSV.Map"));
    Dunlin::CDunlin d(Products());
    ASSERT_TRUE(d.ConnectAny());
    EXPECT_EQ(d.m_hMainWnd, running->MainWindow());
    EXPECT_EQ(clock->Readings(), 0);
    EXPECT_EQ(com_standin::Programs().size(), 1u);
    d.ReleaseDispatch();
    com_standin::ResetPrograms();

    // A server that does not answer HwndMain fails its version; the object stays held until the next attempt.
    InstallVersion(1);
    com_standin::ProgramDescription noHwnd = com_standin::DunlinProgram("DunlinSV.Map");
    noHwnd.members[0].name = "Handle";
    com_standin::Install(noHwnd);
    Dunlin::CDunlin e(Products());
    EXPECT_FALSE(e.Connect("DunlinSV.Map", Products()[1].strKey));
    EXPECT_NE(e.m_lpDispatch, nullptr);
    EXPECT_FALSE(e.IsConnected());
    EXPECT_DOUBLE_EQ(e.GetLatitudeOfMap(), 35.5);  // the centre still reads: 127800000 ms
}

// The user closed the program's window and the program runs on, its object still naming that window: that is no
// connection, and no second copy starts beside it; once the program is gone, connecting starts it anew.
TEST_F(DunlinClient, AProgramWhoseWindowIsClosedIsNoConnectionWhileItRuns) {
    InstallVersion(0);
    Dunlin::CDunlin d(Products());
    ASSERT_TRUE(d.ConnectAny());
    Program* p = com_standin::Programs()[0];
    p->CloseWindow();
    for (int again = 0; again < 2; ++again) {
        SCOPED_TRACE(again);
        EXPECT_FALSE(d.ConnectAny());
        EXPECT_EQ(d.m_lpDispatch, nullptr);
        EXPECT_EQ(d.m_hMainWnd, nullptr);
        EXPECT_FALSE(d.IsConnected());
        EXPECT_EQ(com_standin::Programs().size(), 1u);
        EXPECT_EQ(p->CallTexts(), std::vector<std::string>(again + 2, "get HwndMain"));
    }
    p->Die();
    ASSERT_TRUE(d.ConnectAny());
    ASSERT_EQ(com_standin::Programs().size(), 2u);
    EXPECT_EQ(d.m_hMainWnd, com_standin::Programs()[1]->MainWindow());
    EXPECT_TRUE(d.IsConnected());
}

// The same for a program the user started and whose window is gone before the first connection, and for one the
// plug-in started that never makes its window: a window only named is no window.
TEST_F(DunlinClient, AMainWindowThatIsNoWindowIsNoConnection) {
    InstallVersion(1);
    com_standin::ProgramDescription description = com_standin::DunlinProgram("DunlinSV.Map");
    Program* running = com_standin::Start(description);
    running->CloseWindow();
    Dunlin::CDunlin d(Products());
    EXPECT_FALSE(d.Connect("DunlinSV.Map", Products()[1].strKey));
    EXPECT_EQ(d.m_lpDispatch, nullptr);
    EXPECT_EQ(d.m_hMainWnd, nullptr);
    EXPECT_EQ(clock->Readings(), 0);
    d.ReleaseDispatch();
    com_standin::ResetPrograms();

    InstallVersion(1, false);
    description.windowAtStart = false;
    com_standin::Install(description);
    Dunlin::CDunlin e(Products());
    EXPECT_FALSE(e.Connect("DunlinSV.Map", Products()[1].strKey));
    EXPECT_EQ(clock->Now(), 10001);  // the visibility wait ran its course first
    EXPECT_EQ(e.m_lpDispatch, nullptr);
    EXPECT_EQ(e.m_hMainWnd, nullptr);
    ASSERT_EQ(com_standin::Programs().size(), 1u);
    // Its window comes after all: the next connection takes the running program with it.
    com_standin::Programs()[0]->OpenWindow();
    ASSERT_TRUE(e.Connect("DunlinSV.Map", Products()[1].strKey));
    EXPECT_EQ(e.m_hMainWnd, com_standin::Programs()[0]->MainWindow());
    EXPECT_EQ(com_standin::Programs().size(), 1u);
}

// A program the plug-in starts may make its main window late: HwndMain answers 0 until then, and the wait asks
// again until it names a window, then waits for that window to show. A window that comes within the ten seconds
// is the connection, and no older version is started beside it.
TEST_F(DunlinClient, AStartedProgramThatMakesItsWindowLateIsWaitedFor) {
    struct Case {
        const char* what;
        bool windowAtStart;
        std::vector<std::pair<long, const char*>> at;  // reading -> "make", "show", "make+show" or "close"
        long readings;                                 // when the wait ended
        bool visible;
    } cases[] = {
        {"made and shown at reading 20", false, {{20, "make+show"}}, 20, true},
        {"made at 20, shown at 60", false, {{20, "make"}, {60, "show"}}, 60, true},
        {"made at 20, never shown", false, {{20, "make"}}, 10001, false},
        {"its first window closes, the next is made at 30", true, {{5, "close"}, {30, "make+show"}}, 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        HWND notes = com_standin::OpenOtherProgramWindow("Dunlin - notes");  // another program's, of a like title
        InstallVersion(0, false);
        InstallVersion(1);
        com_standin::ProgramDescription description = com_standin::DunlinProgram("DunlinSV2.Map");
        description.windowAtStart = c.windowAtStart;
        com_standin::Install(description);
        for (const auto& [reading, what] : c.at) {
            std::string action = what;
            clock->AtReading(reading, [action] {
                Program* p = com_standin::Programs().back();
                if (action == "close") p->CloseWindow();
                if (action.find("make") != std::string::npos) p->OpenWindow();
                if (action.find("show") != std::string::npos) p->ShowWindow(true);
            });
        }
        {
            Dunlin::CDunlin d(Products());
            ASSERT_TRUE(d.ConnectAny());
            ASSERT_EQ(com_standin::Programs().size(), 1u);
            Program* p = com_standin::Programs()[0];
            EXPECT_EQ(p->Description().progId, "DunlinSV2.Map");
            EXPECT_TRUE(IsWindow(p->MainWindow()));
            EXPECT_EQ(d.m_hMainWnd, p->MainWindow());
            EXPECT_EQ(clock->Readings(), c.readings);
            EXPECT_EQ(p->WindowVisible(), c.visible);
            EXPECT_TRUE(d.IsConnected());
        }
        DestroyWindow(notes);
        com_standin::ResetPrograms();
        platform::RegistryReset();
    }
}

// The newest version's program was reached but gives no map to move: no window (closed by the user while it runs
// on, or never made), or no object of its own to move it by. That ends the search: the older version installed
// beside it is not started.
TEST_F(DunlinClient, AVersionReachedWithoutAMapEndsTheSearch) {
    struct Case {
        const char* what;
        bool byUser;
        void (*change)(com_standin::ProgramDescription&);
        bool closeWindow;
        long now;  // the processor clock afterwards
    } cases[] = {
        {"running, its window closed", true, [](com_standin::ProgramDescription&) {}, true, 0},
        {"started, never makes its window", false, [](com_standin::ProgramDescription& d) { d.windowAtStart = false; },
         false, 10001},
        {"running with its window, no running object", true,
         [](com_standin::ProgramDescription& d) { d.registersRunning = false; }, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        InstallVersion(0, false);
        InstallVersion(1);
        com_standin::ProgramDescription description = com_standin::DunlinProgram("DunlinSV2.Map");
        c.change(description);
        com_standin::Install(description);
        if (c.byUser) com_standin::Start(description);
        if (c.closeWindow) com_standin::Programs()[0]->CloseWindow();
        {
            Dunlin::CDunlin d(Products());
            EXPECT_FALSE(d.ConnectAny());
            EXPECT_FALSE(d.IsConnected());
            EXPECT_EQ(d.m_hMainWnd, nullptr);
            EXPECT_EQ(d.m_lpDispatch, nullptr);
            EXPECT_EQ(clock->Now(), c.now);
            ASSERT_EQ(com_standin::Programs().size(), 1u);  // neither a second copy nor the older version
            EXPECT_EQ(com_standin::Programs()[0]->Description().progId, "DunlinSV2.Map");
        }
        com_standin::ResetPrograms();
        platform::RegistryReset();
    }
}

// The newest version's object has no HwndMain member, so it cannot tell its window: that version answers FALSE
// and the search goes on to the older one, which is connected, started or already running.
TEST_F(DunlinClient, AVersionWhoseObjectHasNoHwndMainIsPassedOver) {
    struct Case {
        const char* what;
        bool newerRunning, olderRunning;
        long now;  // the processor clock afterwards
    } cases[] = {
        {"newer started, older started", false, false, 1},
        {"newer running, older started", true, false, 1},
        {"newer started, older running", false, true, 0},
        {"newer running, older running", true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        InstallVersion(0, false);
        InstallVersion(1);
        com_standin::ProgramDescription newer = com_standin::DunlinProgram("DunlinSV2.Map");
        newer.members[0].name.clear();  // HwndMain
        newer.visibleAtStart = true;
        com_standin::Install(newer);
        if (c.newerRunning) com_standin::Start(newer);
        Program* older = c.olderRunning ? com_standin::Start(com_standin::DunlinProgram("DunlinSV.Map")) : nullptr;
        if (!older) clock->AtReading(1, [] { com_standin::Programs("DunlinSV.Map").back()->ShowWindow(true); });
        {
            Dunlin::CDunlin d(Products());
            ASSERT_TRUE(d.ConnectAny());
            if (!older) older = com_standin::Programs("DunlinSV.Map").back();
            EXPECT_TRUE(d.IsConnected());
            EXPECT_EQ(d.m_hMainWnd, older->MainWindow());
            EXPECT_STREQ(d.m_strProgId, "DunlinSV.Map");
            EXPECT_EQ(clock->Now(), c.now);
            EXPECT_EQ(com_standin::Programs("DunlinSV2.Map").size(), 1u);
            EXPECT_EQ(com_standin::Programs("DunlinSV.Map").size(), 1u);
        }
        com_standin::ResetPrograms();
        platform::RegistryReset();
    }

    // The newer version alone: no connection.
    InstallVersion(0, false);
    com_standin::ProgramDescription alone = com_standin::DunlinProgram("DunlinSV2.Map");
    alone.members[0].name.clear();
    com_standin::Install(alone);
    Dunlin::CDunlin d(Products());
    EXPECT_FALSE(d.ConnectAny());
    EXPECT_EQ(d.m_hMainWnd, nullptr);
    EXPECT_FALSE(d.IsConnected());
}

// The program's window is known and its program runs, but its object cannot be attached again: it registered no
// running object, or the running object is another copy's. That is no connection, and no copy is started; once
// its window is gone, the running object of the other copy is taken.
TEST_F(DunlinClient, AProgramWhoseOwnObjectCannotBeAttachedAgainIsNoConnection) {
    InstallVersion(0, false);
    com_standin::ProgramDescription description = com_standin::DunlinProgram("DunlinSV2.Map");
    description.registersRunning = false;
    description.visibleAtStart = true;
    com_standin::Install(description);
    Dunlin::CDunlin d(Products());
    ASSERT_TRUE(d.ConnectAny());
    Program* a = com_standin::Programs()[0];
    d.ReleaseDispatch();
    EXPECT_FALSE(d.ConnectAny());
    EXPECT_EQ(d.m_lpDispatch, nullptr);
    EXPECT_FALSE(d.IsConnected());
    EXPECT_EQ(com_standin::Programs().size(), 1u);

    com_standin::ProgramDescription registering = description;
    registering.registersRunning = true;
    Program* b = com_standin::Start(registering);
    EXPECT_FALSE(d.ConnectAny());
    EXPECT_EQ(d.m_lpDispatch, nullptr);
    EXPECT_EQ(com_standin::Programs().size(), 2u);

    a->CloseWindow();
    ASSERT_TRUE(d.ConnectAny());
    EXPECT_EQ(d.m_hMainWnd, b->MainWindow());
    EXPECT_TRUE(d.IsConnected());
    EXPECT_EQ(com_standin::Programs().size(), 2u);
}

// A running copy without a running object whose executable the class does not name cannot be told from another
// program: starting the program goes on as before.
TEST_F(DunlinClient, AWindowWhoseProgramCannotBeToldDoesNotStopTheStart) {
    InstallVersion(0, false);
    com_standin::ProgramDescription description = com_standin::DunlinProgram("DunlinSV2.Map");
    description.registersRunning = false;
    description.visibleAtStart = true;
    description.imagePath.clear();
    com_standin::Install(description);
    com_standin::Start(description);
    Dunlin::CDunlin d(Products());
    ASSERT_TRUE(d.ConnectAny());
    ASSERT_EQ(com_standin::Programs().size(), 2u);
    EXPECT_EQ(d.m_hMainWnd, com_standin::Programs()[1]->MainWindow());
}
