// The class library's dispatch driver, the shared name lookup, the stand-in automation server, the desktop's
// window walk and the stepping processor clock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "com_standin/automation.h"
#include "desktop_map/desktop_map.h"
#include "leak_check.h"
#include "platform/afxdisp.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/win_time.h"
#include "ui/win_ui.h"

using com_standin::AutoValue;
using com_standin::Member;
using com_standin::Program;
using com_standin::ProgramDescription;

namespace {

// A server with one member of each shape the driver passes.
ProgramDescription EchoProgram() {
    ProgramDescription s;
    s.progId = "Echo.Server";
    s.clsid = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
    s.windowTitle = "Echo";
    Member all{"All", Member::Method, VT_BSTR, {VT_I2, VT_I4, VT_R8, VT_BOOL, VT_BSTR}, false, false, {}, {}, {}};
    all.run = [](Program&, const std::vector<AutoValue>& a) {
        std::string joined;
        for (const AutoValue& v : a) joined += v.Describe() + ";";
        return AutoValue::Bstr(joined);
    };
    Member twice{"Twice", Member::Method, VT_I4, {VT_I4}, false, false, {}, {}, {}};
    twice.run = [](Program&, const std::vector<AutoValue>& a) { return AutoValue::I4(a[0].i * 2); };
    s.members = {
        all,
        twice,
        Member{"Level", Member::Property, VT_I4, {}, true, true, {}, {}, {}},
        Member{"Ratio", Member::Property, VT_R8, {}, true, false, {}, {}, {}},
        Member{"Small", Member::Property, VT_I2, {}, true, false, {}, {}, {}},
        Member{"Flag", Member::Property, VT_BOOL, {}, true, false, {}, {}, {}},
    };
    s.properties = {{"Level", AutoValue::I4(7)},
                    {"Ratio", AutoValue::R8(2.5)},
                    {"Small", AutoValue::I2(-3)},
                    {"Flag", AutoValue::Bool(true)}};
    return s;
}

struct Driver : DesktopFixture {
    void SetUp() override {
        DesktopFixture::SetUp();
        com_standin::Install(EchoProgram());
    }
    Program* Only() {
        auto all = com_standin::Programs("Echo.Server");
        return all.size() == 1 ? all[0] : nullptr;
    }
};

}  // namespace

TEST_F(Driver, CreatesByProgIdAttachesDetachesAndReleases) {
    {
        COleDispatchDriver d;
        EXPECT_FALSE(d.CreateDispatch("No.Such.Server"));
        EXPECT_EQ(d.m_lpDispatch, nullptr);
        com::SetCreateFailure(EchoProgram().clsid, E_ACCESSDENIED);
        EXPECT_FALSE(d.CreateDispatch("echo.server"));  // ProgIDs compare without case
        com::SetCreateFailure(EchoProgram().clsid, S_OK);
        ASSERT_TRUE(d.CreateDispatch("echo.server"));
        ASSERT_NE(d.m_lpDispatch, nullptr);
        ASSERT_NE(Only(), nullptr);
        EXPECT_EQ(com::LastCreateContext(EchoProgram().clsid), static_cast<DWORD>(CLSCTX_ALL));

        // A second creation releases the first object before holding the new one: the first program keeps only
        // its own reference.
        ASSERT_TRUE(d.CreateDispatch(EchoProgram().clsid));
        EXPECT_EQ(com_standin::Programs("Echo.Server").size(), 2u);
        EXPECT_EQ(com_standin::LiveServerObjects(), 3);

        IDispatch* detached = d.DetachDispatch();
        EXPECT_EQ(d.m_lpDispatch, nullptr);
        d.ReleaseDispatch();  // empty: nothing to release
        // Attached without auto-release, the driver lets go without releasing; with it, it releases.
        detached->AddRef();
        d.AttachDispatch(detached, FALSE);
        d.ReleaseDispatch();
        EXPECT_EQ(d.m_lpDispatch, nullptr);
        d.AttachDispatch(detached, TRUE);
        detached->Release();  // the driver's reference is the last one besides the running table
    }
    ExpectNothingLeft();
}

