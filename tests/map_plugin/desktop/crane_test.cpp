// Crane's automation client against the stand-in Crane program: registration, the create and attach paths with
// their window search on the stepping clock, and the view read from the program.
#include <gtest/gtest.h>

#include "leak_check.h"
#include "mapple.h"
#include "platform/files.h"
#include "platform/registry.h"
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
    // Another window of the program itself, on top, whose title does not name the program: not its main window.
    DWORD caller = ui::SetCreatingProcess(running->ProcessId());
    HWND later = CreateWindowExA(0, "Other", "Route search", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ui::SetCreatingProcess(caller);
    ASSERT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), later);
    Crane::CMapple m;
    ASSERT_TRUE(m.Connect("Mapple.Document"));
    EXPECT_EQ(com_standin::Programs(description.progId).size(), 1u);  // attached, nothing started
    EXPECT_EQ(m.m_hMainWnd, running->MainWindow());
    EXPECT_EQ(clock->Readings(), 0);
    EXPECT_FALSE(m.m_bViewSaved);  // the view is taken only from a program the plug-in started
    EXPECT_FALSE(Looked("GetZoom"));
    DestroyWindow(later);
}

// Installed under a long Japanese folder name, 147 characters in 267 bytes (more than MAX_PATH), the program is
// still told by its window, from its server's command line in either form, quoted or short.
TEST_F(CraneClient, AProgramUnderALongJapaneseFolderIsToldByItsWindow) {
    std::string folder;
    for (int i = 0; i < 120; ++i) folder += "地";
    description.imagePath = "C:\\Program Files\\" + folder + "\\CRANE.EXE";
    ASSERT_EQ(description.imagePath.size(), 267u);
    for (const std::string& server : {std::string(), "C:\\PROGRA~1\\" + folder + "\\CRANE.EXE /Automation"}) {
        SCOPED_TRACE(server.empty() ? "quoted" : "short");
        com_standin::ResetPrograms();
        description.localServer32 = server;
        com_standin::Install(description);
        Program* running = com_standin::Start(description);
        HWND notes = com_standin::OpenOtherProgramWindow("crane notes.txt - editor");
        Crane::CMapple m;
        ASSERT_TRUE(m.Connect("Mapple.Document"));
        EXPECT_EQ(m.m_strServerImage.GetString(), description.imagePath);
        EXPECT_EQ(m.m_hMainWnd, running->MainWindow());
        DestroyWindow(notes);
    }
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

namespace {

// The LocalServer32 command lines installations register for the same program, C:\Program Files\Crane\CRANE.EXE.
// decided: the program's executable can be told from it, so a window's owner can be decided.
struct ServerForm {
    const char* command;  // nullptr: no LocalServer32 key at all
    bool decided;
};
const ServerForm kServerForms[] = {
    {"\"C:\\Program Files\\Crane\\CRANE.EXE\" /automation", true},
    {"\"C:\\Program Files\\Crane\\CRANE.EXE\"", true},
    {"C:\\Program Files\\Crane\\CRANE.EXE /Automation", true},
    {"C:\\Program Files\\Crane\\CRANE.EXE -Automation", true},
    {"C:\\Program Files\\Crane\\CRANE.EXE", true},
    {" C:\\Program Files\\Crane\\CRANE.EXE\t/Automation", true},
    {"C:\\Program Files\\Crane\\CRANE /Automation", true},  // ".exe" added to a name without one
    {"C:\\PROGRA~1\\CRANE\\CRANE.EXE", true},
    {"\"C:\\PROGRA~1\\Crane\\crane.exe\" -Embedding", true},
    {"%ProgramFiles%\\Crane\\CRANE.EXE /Automation", true},
    {"c:\\program files\\crane\\crane.exe /automation", true},
    {"\"C:\\Program Files\\Crane\\CRANE\" /automation", true},  // quoted, ".exe" added
    {"C:/Program Files/Crane/CRANE.EXE /Automation", true},
    {"CraneServer /Automation", false},  // names no file and no executable
    {"CRANE.EXE /Automation", false},    // no full path
    {"\"C:\\Program Files\\Crane\\MAPPLE.EXE\" /automation", false},  // a file that is not there
    {"C:\\Program Files\\Old Crane\\CRANE.EXE /Automation", false},
    {nullptr, false},
};

struct CraneServerForms : CraneClient {
    void InstallForm(const ServerForm& form) {
        description.localServer32 = form.command ? form.command : "";
        com_standin::Install(description);
        if (!form.command) {
            ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, ("Software\\Classes\\CLSID\\" + com::GuidText(description.clsid) +
                                                          "\\LocalServer32").c_str()),
                      ERROR_SUCCESS);
        }
    }
};

}  // namespace

