// CIe over the stand-in browser: what reaches the COM objects and what comes back.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "com_standin/com_standin.h"
#include "map_plugin/ie.h"
#include "platform/win_time.h"
#include "ui/win_ui.h"

using map_plugin::CIe;
using namespace com_standin;

namespace {

// Builds a CStringArray of the texts in the order given, the form the driver's invoke calls take
// their arguments in.
CStringArray Args(std::initializer_list<const char*> texts) {
    CStringArray a;
    for (const char* t : texts) a.Add(t);
    return a;
}

// SetUp installs the COM objects from com_standin and enters the apartment once. TearDown must
// destroy the driver first, so that its balancing CoUninitialize runs before the depth is checked.
// It then turns allocation failure off, so the reset and later tests run normally, and requires no
// live objects, BSTRs or safe arrays and no bad frees.
class IeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Install();
        CoInitialize(nullptr);  // as the owning plug-in object does
        ie = std::make_unique<CIe>();
    }
    void TearDown() override {
        ie.reset();
        EXPECT_EQ(com::ApartmentDepth(), 0) << "the driver's destruction balances CoInitialize";
        Reset();
        com::FailAllocationsAfter(-1);
        EXPECT_EQ(com::LiveObjectCount(), 0);
        EXPECT_EQ(com::LiveBstrCount(), 0);
        EXPECT_EQ(com::LiveSafeArrayCount(), 0);
        EXPECT_EQ(com::BadFreeCount(), 0);
    }
    // Creates the browser, expects success, and returns com_standin's record of the browser the
    // driver now holds.
    BrowserState* Created() {
        EXPECT_TRUE(ie->CreateBrowser());
        return StateOf(ie->GetBrowser());
    }
    std::unique_ptr<CIe> ie;
};

// A new driver has no browser. After creation the window is visible and the driver's handle is the
// browser's frame.
TEST_F(IeTest, CreateBrowserShowsTheWindowAndKeepsItsFrame) {
    EXPECT_FALSE(ie->IsValid());
    EXPECT_EQ(ie->GetBrowser(), nullptr);
    BrowserState* b = Created();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->Visible());
    // 21 is CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER.
    EXPECT_EQ(com::LastCreateContext(CLSID_InternetExplorer), static_cast<DWORD>(21));
    EXPECT_EQ(ie->GetHwnd(), b->Frame());
    EXPECT_TRUE(ie->IsValid());
    // A second creation replaces the first browser.
    ASSERT_TRUE(ie->CreateBrowser());
    // Two creations but one live browser: the first was released when the second replaced it.
    EXPECT_EQ(Calls().browsersCreated, 2);
    EXPECT_EQ(LiveBrowsers().size(), 1u);
}

// A refused creation leaves the driver invalid and without a handle. Setting S_OK again shows the
// failure left nothing behind that blocks a later creation.
TEST_F(IeTest, CreateBrowserFailsWhenTheApplicationCannotBeCreated) {
    com::SetCreateFailure(CLSID_InternetExplorer, E_ACCESSDENIED);
    EXPECT_FALSE(ie->CreateBrowser());
    EXPECT_FALSE(ie->IsValid());
    EXPECT_EQ(ie->GetHwnd(), nullptr);
    com::SetCreateFailure(CLSID_InternetExplorer, S_OK);
    EXPECT_TRUE(ie->CreateBrowser());
}

// Navigate hands every argument over as a VARIANT. Flags go as VT_I4, target and headers as
// VT_BSTR with null turned into an empty string, and post data as a byte safe array, or VT_EMPTY
// only when the post text is null. A post length of 0 sends the whole text, while 3 sends the
// first three bytes, "a=1". An empty post text still gives an empty array.
TEST_F(IeTest, NavigatePassesItsArgumentsAsTheirVariantTypes) {
    struct Row {
        const char* url;
        DWORD flags;
        const char* target;
        const char* headers;
        const char* post;
        int postLength;
        VARTYPE postType;
        std::string postBytes;
    } rows[] = {
        {"http://map.example/", 0, nullptr, nullptr, nullptr, 0, VT_EMPTY, ""},
        {"http://map.example/a", 2, "_self", "X-A: 1\r\n", "a=1&b=2", 0, VT_ARRAY | VT_UI1, "a=1&b=2"},
        {"http://map.example/b", 0, "", "", "a=1&b=2", 3, VT_ARRAY | VT_UI1, "a=1"},
        {"http://map.example/東京", 0x10, nullptr, nullptr, "", 0, VT_ARRAY | VT_UI1, ""},
    };
    Created();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.url);
        // Cleared for every row, so index 0 is this row's navigation.
        Calls().navigations.clear();
        ie->Navigate(r.url, r.flags, r.target, r.headers, r.post, r.postLength);
        ASSERT_EQ(Calls().navigations.size(), 1u);
        const Navigation& n = Calls().navigations[0];
        EXPECT_EQ(n.url, r.url);
        EXPECT_EQ(n.flagsType, VT_I4);
        EXPECT_EQ(n.flags, static_cast<LONG>(r.flags));
        EXPECT_EQ(n.targetType, VT_BSTR);
        EXPECT_EQ(n.target, r.target ? r.target : "");
        EXPECT_EQ(n.headersType, VT_BSTR);
        EXPECT_EQ(n.headers, r.headers ? r.headers : "");
        EXPECT_EQ(n.postType, r.postType);
        EXPECT_EQ(std::string(n.post.begin(), n.post.end()), r.postBytes);
        EXPECT_EQ(ie->GetLocationUrl(), r.url);
    }
}

// With newWindowOnNavigate, the browser gets a new frame on navigation and destroys the old one.
// The driver must read the handle again rather than keep the stale one.
TEST_F(IeTest, NavigateRereadsTheFrameWindowThatMoved) {
    Config().newWindowOnNavigate = true;
    BrowserState* b = Created();
    HWND before = ie->GetHwnd();
    ie->Navigate("http://map.example/", 0, nullptr, nullptr, nullptr, 0);
    EXPECT_NE(b->Frame(), before);
    EXPECT_FALSE(IsWindow(before));
    EXPECT_EQ(ie->GetHwnd(), b->Frame());
    EXPECT_TRUE(ie->IsValid());
}

