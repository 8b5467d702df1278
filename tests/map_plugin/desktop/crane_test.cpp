// Crane's automation client against the stand-in Crane program: registration, the create and attach paths with
// their window search on the stepping clock, and the view read from the program.
#include <gtest/gtest.h>

#include "leak_check.h"
#include "mapple.h"
#include "ui/headless.h"
#include "ui/win_ui.h"

using com_standin::AutoValue;
using com_standin::Program;

namespace {

struct CraneClient : DesktopFixture {
    com_standin::ProgramDescription description = com_standin::CraneProgram();
    Program* Last() {
        auto all = com_standin::Programs(description.progId);
        return all.empty() ? nullptr : all.back();
    }
    // The window of the program started next opens when the clock is read for the k-th time (install after).
    void WindowAtReading(long k) {
        description.windowAtStart = false;
        clock->AtReading(k, [this] { Last()->OpenWindow(); });
    }
    bool Looked(const char* name) {
        for (const auto& l : Last()->Lookups())
            if (l.name == name) return true;
        return false;
    }
};

}  // namespace

TEST_F(CraneClient, RegisteredOnlyWhenTheServerIsKnownAndConnectsOnlyThen) {
    Crane::CMapple m;
    EXPECT_FALSE(m.IsRegistered());
    EXPECT_STREQ(m.m_strProgId, "Mapple.Document");
    EXPECT_FALSE(m.Connect("Mapple.Document"));
    com_standin::Install(description);
    EXPECT_TRUE(m.IsRegistered());
    com::SetCreateFailure(description.clsid, E_ACCESSDENIED);
    EXPECT_FALSE(m.Connect("Mapple.Document"));
    EXPECT_FALSE(m.IsAlive());
    EXPECT_EQ(clock->Readings(), 0);
}