TEST_F(Driver, InvokeHelperPassesTypedParametersInOrderAndConvertsResults) {
    COleDispatchDriver d;
    ASSERT_TRUE(d.CreateDispatch("Echo.Server"));
    static BYTE all[] = VTS_I2 VTS_I4 VTS_R8 VTS_BOOL VTS_BSTR;
    CString text;
    ASSERT_EQ(d.InvokeHelper(1, DISPATCH_METHOD, VT_BSTR, &text, all, static_cast<short>(-2), static_cast<LONG>(70000),
                             1.25, TRUE, "東京"),
              S_OK);
    EXPECT_STREQ(text, "I2 -2;I4 70000;R8 1.25;BOOL true;BSTR \"東京\";");

    static BYTE one[] = VTS_I4;
    LONG twice = 0;
    EXPECT_EQ(d.InvokeHelper(2, DISPATCH_METHOD, VT_I4, &twice, one, static_cast<LONG>(21)), S_OK);
    EXPECT_EQ(twice, 42);
    // Results of another numeric type than asked are converted.
    double asReal = 0;
    EXPECT_EQ(d.InvokeHelper(2, DISPATCH_METHOD, VT_R8, &asReal, one, static_cast<LONG>(3)), S_OK);
    EXPECT_EQ(asReal, 6.0);
    BOOL flag = FALSE;
    EXPECT_EQ(d.GetProperty(6, VT_BOOL, &flag), S_OK);
    EXPECT_EQ(flag, TRUE);
    short small = 0;
    EXPECT_EQ(d.GetProperty(5, VT_I2, &small), S_OK);
    EXPECT_EQ(small, -3);
    double ratio = 0;
    EXPECT_EQ(d.GetProperty(4, VT_R8, &ratio), S_OK);
    EXPECT_EQ(ratio, 2.5);
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(d.GetProperty(3, VT_VARIANT, &v), S_OK);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 7);
    VariantClear(&v);
    CString notText;
    EXPECT_EQ(d.GetProperty(3, VT_BSTR, &notText), DISP_E_TYPEMISMATCH);

    // A put goes as the named argument DISPID_PROPERTYPUT and lands in the property.
    EXPECT_EQ(d.SetProperty(3, VT_I4, static_cast<LONG>(9)), S_OK);
    EXPECT_EQ(Only()->Get("Level"), AutoValue::I4(9));
    EXPECT_EQ(Only()->CallTexts().back(), "put Level = I4 9");
}

// Numbers convert as automation converts them: true is -1, and a value a short cannot hold is no short.
TEST_F(Driver, ResultConversionsFollowAutomation) {
    COleDispatchDriver d;
    ASSERT_TRUE(d.CreateDispatch("Echo.Server"));
    LONG asLong = 0;
    EXPECT_EQ(d.GetProperty(6, VT_I4, &asLong), S_OK);
    EXPECT_EQ(asLong, -1);
    double asReal = 0;
    EXPECT_EQ(d.GetProperty(6, VT_R8, &asReal), S_OK);
    EXPECT_EQ(asReal, -1.0);
    const struct {
        LONG level;
        HRESULT hr;
    } cases[] = {{32767, S_OK}, {32768, DISP_E_TYPEMISMATCH}, {-32768, S_OK}, {-32769, DISP_E_TYPEMISMATCH}};
    for (const auto& c : cases) {
        ASSERT_EQ(d.SetProperty(3, VT_I4, c.level), S_OK);
        short small = 1;
        EXPECT_EQ(d.GetProperty(3, VT_I2, &small), c.hr) << c.level;
        if (c.hr == S_OK) {
            EXPECT_EQ(small, c.level);
        }
    }
}

// An object that answers every call and keeps the flags it was called with.
struct FlagRecorder : IDispatch {
    std::vector<WORD> flags;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD wFlags, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        flags.push_back(wFlags);
        return S_OK;
    }
};