// Once the user closes the window, the driver notices, releases the browser, and answers empty for
// the title and null for the script. A later CreateBrowser opens a second browser.
TEST_F(IeTest, AWindowTheUserClosedMakesTheDriverInvalidAndTheNextCreationOpensANewOne) {
    BrowserState* b = Created();
    b->CloseByUser();
    EXPECT_FALSE(ie->IsValid());
    EXPECT_EQ(ie->GetHwnd(), nullptr);
    EXPECT_EQ(ie->GetBrowser(), nullptr);
    EXPECT_TRUE(LiveBrowsers().empty()) << "the closed browser was released";
    EXPECT_EQ(ie->GetLocationName(), "");
    EXPECT_EQ(ie->GetScript(), nullptr);
    ASSERT_TRUE(ie->CreateBrowser());
    EXPECT_EQ(Calls().browsersCreated, 2);
    EXPECT_TRUE(ie->IsValid());
    EXPECT_EQ(ie->GetHwnd(), LastBrowser()->Frame());
}

// Quit without a browser does nothing. Each navigation command reaches the browser once. After
// Quit the old handle is still reported, but the browser is released and the driver is no longer
// valid.
TEST_F(IeTest, QuitKeepsTheHandleButTheDriverIsNoLongerValid) {
    ie->Quit();  // without a browser: nothing
    BrowserState* b = Created();
    HWND hWnd = ie->GetHwnd();
    EXPECT_EQ(b->Commands("Refresh"), 0);
    ie->Refresh();
    ie->Stop();
    ie->GoBack();
    ie->GoForward();
    EXPECT_EQ(b->Commands("Refresh") + b->Commands("Stop") + b->Commands("GoBack") + b->Commands("GoForward"), 4);
    ie->Quit();
    EXPECT_FALSE(ie->IsValid());
    EXPECT_EQ(ie->GetHwnd(), hWnd);
    EXPECT_EQ(ie->GetBrowser(), nullptr);
    EXPECT_TRUE(LiveBrowsers().empty());
    ie->Refresh();  // without a browser: nothing
}

// Without a browser every property answers its empty value: empty texts, not busy,
// READYSTATE_UNINITIALIZED, a null document, and a WaitReady that fails. With a page, the values
// come from com_standin's configuration.
TEST_F(IeTest, BrowserPropertiesAndNoBrowserAnswers) {
    EXPECT_EQ(ie->GetFullName(), "");
    EXPECT_EQ(ie->GetType(), "");
    EXPECT_FALSE(ie->IsBusy());
    EXPECT_EQ(ie->GetReadyState(), READYSTATE_UNINITIALIZED);
    EXPECT_EQ(ie->GetDocument(), nullptr);
    EXPECT_FALSE(ie->WaitReady(0));
    Config().page.title = "地図 (35.681236,139.767125,0)";
    Config().busy = true;
    Created();
    EXPECT_EQ(ie->GetLocationName(), "地図 (35.681236,139.767125,0)");
    EXPECT_EQ(ie->GetFullName(), Config().fullName.c_str());
    EXPECT_EQ(ie->GetType(), "HTML Document");
    EXPECT_TRUE(ie->IsBusy());
    EXPECT_EQ(ie->GetReadyState(), READYSTATE_COMPLETE);
    // The caller owns the document it gets and must release it, or TearDown's live object count
    // fails.
    IDispatch* doc = ie->GetDocument();
    ASSERT_NE(doc, nullptr);
    doc->Release();
}

TEST_F(IeTest, WaitReady) {
    Config().readyState = READYSTATE_INTERACTIVE;
    BrowserState* b = Created();
    // A wait that ran past its timeout would see the page complete at the 120th read (half a minute of reads a
    // quarter of a second apart) and answer TRUE instead of hanging.
    const int before = b->ReadyStateReads();
    b->SetReadyStateAtRead(120, READYSTATE_COMPLETE);
    // Unsigned DWORD subtraction gives the right elapsed time even across a GetTickCount wrap.
    const DWORD start = GetTickCount();
    EXPECT_FALSE(ie->WaitReady(1000));
    const DWORD took = GetTickCount() - start;
    EXPECT_GT(took, 1000u);
    // A read every quarter of a second while the second lasts, and one more when it has run out: at most six, and
    // fewer when a loaded machine makes the sleeps longer.
    EXPECT_GE(b->ReadyStateReads() - before, 2);
    EXPECT_LE(b->ReadyStateReads() - before, 6);
    b->SetReadyState(READYSTATE_COMPLETE);
    // A timeout of 0 waits without limit, but here the page is already complete, so the wait
    // answers TRUE at once.
    EXPECT_TRUE(ie->WaitReady(0));
    // A window closed while waiting never completes: the wait ends instead of running forever.
    b->SetReadyState(READYSTATE_LOADING);
    b->CloseByUser();
    EXPECT_FALSE(ie->WaitReady(0));
}

// eval results come back typed as the page gave them, through both InvokeMethod and
// InvokeMethodEx. A failed or unknown expression answers FALSE with VT_EMPTY.
TEST_F(IeTest, ScriptEvaluationAnswersTheTypedValueOrFails) {
    Config().page.eval = {
        {"scrollMAP.Latitude;", ScriptValue::Int(32884663)},
        {"Map.rpos.x;", ScriptValue::Real(139.767125)},
        {"document.title;", ScriptValue::Str("東京駅")},
        {"broken;", ScriptValue::Fail()},
    };
    Created();
    struct Row {
        const char* expr;
        BOOL ok;
        VARTYPE vt;
    } rows[] = {
        {"scrollMAP.Latitude;", TRUE, VT_I4},
        {"Map.rpos.x;", TRUE, VT_R8},
        {"document.title;", TRUE, VT_BSTR},
        {"broken;", FALSE, VT_EMPTY},
        {"undefinedThing;", FALSE, VT_EMPTY},
    };
    IDispatch* script = ie->GetScript();
    ASSERT_NE(script, nullptr);
    for (const Row& r : rows) {
        for (bool ex : {false, true}) {
            SCOPED_TRACE(std::string(r.expr) + (ex ? " (Ex)" : ""));
            // Left uninitialised on purpose: the driver must set the output on every path, failure
            // included, for the vt checks and VariantClear to be sound.
            VARIANT v;
            BOOL ok = ex ? ie->InvokeMethodEx(script, "eval", Args({r.expr}), &v)
                         : ie->InvokeMethod(script, "eval", Args({r.expr}), &v);
            EXPECT_EQ(ok, r.ok);
            EXPECT_EQ(v.vt, r.vt);
            if (v.vt == VT_I4) {
                EXPECT_EQ(v.lVal, 32884663);
            } else if (v.vt == VT_R8) {
                EXPECT_DOUBLE_EQ(v.dblVal, 139.767125);
            } else if (v.vt == VT_BSTR) {
                EXPECT_EQ(com::Narrow(v.bstrVal), "東京駅");
            }
            // Frees the BSTR result, which TearDown's string count would otherwise report.
            VariantClear(&v);
        }
    }
    script->Release();
}