TEST_F(CraneClient, CreatingTheProgramFindsItsNewWindowAfterKReadingsAndSavesItsView) {
    // A window that already carries the title (any case) is not the new program's.
    HWND older = CreateWindowExA(0, "Other", "notes on CRANE birds", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    WindowAtReading(25);
    com_standin::Install(description);
    Crane::CMapple m;
    ASSERT_TRUE(m.Connect("Mapple.Document"));
    EXPECT_EQ(m.m_windows.count(older), 1u);
    ASSERT_NE(Last(), nullptr);
    EXPECT_FALSE(Last()->StartedByUser());
    EXPECT_EQ(m.m_hMainWnd, Last()->MainWindow());
    EXPECT_EQ(clock->Readings(), 25);
    EXPECT_TRUE(m.IsAlive());
    ASSERT_TRUE(m.m_bViewSaved);
    EXPECT_EQ(m.m_nZoom, 5);
    EXPECT_EQ(m.m_nMapClass, 1);
    EXPECT_EQ(m.m_rcWindow.left, 100);
    EXPECT_EQ(m.m_rcWindow.top, 80);
    EXPECT_EQ(m.m_rcWindow.right, 900);
    EXPECT_EQ(m.m_rcWindow.bottom, 680);
    EXPECT_EQ(m.m_nLatMs, 127800000);
    EXPECT_EQ(m.m_nLonMs, 501300000);
    // A second connect finds the connection alive: it only reads the view again.
    Last()->Set("GetZoom", AutoValue::I4(9));
    ASSERT_TRUE(m.Connect("Mapple.Document"));
    EXPECT_EQ(m.m_nZoom, 9);
    EXPECT_EQ(com_standin::Programs(description.progId).size(), 1u);
    DestroyWindow(older);
}

TEST_F(CraneClient, ANewWindowThatNeverComesEndsTheSearchAfterTenSecondsOfTheClock) {
    description.windowAtStart = false;
    com_standin::Install(description);
    Crane::CMapple m;
    ASSERT_TRUE(m.Connect("Mapple.Document"));  // the connection counts without a window
    EXPECT_EQ(m.m_hMainWnd, nullptr);
    EXPECT_EQ(clock->Now(), 10001);  // read once at the start, then until 10000 ms have passed
    EXPECT_TRUE(m.IsAlive());
}

TEST_F(CraneClient, AttachingToARunningProgramTakesItsWindowWithoutWaiting) {
    com_standin::Install(description);
    Program* running = com_standin::Start(description);
    HWND later = CreateWindowExA(0, "Other", "unrelated", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    Crane::CMapple m;
    ASSERT_TRUE(m.Connect("Mapple.Document"));
    EXPECT_EQ(com_standin::Programs(description.progId).size(), 1u);  // attached, nothing started
    EXPECT_EQ(m.m_hMainWnd, running->MainWindow());
    EXPECT_EQ(clock->Readings(), 0);
    EXPECT_FALSE(m.m_bViewSaved);  // the view is taken only from a program the plug-in started
    EXPECT_FALSE(Looked("GetZoom"));
    DestroyWindow(later);
}

TEST_F(CraneClient, AViewIsSavedOnlyWhenAllEightValuesAreNonZero) {
    const char* names[] = {"GetZoom", "GetMapClass", "GetWindowLeft", "GetWindowTop",
                           "GetWindowRight", "GetWindowBottom", "GetLat", "GetLon"};
    com_standin::Install(description);
    for (const char* name : names) {
        for (bool missing : {false, true}) {
            SCOPED_TRACE(std::string(name) + (missing ? " missing" : " zero"));
            com_standin::ProgramDescription one = description;
            if (missing)
                std::erase_if(one.members, [&](const com_standin::Member& m) { return m.name == name; });
            else
                one.properties[name] = std::string(name) == "GetMapClass" ? AutoValue::I2(0) : AutoValue::I4(0);
            com_standin::Install(one);
            Crane::CMapple m;
            ASSERT_TRUE(m.Connect("Mapple.Document"));
            EXPECT_FALSE(m.m_bViewSaved);
            EXPECT_EQ(m.m_nZoom, 0);
            EXPECT_EQ(m.m_nLatMs, 0);
            m.ReleaseDispatch();
            com_standin::ResetPrograms();
        }
    }
    // Once saved, a later reading with a zero leaves the saved view as it was.
    com_standin::Install(description);
    Crane::CMapple m;
    ASSERT_TRUE(m.Connect("Mapple.Document"));
    ASSERT_TRUE(m.m_bViewSaved);
    Last()->Set("GetWindowLeft", AutoValue::I4(0));
    Last()->Set("GetZoom", AutoValue::I4(12));
    m.ReadViewState();
    EXPECT_TRUE(m.m_bViewSaved);
    EXPECT_EQ(m.m_nZoom, 5);
    EXPECT_EQ(m.m_rcWindow.left, 100);
}

TEST_F(CraneClient, TheConnectionIsAliveExactlyWhileVisibleResolves) {
    com_standin::Install(description);
    Crane::CMapple m;
    EXPECT_FALSE(m.IsAlive());
    ASSERT_TRUE(m.Connect("Mapple.Document"));
    EXPECT_TRUE(m.IsAlive());
    Last()->RemoveMember("Visible");
    EXPECT_FALSE(m.IsAlive());
    m.ReleaseDispatch();
    com_standin::ResetPrograms();
    com_standin::Install(description);
    ASSERT_TRUE(m.Connect("Mapple.Document"));
    Last()->Die();
    EXPECT_FALSE(m.IsAlive());
    EXPECT_EQ(m.GetLat(), 0);  // a getter of a program that has gone answers 0
}

TEST_F(CraneClient, ARunningProgramWithoutAWindowIsWaitedForAsANewOne) {
    com_standin::Install(description);
    Program* running = com_standin::Start(description);
    running->CloseWindow();
    clock->AtReading(7, [running] { running->OpenWindow(); });
    Crane::CMapple m;
    ASSERT_TRUE(m.Connect("Mapple.Document"));
    EXPECT_EQ(m.m_hMainWnd, running->MainWindow());
    EXPECT_EQ(clock->Readings(), 7);
}

// Another program's window that carries the name in its title, above the program's own: attaching takes the
// window the program itself made, as the process behind each window tells.
TEST_F(CraneClient, AttachingTakesTheProgramsOwnWindowNotAnotherProgramsOfTheSameName) {
    com_standin::Install(description);
    Program* running = com_standin::Start(description);
    HWND notes = com_standin::OpenOtherProgramWindow("crane notes.txt - editor");
    ASSERT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), notes);  // on top
    Crane::CMapple m;
    ASSERT_TRUE(m.Connect("Mapple.Document"));
    EXPECT_EQ(m.m_hMainWnd, running->MainWindow());
    EXPECT_EQ(ui::OpenProcessHandleCount(), 0u);
    DestroyWindow(notes);
}

TEST_F(CraneClient, WithoutItsExecutableRegisteredNoWindowCanBeToldAsTheProgramsOwn) {
    description.imagePath.clear();  // no LocalServer32
    com_standin::Install(description);
    com_standin::Start(description);
    HWND notes = com_standin::OpenOtherProgramWindow("crane notes.txt - editor");
    Crane::CMapple m;
    ASSERT_TRUE(m.Connect("Mapple.Document"));
    EXPECT_EQ(m.m_hMainWnd, nullptr);
    DestroyWindow(notes);
}

TEST_F(CraneClient, ARunningObjectWithoutDispatchGivesNoConnection) {
    description.offersDispatch = false;
    com_standin::Install(description);
    com_standin::Start(description);
    Crane::CMapple m;
    EXPECT_FALSE(m.Connect("Mapple.Document"));
    EXPECT_FALSE(m.IsAlive());
    EXPECT_EQ(m.m_lpDispatch, nullptr);
    EXPECT_EQ(com_standin::Programs(description.progId).size(), 1u) << "no second program is started";
}