// Starting the program: another program's window titled "Crane" that was there before is never taken, and one
// that appears while the plug-in waits is passed over whenever the program's executable can be told; only where
// it cannot does the first new "Crane" window count as the program's.
TEST_F(CraneServerForms, CreatingTakesTheProgramsNewWindowWhateverFormItsServerIsRegisteredIn) {
    ::unsetenv("ProgramFiles");
    for (const ServerForm& form : kServerForms) {
        SCOPED_TRACE(form.command ? form.command : "no LocalServer32");
        Restart();
        HWND older = com_standin::OpenOtherProgramWindow("Crane notes - editor");
        HWND copy = nullptr;
        description.windowAtStart = false;
        clock->AtReading(5, [&copy] { copy = com_standin::OpenOtherProgramWindow("Crane - copy"); });
        clock->AtReading(25, [this] { Last()->OpenWindow(); });
        InstallForm(form);
        Crane::CMapple m;
        ASSERT_TRUE(m.Connect("Mapple.Document"));
        ASSERT_NE(Last(), nullptr);
        EXPECT_EQ(m.m_strServerImage.CompareNoCase("C:\\Program Files\\Crane\\CRANE.EXE") == 0, form.decided)
            << m.m_strServerImage;
        if (form.decided) {
            EXPECT_EQ(m.m_hMainWnd, Last()->MainWindow());
            EXPECT_EQ(clock->Readings(), 25);
        } else {
            EXPECT_EQ(m.m_hMainWnd, copy);
            EXPECT_EQ(clock->Readings(), 5);
        }
        EXPECT_NE(m.m_hMainWnd, older);
        m.ReleaseDispatch();
        DestroyWindow(older);
        DestroyWindow(copy);
    }
}

// Attaching: the running program's own window below another program's "Crane" window, whatever the form; where
// the executable cannot be told, no window at all, at once.
TEST_F(CraneServerForms, AttachingTakesTheProgramsOwnWindowWhateverFormItsServerIsRegisteredIn) {
    ::unsetenv("ProgramFiles");
    for (const ServerForm& form : kServerForms) {
        SCOPED_TRACE(form.command ? form.command : "no LocalServer32");
        Restart();
        InstallForm(form);
        Program* running = com_standin::Start(description);
        HWND notes = com_standin::OpenOtherProgramWindow("crane notes.txt - editor");
        ASSERT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), notes);
        Crane::CMapple m;
        ASSERT_TRUE(m.Connect("Mapple.Document"));
        EXPECT_EQ(com_standin::Programs(description.progId).size(), 1u);
        EXPECT_EQ(m.m_hMainWnd, form.decided ? running->MainWindow() : nullptr);
        EXPECT_EQ(clock->Readings(), 0);
        EXPECT_EQ(ui::OpenProcessHandleCount(), 0u);
        m.ReleaseDispatch();
        DestroyWindow(notes);
    }
}

// A window of a program whose executable is named in its short form or in other letter case is the program's own;
// one of another executable in the same folder is not, even when it is new.
TEST_F(CraneServerForms, OwnersCompareByTheirLongPathsWithoutRegardToCase) {
    description.localServer32 = "c:\\program files\\crane\\crane.exe /Automation";
    com_standin::Install(description);
    description.imagePath = "C:\\PROGRA~1\\CRANE\\CRANE.EXE";
    Program* running = com_standin::Start(description);
    Crane::CMapple m;
    ASSERT_TRUE(m.Connect("Mapple.Document"));
    EXPECT_EQ(m.m_hMainWnd, running->MainWindow());
    m.ReleaseDispatch();

    Restart();
    description = com_standin::CraneProgram();
    description.windowAtStart = false;
    HWND helper = nullptr;
    clock->AtReading(3, [&helper] {
        helper = com_standin::OpenOtherProgramWindow("Crane Helper", "C:\\Program Files\\Crane\\CRHELP.EXE");
    });
    clock->AtReading(9, [this] { Last()->OpenWindow(); });
    com_standin::Install(description);
    Crane::CMapple n;
    ASSERT_TRUE(n.Connect("Mapple.Document"));
    EXPECT_EQ(n.m_hMainWnd, Last()->MainWindow());
    EXPECT_EQ(clock->Readings(), 9);
    n.ReleaseDispatch();
    DestroyWindow(helper);
}

// Attaching to a program whose window is closed waits for its new one; a "Crane" window that appears meanwhile and
// whose program cannot be told is not taken.
TEST_F(CraneServerForms, AttachingNeverTakesAWindowWhoseOwnerCannotBeTold) {
    com_standin::Install(description);
    Program* running = com_standin::Start(description);
    running->CloseWindow();
    HWND unknown = nullptr;
    clock->AtReading(5, [&unknown] { unknown = com_standin::OpenOtherProgramWindow("Crane", ""); });
    clock->AtReading(9, [running] { running->OpenWindow(); });
    Crane::CMapple m;
    ASSERT_TRUE(m.Connect("Mapple.Document"));
    EXPECT_EQ(m.m_hMainWnd, running->MainWindow());
    EXPECT_EQ(clock->Readings(), 9);
    m.ReleaseDispatch();
    DestroyWindow(unknown);
}