// The two invoke paths differ in how they call. Plain uses GetIDsOfNames with
// LOCALE_SYSTEM_DEFAULT (0x800) and IID_NULL, then Invoke with LCID 0, an EXCEPINFO and only
// positional BSTR arguments. Ex uses GetDispID with fdexNameCaseSensitive, then InvokeEx with
// LOCALE_USER_DEFAULT (0x400), no EXCEPINFO and no service provider.
TEST_F(IeTest, InvokeMethodAndInvokeMethodExDiffer) {
    Config().page.methods["join"] = [](const std::vector<std::string>& a) {
        std::string s;
        for (const auto& x : a) s += x + "|";
        return ScriptValue::Str(s);
    };
    Created();
    VARIANT v;
    // Without a script object the driver takes the page's own.
    ASSERT_TRUE(ie->InvokeMethod(nullptr, "join", Args({"first", "second", "third"}), &v));
    EXPECT_EQ(com::Narrow(v.bstrVal), "first|second|third|");
    VariantClear(&v);
    ASSERT_TRUE(ie->InvokeMethodEx(nullptr, "join", Args({"first", "second"}), &v));
    EXPECT_EQ(com::Narrow(v.bstrVal), "first|second|");
    VariantClear(&v);

    const Log& log = Calls();
    ASSERT_EQ(log.lookups.size(), 2u);
    EXPECT_FALSE(log.lookups[0].ex);
    EXPECT_EQ(log.lookups[0].lcid, static_cast<LCID>(0x800));
    EXPECT_TRUE(log.lookups[0].nullIid);
    EXPECT_TRUE(log.lookups[1].ex);
    EXPECT_EQ(log.lookups[1].grfdex, static_cast<DWORD>(fdexNameCaseSensitive));
    ASSERT_EQ(log.calls.size(), 2u);
    const ScriptCall& plain = log.calls[0];
    EXPECT_FALSE(plain.ex);
    EXPECT_EQ(plain.lcid, 0u);
    EXPECT_EQ(plain.flags, DISPATCH_METHOD);
    EXPECT_TRUE(plain.excepInfo);
    EXPECT_EQ(plain.namedArgs, 0u);
    EXPECT_EQ(plain.argTypes, (std::vector<VARTYPE>{VT_BSTR, VT_BSTR, VT_BSTR}));
    const ScriptCall& ex = log.calls[1];
    EXPECT_TRUE(ex.ex);
    EXPECT_EQ(ex.lcid, static_cast<LCID>(0x400));
    EXPECT_EQ(ex.flags, DISPATCH_METHOD);
    EXPECT_FALSE(ex.excepInfo);
    EXPECT_FALSE(ex.serviceProvider);

    // The plain look-up ignores case; the extended one does not.
    Config().page.eval["1+1"] = ScriptValue::Int(2);
    // Navigate so that the page in use is one made after the eval entry was added.
    ie->Navigate("http://map.example/", 0, nullptr, nullptr, nullptr, 0);
    EXPECT_TRUE(ie->InvokeMethod(nullptr, "EVAL", Args({"1+1"}), &v));
    EXPECT_EQ(v.vt, VT_I4);
    VariantClear(&v);
    EXPECT_FALSE(ie->InvokeMethodEx(nullptr, "EVAL", Args({"1+1"}), &v));
    EXPECT_EQ(v.vt, VT_EMPTY);
    EXPECT_FALSE(ie->InvokeMethod(nullptr, "noSuchMethod", Args({}), &v));
}

// Without IDispatchEx on the script object, the Ex path fails before any call is logged, while the
// plain path still works.
TEST_F(IeTest, InvokeMethodExNeedsTheExtendedDispatchInterface) {
    Config().page.dispatchEx = false;
    Config().page.eval["1+1"] = ScriptValue::Int(2);
    Created();
    VARIANT v;
    EXPECT_FALSE(ie->InvokeMethodEx(nullptr, "eval", Args({"1+1"}), &v));
    EXPECT_EQ(v.vt, VT_EMPTY);
    EXPECT_TRUE(Calls().calls.empty());
    EXPECT_TRUE(ie->InvokeMethod(nullptr, "eval", Args({"1+1"}), &v));
    EXPECT_EQ(v.lVal, 2);
}

// Without a browser the plain invoke fails with VT_EMPTY. With a page that has no script object,
// GetScript is null and both the Ex invoke and ExecScript fail.
TEST_F(IeTest, ScriptMissingOrNoBrowser) {
    VARIANT v;
    EXPECT_FALSE(ie->InvokeMethod(nullptr, "eval", Args({"1"}), &v));
    EXPECT_EQ(v.vt, VT_EMPTY);
    Config().page.script = false;
    Created();
    EXPECT_EQ(ie->GetScript(), nullptr);
    EXPECT_FALSE(ie->InvokeMethodEx(nullptr, "eval", Args({"1"}), &v));
    EXPECT_FALSE(ie->ExecScript("x=1;", &v));
}

// Variables are read as a property get: the look-up uses LCID 0x800 and the call uses LCID 0. An
// undefined name fails with VT_EMPTY, and so does a null script object, because unlike
// InvokeMethod this call does not fetch the page's own.
TEST_F(IeTest, GetScriptPropertyReadsPageVariables) {
    Config().page.properties["78533B1D_json_"] = ScriptValue::Str("{\"a\":1}");
    Config().page.properties["zoom"] = ScriptValue::Int(12);
    Created();
    IDispatch* script = ie->GetScript();
    ASSERT_NE(script, nullptr);
    VARIANT v;
    ASSERT_TRUE(ie->GetScriptProperty(script, "78533B1D_json_", &v));
    EXPECT_EQ(com::Narrow(v.bstrVal), "{\"a\":1}");
    VariantClear(&v);
    ASSERT_TRUE(ie->GetScriptProperty(script, "zoom", &v));
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 12);
    EXPECT_EQ(Calls().calls.back().flags, DISPATCH_PROPERTYGET);
    EXPECT_EQ(Calls().calls.back().lcid, 0u);
    EXPECT_EQ(Calls().lookups.back().lcid, static_cast<LCID>(0x800));
    EXPECT_FALSE(ie->GetScriptProperty(script, "undefinedVariable", &v));
    EXPECT_EQ(v.vt, VT_EMPTY);
    EXPECT_FALSE(ie->GetScriptProperty(nullptr, "zoom", &v));
    EXPECT_EQ(v.vt, VT_EMPTY);
    script->Release();
}