// An object is set by reference, any other value by value.
TEST(DispatchDriver, AnObjectIsPutByReference) {
    FlagRecorder server, value;
    COleDispatchDriver d;
    d.AttachDispatch(&server, FALSE);
    EXPECT_EQ(d.SetProperty(1, VT_DISPATCH, static_cast<IDispatch*>(&value)), S_OK);
    EXPECT_EQ(d.SetProperty(1, VT_I4, static_cast<LONG>(5)), S_OK);
    EXPECT_EQ(server.flags, (std::vector<WORD>{DISPATCH_PROPERTYPUTREF, DISPATCH_PROPERTYPUT}));
    d.ReleaseDispatch();
}

TEST_F(Driver, FailuresComeBackAsResults) {
    COleDispatchDriver empty;
    LONG out = 5;
    EXPECT_EQ(empty.GetProperty(3, VT_I4, &out), E_POINTER);
    EXPECT_EQ(out, 5);

    COleDispatchDriver d;
    ASSERT_TRUE(d.CreateDispatch("Echo.Server"));
    static BYTE one[] = VTS_I4;
    static BYTE text[] = VTS_BSTR;
    static BYTE odd[] = "\x07";  // VT_DATE: not a type the driver passes
    LONG result = 0;
    EXPECT_EQ(d.InvokeHelper(99, DISPATCH_METHOD, VT_I4, &result, one, static_cast<LONG>(1)), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(d.InvokeHelper(2, DISPATCH_METHOD, VT_I4, &result, text, "1"), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(d.InvokeHelper(2, DISPATCH_METHOD, VT_I4, &result, nullptr), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(d.InvokeHelper(2, DISPATCH_METHOD, VT_I4, &result, odd, 0.0), DISP_E_BADVARTYPE);
    EXPECT_EQ(d.SetProperty(4, VT_R8, 1.0), DISP_E_MEMBERNOTFOUND);  // read-only
    EXPECT_EQ(result, 0);
    // A BSTR argument made for a failed call is freed with it.
    EXPECT_EQ(com::LiveBstrCount(), bstrsAtStart);

    Only()->Die();
    EXPECT_EQ(d.GetProperty(3, VT_I4, &result), RPC_E_DISCONNECTED);
}

// The server refuses a call of the wrong shape as an automation server does, so a client that sends one fails
// here too: a put without its named argument, a get with arguments, a method with named arguments, two names
// at once, and an argument of the wrong type (reported by its place in rgvarg).
TEST_F(Driver, TheServerRefusesCallsOfTheWrongShape) {
    COleDispatchDriver d;
    ASSERT_TRUE(d.CreateDispatch("Echo.Server"));
    IDispatch* p = d.m_lpDispatch;
    VARIANT args[5];
    for (VARIANT& v : args) VariantInit(&v);
    args[0].vt = VT_I4;
    args[0].lVal = 5;
    VARIANT result;
    VariantInit(&result);
    DISPPARAMS unnamed{args, nullptr, 1, 0};
    EXPECT_EQ(p->Invoke(3, IID_NULL, 0, DISPATCH_PROPERTYPUT, &unnamed, nullptr, nullptr, nullptr),
              DISP_E_PARAMNOTFOUND);
    DISPID notPut = 0;
    DISPPARAMS wrongName{args, &notPut, 1, 1};
    EXPECT_EQ(p->Invoke(3, IID_NULL, 0, DISPATCH_PROPERTYPUT, &wrongName, nullptr, nullptr, nullptr),
              DISP_E_PARAMNOTFOUND);
    EXPECT_EQ(Only()->Get("Level"), AutoValue::I4(7));
    EXPECT_EQ(p->Invoke(3, IID_NULL, 0, DISPATCH_PROPERTYGET, &unnamed, &result, nullptr, nullptr),
              DISP_E_BADPARAMCOUNT);
    DISPID someName = 0;
    DISPPARAMS named{args, &someName, 1, 1};
    EXPECT_EQ(p->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &named, &result, nullptr, nullptr), DISP_E_BADPARAMCOUNT);

    OLECHAR twice[] = u"Twice", extra[] = u"x";
    LPOLESTR names[] = {twice, extra};
    DISPID ids[2] = {0, 0};
    EXPECT_EQ(p->GetIDsOfNames(IID_NULL, names, 2, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 2);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);

    // All(I2, I4, R8, BOOL, BSTR) with an I4 in the BOOL's place: rgvarg holds the parameters last first.
    const VARTYPE given[] = {VT_BSTR, VT_I4, VT_R8, VT_I4, VT_I2};
    for (int k = 0; k < 5; ++k) args[k].vt = given[k];
    args[0].bstrVal = nullptr;
    DISPPARAMS all{args, nullptr, 5, 0};
    UINT argErr = 99;
    EXPECT_EQ(p->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &all, &result, nullptr, &argErr), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 1u);
    DISPID put = DISPID_PROPERTYPUT;
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = nullptr;
    DISPPARAMS wrongType{&text, &put, 1, 1};
    argErr = 99;
    EXPECT_EQ(p->Invoke(3, IID_NULL, 0, DISPATCH_PROPERTYPUT, &wrongType, nullptr, nullptr, &argErr),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 0u);
    EXPECT_EQ(result.vt, VT_EMPTY);
}

// The stand-in Dunlin takes only "D/M/T" texts whole: a text with more after the three numbers is no position.
TEST_F(Driver, DunlinMoveToTakesOnlyWholePositionTexts) {
    com_standin::Install(com_standin::DunlinProgram("DunlinSV2.Map"));
    COleDispatchDriver d;
    ASSERT_TRUE(d.CreateDispatch("DunlinSV2.Map"));
    static BYTE two[] = VTS_BSTR VTS_BSTR;
    BOOL moved = FALSE;
    ASSERT_EQ(d.InvokeHelper(2, DISPATCH_METHOD, VT_BOOL, &moved, two, "35/30/500", "139/15/250"), S_OK);
    EXPECT_TRUE(moved);
    Program* dunlin = com_standin::Programs("DunlinSV2.Map").at(0);
    EXPECT_EQ(dunlin->Get("LatitudeOfMap"), AutoValue::I4(127800500));
    EXPECT_EQ(dunlin->Get("LongitudeOfMap"), AutoValue::I4(501300250));
    for (const char* bad : {"35/30/0x", "35/30", "35.5/0/0", ""}) {
        SCOPED_TRACE(bad);
        moved = TRUE;
        ASSERT_EQ(d.InvokeHelper(2, DISPATCH_METHOD, VT_BOOL, &moved, two, bad, "139/15/0"), S_OK);
        EXPECT_FALSE(moved);
        EXPECT_EQ(dunlin->Get("LatitudeOfMap"), AutoValue::I4(127800500));
    }
}

TEST_F(Driver, NameLookupIsCaseInsensitiveWithTheSystemLocaleAndHoldsNoReference) {
    COleDispatchDriver d;
    EXPECT_EQ(desktop_map::GetDispIdByName(d, "Level"), -1);  // no object
    ASSERT_TRUE(d.CreateDispatch("Echo.Server"));
    long held = com_standin::LiveServerObjects();
    EXPECT_EQ(desktop_map::GetDispIdByName(d, "level"), 3);
    EXPECT_EQ(desktop_map::GetDispIdByName(d, "TWICE"), 2);
    EXPECT_EQ(desktop_map::GetDispIdByName(d, "Nothing"), -1);
    EXPECT_EQ(com_standin::LiveServerObjects(), held);
    const auto& lookups = Only()->Lookups();
    ASSERT_EQ(lookups.size(), 3u);
    EXPECT_EQ(lookups[0].lcid, 0x800u);
    EXPECT_FALSE(lookups[2].found);
    Only()->Die();
    EXPECT_EQ(desktop_map::GetDispIdByName(d, "Level"), -1);  // a program that has gone knows no name

    CLSID clsid{};
    EXPECT_EQ(desktop_map::ClsidFromProgId("Echo.Server", &clsid), S_OK);
    EXPECT_EQ(clsid, EchoProgram().clsid);
    EXPECT_TRUE(FAILED(desktop_map::ClsidFromProgId("Other.Server", &clsid)));
}

TEST_F(Driver, ProgramsStartRunDieAndAreFoundAsRunningObjects) {
    Program* user = com_standin::Start(EchoProgram());
    EXPECT_TRUE(user->StartedByUser());
    EXPECT_TRUE(IsWindowVisible(user->MainWindow()));
    IUnknown* running = nullptr;
    ASSERT_EQ(GetActiveObject(EchoProgram().clsid, nullptr, &running), S_OK);
    running->Release();
    HWND window = user->MainWindow();
    user->Die(false);  // a crash that leaves its window behind
    EXPECT_FALSE(user->Alive());
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(GetActiveObject(EchoProgram().clsid, nullptr, &running), MK_E_UNAVAILABLE);
    user->CloseWindow();
    EXPECT_FALSE(IsWindow(window));
    user->OpenWindow();  // a program that has ended opens no window any more
    EXPECT_FALSE(IsWindow(user->MainWindow()));
}

TEST(DesktopWindows, TopLevelWindowsComeNewestFirstAndChildrenInCreationOrder) {
    HWND older = CreateWindowExA(0, "A", "older", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    HWND newer = CreateWindowExA(0, "A", "newer", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    HWND first = CreateWindowExA(0, "B", "1", WS_CHILD, 0, 0, 1, 1, older, nullptr, nullptr, nullptr);
    HWND second = CreateWindowExA(0, "B", "2", WS_CHILD, 0, 0, 1, 1, older, nullptr, nullptr, nullptr);
    std::vector<HWND> top;
    for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) top.push_back(h);
    EXPECT_EQ(top, (std::vector<HWND>{newer, older}));  // children are no top-level windows
    EXPECT_EQ(GetWindow(older, GW_CHILD), first);
    EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), second);
    EXPECT_EQ(GetWindow(second, GW_HWNDNEXT), nullptr);
    EXPECT_FALSE(IsWindow(GetDesktopWindow()));
    DestroyWindow(older);
    DestroyWindow(newer);
    EXPECT_EQ(GetWindow(newer, GW_HWNDNEXT), nullptr);
}