// The program's executable is registered, but its windows' program cannot be read: after starting it, its new
// window is taken by its title all the same; after attaching, none is.
TEST_F(CraneServerForms, AWindowWhoseProgramCannotBeReadIsTakenOnlyAfterStartingTheProgram) {
    description.imagePath.clear();
    description.windowAtStart = false;
    clock->AtReading(6, [this] { Last()->OpenWindow(); });
    com_standin::Install(description);
    platform::AddSystemFile("C:\\Program Files\\Crane\\CRANE.EXE");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                              ("Software\\Classes\\CLSID\\" + com::GuidText(description.clsid) + "\\LocalServer32").c_str(),
                              0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char command[] = "C:\\PROGRA~1\\CRANE\\CRANE.EXE -Automation";
    RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(command), sizeof command);
    RegCloseKey(key);
    Crane::CMapple m;
    ASSERT_TRUE(m.Connect("Mapple.Document"));
    EXPECT_STREQ(m.m_strServerImage, "C:\\Program Files\\Crane\\CRANE.EXE");
    EXPECT_EQ(m.m_hMainWnd, Last()->MainWindow());
    EXPECT_EQ(clock->Readings(), 6);
    m.ReleaseDispatch();

    Crane::CMapple n;  // the same program, running now
    ASSERT_TRUE(n.Connect("Mapple.Document"));
    EXPECT_EQ(n.m_hMainWnd, nullptr);
    n.ReleaseDispatch();
}

namespace {

// Two copies of the program run from one executable, opened at the same place; the second started is the running
// object.
struct CraneCopies : CraneClient {
    Program* a = nullptr;
    Program* b = nullptr;
    std::vector<DWORD> others;
    void TearDown() override {
        for (DWORD p : others) ui::EndProcess(p);
        CraneClient::TearDown();
    }
    void StartBoth() {
        // More programs run than a first small list of processes holds.
        while (others.size() < 100) others.push_back(ui::StartProcess("C:\\Windows\\system32\\svchost.exe"));
        com_standin::Install(description);
        a = com_standin::Start(description);
        b = com_standin::Start(description);
    }
    static bool LookedAt(Program* p, const char* name) {
        for (const auto& l : p->Lookups())
            if (l.name == name) return true;
        return false;
    }
};

}  // namespace

// Whatever the attached copy's window does, the other copy's window is the program's too and may lie where the
// attached one's would: while two copies run, none is taken, and at once, since no window that comes could be
// told either. The object is attached all the same.
TEST_F(CraneCopies, AttachingWhileTwoCopiesRunTakesNoWindow) {
    struct Case {
        const char* what;
        void (*act)(Program* a, Program* b);
    } cases[] = {
        {"its window closed", [](Program*, Program* b) { b->CloseWindow(); }},
        // The system keeps a minimised window far off the screen.
        {"its window minimised", [](Program*, Program* b) { ::MoveWindow(b->MainWindow(), -32000, -32000, 160, 28, TRUE); }},
        {"both open, its own on top", [](Program*, Program*) {}},
        {"both open, the other's on top",
         [](Program* a, Program*) {
             a->CloseWindow();
             a->OpenWindow();  // the newest window lies on top
         }},
        {"its window moved elsewhere", [](Program*, Program* b) { ::MoveWindow(b->MainWindow(), 120, 90, 800, 600, TRUE); }},
        {"the other's window closed", [](Program* a, Program*) { a->CloseWindow(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        com_standin::ResetPrograms();
        StartBoth();
        c.act(a, b);
        const long readings = clock->Readings();
        Crane::CMapple m;
        ASSERT_TRUE(m.Connect("Mapple.Document"));
        EXPECT_EQ(m.m_hMainWnd, nullptr);
        EXPECT_EQ(clock->Readings(), readings);
        EXPECT_TRUE(m.IsAlive());
        EXPECT_TRUE(LookedAt(b, "Visible"));
        EXPECT_FALSE(LookedAt(a, "Visible"));
        EXPECT_EQ(ui::OpenProcessHandleCount(), 0u);
        m.ReleaseDispatch();
    }
}

// The only copy has closed its window, and while the plug-in waits for a new one a second copy starts and opens
// its window at the same place: that window could be either copy's, so the search ends without one.
TEST_F(CraneCopies, ASecondCopyStartedWhileWaitingEndsTheSearchWithoutAWindow) {
    com_standin::Install(description);
    b = com_standin::Start(description);
    b->CloseWindow();
    clock->AtReading(4, [this] {
        com_standin::ProgramDescription unregistered = description;
        unregistered.registersRunning = false;
        a = com_standin::Start(unregistered);
    });
    Crane::CMapple m;
    ASSERT_TRUE(m.Connect("Mapple.Document"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(m.m_hMainWnd, nullptr);
    EXPECT_EQ(clock->Readings(), 4);
    m.ReleaseDispatch();
}

// A copy that has ended counts no more, though its window stays until the system notices: the one copy left is
// the attached one, and its window is taken at once, wherever it lies.
TEST_F(CraneCopies, TheOnlyCopyStillRunningHasItsWindowTaken) {
    StartBoth();
    a->Die(false);
    b->CloseWindow();
    b->OpenWindow();  // on top of the ended copy's window, at the same place
    Crane::CMapple m;
    ASSERT_TRUE(m.Connect("Mapple.Document"));
    EXPECT_EQ(m.m_hMainWnd, b->MainWindow());
    EXPECT_EQ(clock->Readings(), 0);
    m.ReleaseDispatch();
}