// The stand-in page takes a write to a variable only as a property put with its named argument; a new name needs
// fdexNameEnsure and reads as undefined until it is set. The write stays with the page it was made on.
TEST_F(IeTest, StandInPageVariablesAreWrittenThroughIDispatchEx) {
    Config().page.properties["zoom"] = ScriptValue::Int(12);
    Created();
    IDispatch* script = ie->GetScript();
    ASSERT_NE(script, nullptr);
    IDispatchEx* ex = nullptr;
    ASSERT_EQ(script->QueryInterface(IID_IDispatchEx, reinterpret_cast<void**>(&ex)), S_OK);
    // Both BSTRs are freed with SysFreeString at the end, or TearDown's string count would catch
    // them.
    BSTR name = com::AllocBstr("fresh");
    DISPID id = DISPID_UNKNOWN;
    EXPECT_EQ(ex->GetDispID(name, fdexNameCaseSensitive, &id), DISP_E_UNKNOWNNAME);
    ASSERT_EQ(ex->GetDispID(name, fdexNameEnsure | fdexNameCaseSensitive, &id), S_OK);
    VARIANT v;
    ASSERT_TRUE(ie->GetScriptProperty(script, "fresh", &v));
    EXPECT_EQ(v.vt, VT_EMPTY);
    VARIANT value;
    value.vt = VT_I4;
    value.lVal = 5;
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS unnamed{&value, nullptr, 1, 0};
    // Without DISPID_PROPERTYPUT as its named argument, the put is refused with
    // DISP_E_PARAMNOTFOUND.
    EXPECT_EQ(ex->InvokeEx(id, 0, DISPATCH_PROPERTYPUT, &unnamed, nullptr, nullptr, nullptr), DISP_E_PARAMNOTFOUND);
    DISPPARAMS named{&value, &put, 1, 1};
    ASSERT_EQ(ex->InvokeEx(id, 0, DISPATCH_PROPERTYPUT, &named, nullptr, nullptr, nullptr), S_OK);
    ASSERT_TRUE(ie->GetScriptProperty(script, "fresh", &v));
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 5);
    ASSERT_EQ(Calls().writes.size(), 1u);
    EXPECT_EQ(Calls().writes[0].name, "fresh");
    EXPECT_EQ(Calls().writes[0].value.i4, 5);
    // eval is a method, not a variable.
    BSTR eval = com::AllocBstr("eval");
    ASSERT_EQ(ex->GetDispID(eval, fdexNameCaseSensitive, &id), S_OK);
    // A property put on the eval method's id must fail.
    EXPECT_NE(ex->InvokeEx(id, 0, DISPATCH_PROPERTYPUT, &named, nullptr, nullptr, nullptr), S_OK);
    SysFreeString(eval);
    SysFreeString(name);
    ex->Release();
    script->Release();
    // After navigating, the new page's script object no longer knows "fresh".
    ie->Navigate("http://next.example/", 0, nullptr, nullptr, nullptr, 0);
    script = ie->GetScript();
    ASSERT_NE(script, nullptr);
    EXPECT_FALSE(ie->GetScriptProperty(script, "fresh", &v));
    script->Release();
}

// ExecScript passes the code with the language "javascript". On success the output is VT_EMPTY,
// and a script that fails makes it answer FALSE.
TEST_F(IeTest, ExecScriptRunsJavascriptInThePageWindow) {
    Config().page.eval = {{"var a = 1;", ScriptValue::Int(1)}, {"syntax error(", ScriptValue::Fail()}};
    Created();
    VARIANT v;
    EXPECT_TRUE(ie->ExecScript("var a = 1;", &v));
    EXPECT_EQ(v.vt, VT_EMPTY);
    EXPECT_FALSE(ie->ExecScript("syntax error(", &v));
    ASSERT_EQ(Calls().execScripts.size(), 2u);
    EXPECT_EQ(Calls().execScripts[0].first, "var a = 1;");
    EXPECT_EQ(Calls().execScripts[0].second, "javascript");
}

// HttpGetText answers TRUE with the response text for 200 and also for 404. It fails with an empty
// text for 500, 503 and no response at all. HttpRequest follows the same rule, returning the
// request object or null.
TEST_F(IeTest, HttpStatusRule) {
    Config().http = {
        {"http://q.example/ok", {200, "{\"ok\":1}", false}},
        {"http://q.example/missing", {404, "Not Found", false}},
        {"http://q.example/error", {500, "Internal", false}},
        {"http://q.example/busy", {503, "Busy", false}},
        {"http://q.example/down", {0, "", true}},
    };
    struct Row {
        const char* url;
        BOOL ok;
        const char* text;
    } rows[] = {
        {"http://q.example/ok", TRUE, "{\"ok\":1}"},
        {"http://q.example/missing", TRUE, "Not Found"},  // 4xx still delivers its text
        {"http://q.example/error", FALSE, ""},
        {"http://q.example/busy", FALSE, ""},
        {"http://q.example/down", FALSE, ""},  // no response at all
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.url);
        CString text;
        EXPECT_EQ(ie->HttpGetText(r.url, nullptr, nullptr, text), r.ok);
        EXPECT_EQ(text, r.text);
    }
    IXMLHTTPRequest* missing = ie->HttpRequest("http://q.example/missing", nullptr, nullptr);
    ASSERT_NE(missing, nullptr);
    // The caller owns the returned request object.
    missing->Release();
    EXPECT_EQ(ie->HttpRequest("http://q.example/busy", nullptr, nullptr), nullptr);

    // The first request shows how every GET is made: synchronous (async VT_BOOL false), user and
    // password left VT_EMPTY when null, one Translate: F header, an empty body, and the request
    // object created in-process.
    const HttpCall& c = Calls().http[0];
    EXPECT_EQ(c.method, "GET");
    EXPECT_EQ(c.asyncType, VT_BOOL);
    EXPECT_FALSE(c.async);
    EXPECT_EQ(c.userType, VT_EMPTY);
    EXPECT_EQ(c.passwordType, VT_EMPTY);
    EXPECT_EQ(c.headers, (std::vector<std::pair<std::string, std::string>>{{"Translate", "F"}}));
    EXPECT_EQ(c.bodyType, VT_EMPTY);
    EXPECT_TRUE(c.sent);
    EXPECT_EQ(com::LastCreateContext(CLSID_XMLHTTPRequest), static_cast<DWORD>(CLSCTX_INPROC_SERVER));
}