TEST(SteppingClock, AdvancesPerReadingRunsDueActionsAndRestoresTheRealClock) {
    int opened = 0;
    {
        com_standin::SteppingClock clock(250);
        clock.Install();
        clock.AtReading(3, [&] { ++opened; });
        EXPECT_EQ(platform::ProcessorClock(), 250);
        EXPECT_EQ(platform::ProcessorClock(), 500);
        EXPECT_EQ(opened, 0);
        EXPECT_EQ(platform::ProcessorClock(), 750);
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(clock.Readings(), 3);
    }
    long real = platform::ProcessorClock();
    EXPECT_GE(real, 0);
    EXPECT_LT(real, 600000);  // processor milliseconds of this test, not the stepping clock's
}

// The executable a server's command line starts, read as Windows reads it, in its long form.
TEST_F(Driver, TheServersExecutableIsReadFromEachFormOfItsCommandLine) {
    platform::ClearSystemFiles();
    ASSERT_TRUE(platform::AddSystemFile("C:\\Program Files\\Crane\\CRANE.EXE"));
    ASSERT_TRUE(platform::AddSystemFile("D:\\Tools\\map server.exe"));
    ::unsetenv("ProgramFiles");
    ::setenv("PINLORE_TOOLS", "D:\\Tools", 1);
    const char* crane = "C:\\Program Files\\Crane\\CRANE.EXE";
    struct Case {
        const char* command;
        const char* image;  // "": none can be told
    } cases[] = {
        {"\"C:\\Program Files\\Crane\\CRANE.EXE\" /automation", crane},
        {"\"C:\\PROGRA~1\\CRANE\\CRANE.EXE\"", crane},
        {"\"C:\\PROGRA~1\\CRANE\\CRANE.EXE", crane},  // no closing quote: up to the end
        {"\"C:\\Program Files\\Crane\\CRANE\" /automation", crane},  // ".exe" added to a quoted name too
        {"\"C:/Program Files/Crane/CRANE.EXE\" /automation", crane},     // '/' taken as '\'
        {"C:/Program Files/Crane/CRANE.EXE /Automation", crane},
        {"C:/PROGRA~1/Crane/CRANE", crane},
        {"\"C:\\Unknown\\x.exe\" /a", ""},  // names no file that is there
        {"\"C:\\Program Files\\Crane\\MAPPLE.EXE\" /a", ""},
        {"\"C:\\Program Files\\Crane\" /a", ""},  // a folder
        {"\"C:\\Program Files\\Crane\\CRANE.EXE\\\" /a", ""},
        {"CRANE.EXE /Automation", ""},  // no full path
        {"\"CRANE.EXE\" /Automation", ""},
        {"Crane\\CRANE.EXE", ""},
        {"C:\\Program Files\\Crane\\CRANE.EXE /Automation", crane},
        {"C:\\Program Files\\Crane\\CRANE.EXE -Automation", crane},
        {"C:\\Program Files\\Crane\\CRANE.EXE", crane},
        {"C:\\Program Files\\Crane\\CRANE /Automation", crane},
        {"C:\\PROGRA~1\\CRANE\\CRANE.EXE -Embedding", crane},
        {"%ProgramFiles%\\Crane\\CRANE.EXE /Automation", crane},
        {"\t %PROGRAMFILES%\\Crane\\CRANE.EXE", crane},
        {"%PINLORE_TOOLS%\\map server /x", "D:\\Tools\\map server.exe"},  // a blank inside the name
        {"C:\\Unknown Folder\\Server.Exe /Automation", ""},
        {"C:\\Unknown\\server.exe.bak /x", ""},
        {"CraneServer /Automation", ""},
        {"\"\" /x", ""},
        {"   ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_STREQ(desktop_map::ImageFromCommandLine(c.command), c.image);
    }
    // The shortest run that names a file wins, as Windows starts it: a C:\Program.exe takes the unquoted line.
    ASSERT_TRUE(platform::AddSystemFile("C:\\Program.exe"));
    EXPECT_STREQ(desktop_map::ImageFromCommandLine("C:\\Program Files\\Crane\\CRANE.EXE /Automation"), "C:\\Program.exe");
    EXPECT_STREQ(desktop_map::ImageFromCommandLine("\"C:\\Program Files\\Crane\\CRANE.EXE\" /Automation"), crane);
    // A name that is no full path counts as no file, even where this machine's folder holds one of that name.
    char here[4096];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    char folder[] = "/tmp/pinlore_image_XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string local = std::string(folder) + "/CRANE.EXE";
    std::FILE* f = std::fopen(local.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    ASSERT_EQ(::chdir(folder), 0);
    EXPECT_STREQ(desktop_map::ImageFromCommandLine("CRANE.EXE /Automation"), "");
    EXPECT_STREQ(desktop_map::ImageFromCommandLine("\"CRANE\" /Automation"), "");
    ASSERT_EQ(::chdir(here), 0);
    std::remove(local.c_str());
    ::rmdir(folder);
    ::unsetenv("PINLORE_TOOLS");
    platform::ClearSystemFiles();
}

// The class's LocalServer32 default value, a plain or an expandable text; any other kind names nothing.
TEST_F(Driver, TheServersExecutableComesFromTheClassesLocalServerKey) {
    const CLSID clsid = EchoProgram().clsid;
    EXPECT_STREQ(desktop_map::ServerImage(clsid), "");  // the echo server names no executable
    platform::AddSystemFile("C:\\Program Files\\Echo\\ECHO.EXE");
    ::unsetenv("ProgramFiles");
    const std::string path = "Software\\Classes\\CLSID\\" + com::GuidText(clsid) + "\\LocalServer32";
    struct Case {
        DWORD type;
        const char* value;
        const char* image;
    } cases[] = {
        {REG_SZ, "C:\\PROGRA~1\\Echo\\ECHO.EXE /Automation", "C:\\Program Files\\Echo\\ECHO.EXE"},
        {REG_EXPAND_SZ, "%ProgramFiles%\\Echo\\ECHO.EXE", "C:\\Program Files\\Echo\\ECHO.EXE"},
        {REG_BINARY, "C:\\Program Files\\Echo\\ECHO.EXE", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, "", 0, c.type, reinterpret_cast<const BYTE*>(c.value),
                       static_cast<DWORD>(std::strlen(c.value) + 1));
        RegCloseKey(key);
        EXPECT_STREQ(desktop_map::ServerImage(clsid), c.image);
    }
    platform::ClearSystemFiles();
}