// An empty password still counts as given and is passed as a BSTR; only null leaves a credential
// VT_EMPTY. A refused XMLHTTPRequest creation makes HttpGetText fail.
TEST_F(IeTest, HttpUserAndPasswordAndCreationFailure) {
    Config().http["http://q.example/"] = {200, "ok", false};
    CString text;
    ASSERT_TRUE(ie->HttpGetText("http://q.example/", "user", "", text));
    EXPECT_EQ(Calls().http[0].userType, VT_BSTR);
    EXPECT_EQ(Calls().http[0].user, "user");
    EXPECT_EQ(Calls().http[0].passwordType, VT_BSTR);
    com::SetCreateFailure(CLSID_XMLHTTPRequest, E_OUTOFMEMORY);
    EXPECT_FALSE(ie->HttpGetText("http://q.example/", nullptr, nullptr, text));
}

// With every allocation failing, each conversion-dependent operation gives up cleanly: an empty
// title, a FALSE invoke with VT_EMPTY, a failed HTTP text, and a navigation with post data that is
// never sent.
TEST_F(IeTest, OutOfMemoryWhileConvertingFailsTheOperation) {
    Config().page.title = "title";
    Config().page.eval["1"] = ScriptValue::Int(1);
    Config().http["http://q.example/"] = {200, "ok", false};
    Created();
    com::FailAllocationsAfter(0);
    EXPECT_EQ(ie->GetLocationName(), "");
    VARIANT v;
    EXPECT_FALSE(ie->InvokeMethodEx(nullptr, "eval", Args({"1"}), &v));
    EXPECT_EQ(v.vt, VT_EMPTY);
    CString text;
    EXPECT_FALSE(ie->HttpGetText("http://q.example/", nullptr, nullptr, text));
    size_t before = Calls().navigations.size();
    ie->Navigate("http://map.example/", 0, nullptr, nullptr, "post", 0);
    EXPECT_EQ(Calls().navigations.size(), before);
    // One string short of what the call needs: the argument list is dropped again.
    com::FailAllocationsAfter(2);
    EXPECT_FALSE(ie->InvokeMethod(nullptr, "eval", Args({"1", "2", "3"}), &v));
    // With allocation working again the same call succeeds, and TearDown then checks that the
    // partly built argument lists were freed.
    com::FailAllocationsAfter(-1);
    EXPECT_TRUE(ie->InvokeMethod(nullptr, "eval", Args({"1"}), &v));
}

// Match and MatchNoCase compare a pattern against the start of the text. * takes any run, ? takes
// exactly one character, and a double-byte character counts as one. For example, "a*c" against
// "abcd": a matches a, * takes b, c matches c, and the d left over is allowed. "abc" against "ab"
// fails because the text runs out. MatchNoCase folds letter case, but never a double-byte
// character's trail byte.
TEST(IeMatch, PrefixSemanticsAndWildcards) {
    CIe ie;
    CoInitialize(nullptr);  // the destructor balances it
    struct Row {
        const char* pattern;
        const char* text;
        BOOL match, matchNoCase;
    } rows[] = {
        {"ab*", "abc", 1, 1},
        {"ab", "abc", 1, 1},  // a pattern matches every text that begins with a match of it
        {"a*c", "abcd", 1, 1},
        {"b*", "abc", 0, 0},
        {"abc", "ab", 0, 0},
        {"", "anything", 1, 1},
        {"", "", 1, 1},
        {"*", "", 1, 1},
        {"a**", "a", 1, 1},
        {"TOKYO*", "tokyo station", 0, 1},
        {"*station", "tokyo station map", 1, 1},
        {"Tokyo", "tokyo", 0, 1},
        {"?okyo", "tokyo", 1, 1},
        {"a?c", "ac", 0, 0},
        {"*b?d", "abxbcd", 1, 1},
        {"東京*", "東京駅", 1, 1},
        {"?駅", "京駅", 1, 1},           // ? takes a whole double-byte character
        {"ソ", "ｿ\\", 0, 0},            // ソ is 83 5C: no match against two single-byte characters
        {"*\\", "ソ", 0, 0},            // the trail byte 5C is no backslash
        {"ｱ*", "ｱ", 1, 1},
        // Double-byte characters differ by their trail byte alone, also where the trail bytes are one letter in two
        // cases (ア 83 41, ヂ 83 61).
        {"ソ", "ゾ", 0, 0},
        {"*ソ", "アゾ", 0, 0},
        {"ア", "ヂ", 0, 0},
        {"ゾ", "ゾ", 1, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.pattern) + " / " + r.text);
        EXPECT_EQ(ie.Match(r.pattern, r.text), r.match);
        EXPECT_EQ(ie.MatchNoCase(r.pattern, r.text), r.matchNoCase);
    }
}

// AttachBrowser walks the shell windows in order and takes the first one that has an HTML document
// and whose title matches without regard to case. The window text counts, or the document's title
// when the window text is empty. So "map*" skips the non-browser and the folder window and picks
// the untitled one before "MAP two".
TEST_F(IeTest, AttachBrowserPicksTheFirstShellWindowWhoseTitleMatches) {
    OpenShellNonBrowser();
    Page folder;
    folder.html = false;
    folder.title = "Map of folders";
    OpenShellWindow(folder, "Map folder");      // no HTML document: skipped
    Page other;
    other.title = "News";
    OpenShellWindow(other, "News - Internet Explorer");
    Page untitled;
    untitled.title = "Map service";
    BrowserState* byDocTitle = OpenShellWindow(untitled, "");  // empty window text: the document's title counts
    Page second;
    second.title = "Map two";
    BrowserState* later = OpenShellWindow(second, "MAP two - Internet Explorer");

    ASSERT_TRUE(ie->AttachBrowser("map*"));
    EXPECT_EQ(ie->GetHwnd(), byDocTitle->Frame());
    EXPECT_EQ(ie->GetLocationName(), "Map service");
    EXPECT_TRUE(ie->IsValid());
    ASSERT_TRUE(ie->AttachBrowser("*two"));
    EXPECT_EQ(ie->GetHwnd(), later->Frame());
    EXPECT_EQ(com::LastCreateContext(CLSID_ShellWindows), static_cast<DWORD>(CLSCTX_ALL));
    // A failed attach leaves the driver with no browser and no handle, even after an earlier
    // success.
    EXPECT_FALSE(ie->AttachBrowser("weather*"));
    EXPECT_FALSE(ie->IsValid());
    EXPECT_EQ(ie->GetHwnd(), nullptr);
    com::SetCreateFailure(CLSID_ShellWindows, E_FAIL);
    EXPECT_FALSE(ie->AttachBrowser("*"));
}

// The title is compared whole, to its last character, whether it is the frame's text or the document's title
// and whether that character is single- or double-byte.
TEST_F(IeTest, AttachBrowserMatchesTheTitleThroughItsLastCharacter) {
    Page a;
    a.title = "unused";
    BrowserState* framed = OpenShellWindow(a, "Route - Explorer");
    Page b;
    b.title = "駅ソ";
    BrowserState* byDocTitle = OpenShellWindow(b, "");
    Page c;
    c.title = "unused";
    BrowserState* kana = OpenShellWindow(c, "地図ゾ");
    struct Case {
        const char* pattern;
        BrowserState* found;  // nullptr: none matches
    } cases[] = {
        {"*Explorer", framed}, {"*Explore?", framed}, {"*Explorer?", nullptr}, {"*駅ソ", byDocTitle},
        {"*駅ソ?", nullptr},   {"*図ゾ", kana},       {"*図ソ", nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.pattern);
        EXPECT_EQ(ie->AttachBrowser(k.pattern), k.found != nullptr);
        EXPECT_EQ(ie->GetHwnd(), k.found ? k.found->Frame() : nullptr);
    }
}

// A page with anchors, inputs and options for the element searches.
Page FormPage() {
    Page p;
    std::string longText(1000, 'x');
    p.elements = {
        {"DIV", {{"title", "box"}, {"outerHTML", "<DIV title=box>Hello</DIV>"}, {"innerHTML", "Hello"}}, false},
        {"A", {{"name", "first"}, {"outerText", "Go"}, {"title", "t1"}, {"href", "http://a.example/1"}}, false},
        {"a", {{"name", "second"}, {"outerText", longText}, {"title", "t2"}, {"href", "http://a.example/2"}}, false},
        {"INPUT", {{"type", "text"}, {"name", "q"}, {"value", "old"}}, false},
        {"INPUT", {{"type", "checkbox"}, {"name", "agree"}, {"value", "yes"}}, false},
        {"OPTION", {{"value", "v1"}, {"text", "One"}}, false},
        {"option", {{"value", "v2"}, {"text", "Two"}}, false},
    };
    return p;
}

// "SEC*" matches the anchor named "second" at index 2 without regard to case. The other outputs
// receive its values in full, and the anchor is focused and then clicked. A search that finds
// nothing performs no actions.
TEST_F(IeTest, FindAnchorMatchesNoCaseAndCopiesTheOtherValuesWhole) {
    Config().page = FormPage();
    Created();
    CString name("SEC*"), text, title, href;
    ASSERT_TRUE(ie->FindAnchor(TRUE, TRUE, TRUE, FALSE, FALSE, FALSE, &name, &text, &title, &href));
    EXPECT_EQ(name, "SEC*") << "a pattern in use is left as it is";
    EXPECT_EQ(text.GetLength(), 1000);
    EXPECT_EQ(title, "t2");
    EXPECT_EQ(href, "http://a.example/2");
    ASSERT_EQ(Calls().elementActions.size(), 2u);
    EXPECT_EQ(Calls().elementActions[0].action, "focus");
    EXPECT_EQ(Calls().elementActions[1].action, "click");
    EXPECT_EQ(Calls().elementActions[1].index, 2u);

    CString hrefPattern("*a.example/1");
    EXPECT_TRUE(ie->FindAnchor(FALSE, FALSE, FALSE, FALSE, FALSE, TRUE, nullptr, nullptr, nullptr, &hrefPattern));
    CString none("nothing");
    EXPECT_FALSE(ie->FindAnchor(TRUE, FALSE, TRUE, FALSE, FALSE, FALSE, &none, nullptr, nullptr, nullptr));
    EXPECT_EQ(Calls().elementActions.size(), 2u);
}

// "CHECK*" matches the checkbox's type without regard to case, and "agree" matches its name. The
// actions on index 4 run in a fixed order: checked, then value, then select, then click. No input
// has the type "radio", so the second search fails.
TEST_F(IeTest, FindInputActsInOrder) {
    Config().page = FormPage();
    Created();
    ASSERT_TRUE(ie->FindInput(TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, FALSE, "CHECK*", "agree", nullptr, TRUE, "no"));
    const auto& a = Calls().elementActions;
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[0].action, "checked");
    EXPECT_EQ(a[0].value, "true");
    EXPECT_EQ(a[1].action, "value");
    EXPECT_EQ(a[1].value, "no");
    EXPECT_EQ(a[2].action, "select");
    EXPECT_EQ(a[3].action, "click");
    EXPECT_EQ(a[3].index, 4u);
    EXPECT_FALSE(ie->FindInput(FALSE, FALSE, FALSE, FALSE, TRUE, FALSE, FALSE, "radio", nullptr, nullptr, FALSE,
                               nullptr));
}

// "t*" matches the text "Two" without regard to case, and that option, index 6, is selected. "V1"
// matches the first option's value, and that option, index 5, is clicked.
TEST_F(IeTest, FindOptionSelects) {
    Config().page = FormPage();
    Created();
    ASSERT_TRUE(ie->FindOption(FALSE, FALSE, TRUE, nullptr, "t*"));
    ASSERT_EQ(Calls().elementActions.size(), 1u);
    EXPECT_EQ(Calls().elementActions[0].action, "selected");
    EXPECT_EQ(Calls().elementActions[0].index, 6u);
    ASSERT_TRUE(ie->FindOption(TRUE, TRUE, FALSE, "V1", nullptr));
    EXPECT_EQ(Calls().elementActions.back().action, "click");
    EXPECT_EQ(Calls().elementActions.back().index, 5u);
}

// "Q" finds input "q" without regard to case. Once element 1 cannot be read, GetInputValue fails
// and leaves the value untouched, although the input comes later, while FindOption passes over the
// same element.
TEST_F(IeTest, GetInputValueStopsAtAnUnreadableElement) {
    Config().page = FormPage();
    Created();
    CString value;
    ASSERT_TRUE(ie->GetInputValue("Q", value));
    EXPECT_EQ(value, "old");
    EXPECT_FALSE(ie->GetInputValue("nothing", value));

    Page p = FormPage();
    p.elements[1].unreadable = true;
    Config().page = p;
    ie->Navigate("http://map.example/", 0, nullptr, nullptr, nullptr, 0);
    value = "";
    EXPECT_FALSE(ie->GetInputValue("q", value));
    EXPECT_EQ(value, "");
    // The other searches pass over it.
    EXPECT_TRUE(ie->FindOption(FALSE, TRUE, FALSE, "v2", nullptr));
}

// The exact, pattern and keepCase flags choose among exact, wildcard and substring matching of the
// tag and title. In the substring rows, "i" is in "div" and "o" is in "box". In every row the four
// outputs start as "x" and end empty, whether or not an element was found.
TEST_F(IeTest, FindElementModes) {
    Config().page = FormPage();
    Created();
    struct Row {
        BOOL exact, pattern, keepCase;
        const char* tag;
        const char* title;
        BOOL found;
    } rows[] = {
        {TRUE, FALSE, FALSE, "div", "BOX", TRUE},    // exact, case folded
        {TRUE, FALSE, TRUE, "div", "box", FALSE},    // exact, case kept
        {FALSE, TRUE, FALSE, "d*", "b?x", TRUE},     // wildcard on lower-cased texts
        {FALSE, TRUE, TRUE, "D*", "B?X", TRUE},      // wildcard ignoring case
        {FALSE, FALSE, FALSE, "i", "o", TRUE},       // substring
        {FALSE, FALSE, TRUE, "i", "o", FALSE},       // substring, case kept
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.tag) + " " + r.title);
        CString tag("x"), outer("x"), inner("x"), title("x");
        EXPECT_EQ(ie->FindElement(r.exact, r.pattern, r.keepCase, FALSE, TRUE, FALSE, FALSE, TRUE, r.tag, nullptr,
                                  nullptr, r.title, &tag, &outer, &inner, &title),
                  r.found);
        EXPECT_TRUE(tag.IsEmpty() && outer.IsEmpty() && inner.IsEmpty() && title.IsEmpty());
    }
    // Case-folded substrings of the outer and inner HTML find the DIV, which is then clicked at
    // index 0.
    ASSERT_TRUE(ie->FindElement(FALSE, FALSE, FALSE, TRUE, FALSE, TRUE, TRUE, FALSE, nullptr, "<div", "hello",
                                nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(Calls().elementActions.back().action, "click");
    EXPECT_EQ(Calls().elementActions.back().index, 0u);
}

// Without a browser the searches fail. A page without an HTML document gives a null
// GetHtmlDocument and a failed FindAnchor.
TEST_F(IeTest, SearchesWithoutABrowserOrDocument) {
    CString v;
    EXPECT_FALSE(ie->GetInputValue("*", v));
    EXPECT_FALSE(ie->FindOption(FALSE, FALSE, FALSE, nullptr, nullptr));
    Config().page = FormPage();
    Config().page.html = false;
    Created();
    EXPECT_EQ(ie->GetHtmlDocument(), nullptr);
    EXPECT_FALSE(ie->FindAnchor(FALSE, FALSE, FALSE, FALSE, FALSE, FALSE, nullptr, nullptr, nullptr, nullptr));
}

}  // namespace

TEST_F(IeTest, QuitAsksTheBrowserToQuit) {
    Created();
    ie->Quit();
    EXPECT_EQ(Calls().quits, 1) << "releasing the last reference alone would also close the stand-in's window";
}

// The page completes while the driver waits: the stand-in changes its ready state at a chosen read.
TEST_F(IeTest, WaitReadyFollowsTheStateDuringTheWait) {
    Config().readyState = READYSTATE_LOADING;
    BrowserState* b = Created();
    int before = b->ReadyStateReads();
    b->SetReadyStateAtRead(3, READYSTATE_COMPLETE);
    EXPECT_TRUE(ie->WaitReady(0)) << "no timeout waits until the page is complete";
    EXPECT_EQ(b->ReadyStateReads() - before, 3);

    // A millisecond's timeout has run out at the first sleep: the state is read once more when it has.
    b->SetReadyState(READYSTATE_LOADING);
    before = b->ReadyStateReads();
    b->SetReadyStateAtRead(2, READYSTATE_COMPLETE);
    EXPECT_TRUE(ie->WaitReady(1));
    EXPECT_EQ(b->ReadyStateReads() - before, 2);
    b->SetReadyState(READYSTATE_LOADING);
    b->SetReadyStateAtRead(3, READYSTATE_COMPLETE);
    EXPECT_TRUE(ie->WaitReady(-1)) << "a negative timeout waits without limit too";
}

// The browser keeps answering loading, but the wait ends after at most one read because the window
// is gone.
TEST_F(IeTest, WaitReadyEndsWhenTheWindowIsGoneThoughTheBrowserStillAnswersLoading) {
    Config().readyState = READYSTATE_LOADING;
    BrowserState* b = Created();
    b->LoseWindow();
    int before = b->ReadyStateReads();
    b->SetReadyStateAtRead(12, READYSTATE_COMPLETE);  // ends a wait that went on regardless, after 3 seconds
    EXPECT_FALSE(ie->WaitReady(0));
    EXPECT_LE(b->ReadyStateReads() - before, 1);
}

// Status 0 means no answer came, and a response text that cannot be read fails too. Either way
// HttpGetText leaves the caller's text as it was.
TEST_F(IeTest, HttpTextNeedsAStatusAndAReadableText) {
    Config().http = {
        {"http://q.example/zero", {0, "stale", false, false}},
        {"http://q.example/unreadable", {200, "ok", false, true}},
    };
    CString text("unchanged");
    EXPECT_EQ(ie->HttpRequest("http://q.example/zero", nullptr, nullptr), nullptr) << "status 0: no answer came";
    EXPECT_FALSE(ie->HttpGetText("http://q.example/zero", nullptr, nullptr, text));
    EXPECT_FALSE(ie->HttpGetText("http://q.example/unreadable", nullptr, nullptr, text));
    EXPECT_EQ(text, "unchanged");
}

// failureLeavesResult makes the failing property get leave a value in its result. The driver must
// clear it, so that VT_EMPTY can always be taken to mean no value.
TEST_F(IeTest, GetScriptPropertyEmptiesWhatAFailedReadLeftInTheOutput) {
    Config().page.properties["broken"] = ScriptValue::Fail();
    Config().page.failureLeavesResult = true;
    Created();
    IDispatch* script = ie->GetScript();
    ASSERT_NE(script, nullptr);
    VARIANT v;
    EXPECT_FALSE(ie->GetScriptProperty(script, "broken", &v));
    EXPECT_EQ(v.vt, VT_EMPTY);
    script->Release();
}

// A negative length is treated like 0: the whole post text is sent.
TEST_F(IeTest, NavigateWithANegativePostLengthSendsTheWholeText) {
    Created();
    ie->Navigate("http://map.example/", 0, nullptr, nullptr, "a=1&b=2", -4);
    ASSERT_EQ(Calls().navigations.size(), 1u);
    const Navigation& n = Calls().navigations[0];
    EXPECT_EQ(n.postType, VT_ARRAY | VT_UI1);
    EXPECT_EQ(std::string(n.post.begin(), n.post.end()), "a=1&b=2");
}

// However many allocations succeed before they fail, a search either finds the element and copies its real values,
// or answers 0 and copies nothing: a value that could not be read is never taken for an empty one.
TEST_F(IeTest, SearchesFailWhenAnAttributeCannotBeRead) {
    Config().page = FormPage();
    Created();
    bool sawFailure = false, sawSuccess = false;
    for (long n = 0; n < 24; ++n) {
        SCOPED_TRACE(n);
        CString value("unchanged");
        com::FailAllocationsAfter(n);
        BOOL found = ie->GetInputValue("*", value);
        com::FailAllocationsAfter(-1);
        EXPECT_EQ(value, found ? "old" : "unchanged");

        CString name("*"), text("unchanged"), title("unchanged"), href("unchanged");
        com::FailAllocationsAfter(n);
        // Name pattern "*" matches the first anchor, "first", whose text, title and href must be
        // copied all together or not at all.
        found = ie->FindAnchor(FALSE, FALSE, TRUE, FALSE, FALSE, FALSE, &name, &text, &title, &href);
        com::FailAllocationsAfter(-1);
        if (found) {
            EXPECT_EQ(text, "Go");
            EXPECT_EQ(title, "t1");
            EXPECT_EQ(href, "http://a.example/1");
        } else {
            EXPECT_EQ(text + title + href, "unchangedunchangedunchanged");
        }
        (found ? sawSuccess : sawFailure) = true;
    }
    EXPECT_TRUE(sawFailure && sawSuccess);
}

// The two elements inserted at the front end up as AREA at index 0 and the interface-less INPUT at
// index 1.
TEST_F(IeTest, ElementSearchesTakeTheirTagAndInterfaceOnly) {
    Page p = FormPage();
    // An input that offers no input interface ends GetInputValue; an element that is no anchor never matches
    // FindAnchor, even when it offers the anchor interface.
    p.elements.insert(p.elements.begin(), ElementDescription{"INPUT", {{"name", "q"}, {"value", "hidden"}}, false, true});
    p.elements.insert(p.elements.begin(),
                      ElementDescription{"AREA", {{"name", "zone"}, {"href", "http://a.example/z"}}, false, false, true});
    Config().page = p;
    Created();
    CString value("unchanged");
    // The INPUT without an input interface comes before the real "q" input and ends the search.
    EXPECT_FALSE(ie->GetInputValue("q", value));
    EXPECT_EQ(value, "unchanged");
    CString zone("zone");
    EXPECT_FALSE(ie->FindAnchor(FALSE, FALSE, TRUE, FALSE, FALSE, FALSE, &zone, nullptr, nullptr, nullptr));
    CString upper("first");  // an anchor spelt A
    EXPECT_TRUE(ie->FindAnchor(FALSE, FALSE, TRUE, FALSE, FALSE, FALSE, &upper, nullptr, nullptr, nullptr));
}

// Each item request passes the index as both of its arguments. The walk stops at index 3, the
// first input named q.
TEST_F(IeTest, CollectionItemsAreAskedForByTheirIndex) {
    Config().page = FormPage();
    Created();
    CString value;
    ASSERT_TRUE(ie->GetInputValue("q", value));
    std::vector<std::pair<LONG, LONG>> asked = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    EXPECT_EQ(Calls().items, asked);
}

// One attribute of one element cannot be read, the same attribute of a later element can: the search fails at
// the first rather than passing on to the second.
TEST_F(IeTest, ASearchEndsAtTheFirstAttributeThatCannotBeRead) {
    struct Case {
        const char* what;
        std::vector<ElementDescription> elements;
        std::function<BOOL(CIe&)> search;
    } cases[] = {
        {"anchor title",
         {{"a", {{"name", "one"}, {"title", "t1"}}, false, false, false, "title"}, {"a", {{"name", "two"}, {"title", "t2"}}}},
         [](CIe& ie) {
             CString name("*"), title("unchanged");
             BOOL found = ie.FindAnchor(FALSE, FALSE, TRUE, FALSE, FALSE, FALSE, &name, nullptr, &title, nullptr);
             EXPECT_EQ(title, "unchanged");
             return found;
         }},
        {"input value",
         {{"input", {{"name", "q"}, {"value", "v1"}}, false, false, false, "value"}, {"input", {{"name", "q"}, {"value", "v2"}}}},
         [](CIe& ie) {
             CString value("unchanged");
             BOOL found = ie.GetInputValue("q", value);
             EXPECT_EQ(value, "unchanged");
             return found;
         }},
        {"input name",
         {{"input", {{"name", "q"}, {"value", "v1"}}, false, false, false, "name"}, {"input", {{"name", "q"}, {"value", "v2"}}}},
         [](CIe& ie) {
             CString value("unchanged");
             return ie.GetInputValue("*", value);
         }},
        {"input type",
         {{"input", {{"type", "text"}}, false, false, false, "type"}, {"input", {{"type", "text"}}}},
         [](CIe& ie) { return ie.FindInput(TRUE, FALSE, FALSE, FALSE, TRUE, FALSE, FALSE, "text", nullptr, nullptr, FALSE, nullptr); }},
        {"option text",
         {{"option", {{"value", "v"}, {"text", "t"}}, false, false, false, "text"}, {"option", {{"value", "v"}, {"text", "t"}}}},
         [](CIe& ie) { return ie.FindOption(TRUE, TRUE, FALSE, "v", nullptr); }},
        {"element title",
         {{"div", {{"title", "x"}}, false, false, false, "title"}, {"div", {{"title", "x"}}}},
         [](CIe& ie) {
             return ie.FindElement(FALSE, FALSE, FALSE, TRUE, TRUE, FALSE, FALSE, FALSE, "div", nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr);
         }},
    };
    Created();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Config().page.elements = c.elements;
        // Navigate so that the page in use carries this case's elements, and clear the actions so
        // only this search's actions are counted.
        ie->Navigate("http://map.example/", 0, nullptr, nullptr, nullptr, 0);
        Calls().elementActions.clear();
        EXPECT_FALSE(c.search(*ie));
        EXPECT_TRUE(Calls().elementActions.empty());
    }
}
