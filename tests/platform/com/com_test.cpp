// The COM core: strings, values, arrays, object creation, and the stand-in browser's preset answers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "com_standin/com_standin.h"
#include "platform/com.h"
#include "platform/exdisp.h"
#include "platform/mshtml.h"
#include "platform/msxml.h"
#include "ui/win_ui.h"

namespace {

class ComTest : public ::testing::Test {
protected:
    void SetUp() override {
        bstrs = com::LiveBstrCount();
        arrays = com::LiveSafeArrayCount();
        bad = com::BadFreeCount();
    }
    void TearDown() override {
        com::FailAllocationsAfter(-1);
        com_standin::Reset();
        EXPECT_EQ(com::LiveBstrCount(), bstrs);
        EXPECT_EQ(com::LiveSafeArrayCount(), arrays);
        EXPECT_EQ(com::LiveObjectCount(), 0);
    }
    // Only the tests compare against bad. TearDown leaves it unchecked, since one test raises it
    // on purpose.
    long bstrs = 0, arrays = 0, bad = 0;
};

// Each of the three UTF-8 characters becomes one UTF-16 unit ('a', U+30BD, U+6771), so the length
// is 3 characters or 6 bytes.
TEST_F(ComTest, BstrIsLengthPrefixedUtf16) {
    BSTR b = com::AllocBstr("aソ東");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringLen(b), 3u);
    EXPECT_EQ(SysStringByteLen(b), 6u);
    DWORD prefix;
    // The four bytes just before the returned pointer hold the byte length, 6, not the character
    // count 3.
    std::memcpy(&prefix, reinterpret_cast<char*>(b) - 4, 4);
    EXPECT_EQ(prefix, 6u);
    EXPECT_EQ(b[0], u'a');
    EXPECT_EQ(b[1], u'\u30BD');
    EXPECT_EQ(b[2], u'\u6771');
    // A terminating zero follows the last character even though the length does not count it.
    EXPECT_EQ(b[3], 0);
    EXPECT_EQ(com::Narrow(b), "aソ東");
    EXPECT_EQ(com::LiveBstrCount(), bstrs + 1);
    SysFreeString(b);
    EXPECT_EQ(com::LiveBstrCount(), bstrs);

    // Embedded NULs are kept; a NULL string has length 0.
    const OLECHAR withNul[] = {u'x', 0, u'y'};
    // SysAllocStringLen takes exactly 3 units with the NUL inside, so the length is 3 where a scan
    // to the first NUL would give 1.
    BSTR c = SysAllocStringLen(withNul, 3);
    EXPECT_EQ(SysStringLen(c), 3u);
    SysFreeString(c);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
    // A null source yields a null BSTR, not an empty string.
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
}

// Frees of a pointer that was never handed out, or of one already freed, are counted instead of
// acted on; each case here adds one to BadFreeCount.
TEST_F(ComTest, FreeingSomethingNotHandedOutIsCounted) {
    OLECHAR fake[4] = {0, 0, u'z', 0};
    // The pointer is fake+2 so that the two zero units before it stand where a length prefix would
    // sit. The free can look there without reading outside the array.
    SysFreeString(fake + 2);
    EXPECT_EQ(com::BadFreeCount(), bad + 1);
    BSTR b = SysAllocString(u"once");
    SysFreeString(b);
    SysFreeString(b);  // twice
    EXPECT_EQ(com::BadFreeCount(), bad + 2);
}

TEST_F(ComTest, InjectedAllocationFailure) {
    // With 1, the first allocation succeeds and every later one returns null, strings and arrays
    // alike, until -1 switches it off.
    com::FailAllocationsAfter(1);
    BSTR first = SysAllocString(u"a");
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(SysAllocString(u"b"), nullptr);
    EXPECT_EQ(SafeArrayCreateVector(VT_UI1, 0, 4), nullptr);
    com::FailAllocationsAfter(-1);
    SysFreeString(first);
}

// VariantCopy makes its own copy. The pointers differ and the live BSTR count rises by two, so
// each variant must be cleared on its own.
TEST_F(ComTest, VariantClearAndCopyOwnTheirContents) {
    VARIANT a, b;
    VariantInit(&a);
    VariantInit(&b);
    EXPECT_EQ(a.vt, VT_EMPTY);
    a.vt = VT_BSTR;
    a.bstrVal = com::AllocBstr("text");
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    EXPECT_NE(b.bstrVal, a.bstrVal);
    EXPECT_EQ(com::Narrow(b.bstrVal), "text");
    EXPECT_EQ(com::LiveBstrCount(), bstrs + 2);
    VariantClear(&a);
    VariantClear(&b);
    // VariantClear frees the contents and sets vt back to VT_EMPTY, which lets a reuses `a` for
    // the array case.
    EXPECT_EQ(a.vt, VT_EMPTY);

    a.vt = VT_ARRAY | VT_UI1;
    // The copy gets a new SAFEARRAY rather than sharing one, so two arrays are live until both
    // variants are cleared.
    a.parray = SafeArrayCreateVector(VT_UI1, 0, 3);
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    EXPECT_NE(b.parray, a.parray);
    EXPECT_EQ(com::LiveSafeArrayCount(), arrays + 2);
    VariantClear(&a);
    VariantClear(&b);
}

// An object that counts the references held on it.
struct Counted : IUnknown {
    // Release only decrements and never deletes, so a stack object works here and its count can be
    // read afterwards. It starts at 1 for the test's own hold.
    ULONG refs = 1;
    // No interface is offered; only AddRef and Release matter to the tests using it.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
};

// A copy is whole: a string with a NUL inside keeps every character, an object gains a reference, and a copy
// onto itself changes nothing.
TEST_F(ComTest, VariantCopyIsWholeAndOwnsAReference) {
    const OLECHAR withNul[] = {u'x', 0, u'y'};
    VARIANT a, b;
    VariantInit(&a);
    VariantInit(&b);
    a.vt = VT_BSTR;
    a.bstrVal = SysAllocStringLen(withNul, 3);
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    ASSERT_EQ(SysStringLen(b.bstrVal), 3u);
    // b.bstrVal[2] being 'y' shows the copy kept the units after the embedded NUL.
    EXPECT_EQ(b.bstrVal[2], u'y');
    // A copy onto itself must not free the source before reading it; the string still having
    // length 3 afterwards shows it did not.
    ASSERT_EQ(VariantCopy(&a, &a), S_OK);
    ASSERT_EQ(a.vt, VT_BSTR);
    EXPECT_EQ(SysStringLen(a.bstrVal), 3u);
    VariantClear(&a);
    VariantClear(&b);

    Counted object;
    a.vt = VT_UNKNOWN;
    a.punkVal = &object;
    // Copying a VT_UNKNOWN adds one reference (1 to 2), and clearing the copy releases it (back to
    // 1).
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    EXPECT_EQ(object.refs, 2u);
    VariantClear(&b);
    EXPECT_EQ(object.refs, 1u);
    EXPECT_EQ(b.vt, VT_EMPTY);
}

// The running-object table holds one object a class: a later registration replaces the earlier one.
TEST_F(ComTest, ALaterRunningObjectReplacesTheEarlierOne) {
    const CLSID clsid = {0x0BADF00D, 1, 2, {3, 4, 5, 6, 7, 8, 9, 11}};
    Counted first, second;
    // After the second registration, first.refs is back at 1, so the table dropped its hold on the
    // first object.
    com::RegisterActiveObject(clsid, &first);
    com::RegisterActiveObject(clsid, &second);
    EXPECT_EQ(first.refs, 1u) << "the table let go of the first";
    IUnknown* found = nullptr;
    // GetActiveObject hands back an added reference, which is released just below.
    ASSERT_EQ(GetActiveObject(clsid, nullptr, &found), S_OK);
    EXPECT_EQ(found, &second);
    found->Release();
    // Revoking drops the table's reference (second back to 1), and the class is then unavailable.
    com::RevokeActiveObject(clsid);
    EXPECT_EQ(second.refs, 1u);
    EXPECT_EQ(GetActiveObject(clsid, nullptr, &found), MK_E_UNAVAILABLE);
}

TEST_F(ComTest, SafeArrayOfBytes) {
    // Lower bound 0 with 5 elements gives bounds 0 to 4 inclusive.
    SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, 5);
    ASSERT_NE(sa, nullptr);
    EXPECT_EQ(SafeArrayGetDim(sa), 1u);
    EXPECT_EQ(SafeArrayGetElemsize(sa), 1u);
    LONG lo = -1, hi = -1;
    EXPECT_EQ(SafeArrayGetLBound(sa, 1, &lo), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(sa, 1, &hi), S_OK);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 4);
    void* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(sa, &data), S_OK);
    std::memcpy(data, "hello", 5);
    // Destroy is refused while the AccessData lock is held. The array stays live and is destroyed
    // once unlocked.
    EXPECT_NE(SafeArrayDestroy(sa), S_OK) << "a locked array stays";
    EXPECT_EQ(SafeArrayUnaccessData(sa), S_OK);
    EXPECT_EQ(SafeArrayDestroy(sa), S_OK);
    EXPECT_EQ(com::LiveSafeArrayCount(), arrays);
}

TEST_F(ComTest, ObjectCreationThroughTheClassTable) {
    // GuidText of this id is checked below: Data1 prints as 12345678, the two shorts as 0001 and
    // 0002, and the eight bytes as 0304-05060708090A.
    const CLSID clsid = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    int made = 0;
    // The factory counts its calls and always refuses, so no object is ever made and nothing can
    // leak.
    com::RegisterClass("Test.Thing", clsid, CLSCTX_INPROC_SERVER, [&](REFIID, void** ppv) {
        ++made;
        *ppv = nullptr;
        return E_NOINTERFACE;
    });
    // p starts non-null to show that a failed create clears the out pointer.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p), CO_E_NOTINITIALIZED);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    // The second CoInitialize returns S_FALSE but still nests, so depth is 2 and two
    // CoUninitialize calls are needed to reach 0.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    EXPECT_EQ(com::ApartmentDepth(), 2);
    // The class is registered in-process only. A local-server request fails with
    // REGDB_E_CLASSNOTREG without calling the factory, while CLSCTX_ALL reaches it once.
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &p), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, &p), E_NOINTERFACE);
    EXPECT_EQ(made, 1);
    // The context recorded is the one the caller passed, CLSCTX_ALL.
    EXPECT_EQ(com::LastCreateContext(clsid), static_cast<DWORD>(CLSCTX_ALL));
    com::SetCreateFailure(clsid, E_ACCESSDENIED);
    // The injected failure is returned before the factory runs; made stays 1.
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, &p), E_ACCESSDENIED);
    EXPECT_EQ(made, 1);

    CLSID found;
    // ProgID lookup ignores case: "test.THING" finds "Test.Thing".
    EXPECT_EQ(CLSIDFromProgID(u"test.THING", &found), S_OK);
    EXPECT_TRUE(found == clsid);
    EXPECT_EQ(CLSIDFromProgID(u"Test.Other", &found), CO_E_CLASSSTRING);
    EXPECT_EQ(com::GuidText(clsid), "{12345678-0001-0002-0304-05060708090A}");
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(com::ApartmentDepth(), 0);
}

TEST_F(ComTest, RunningObjects) {
    com_standin::Install();
    CoInitialize(nullptr);
    IWebBrowser2* browser = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_InternetExplorer, nullptr, CLSCTX_SERVER, IID_IWebBrowser2,
                               reinterpret_cast<void**>(&browser)),
              S_OK);
    IUnknown* active = nullptr;
    // The browser just created is not yet in the running-object table.
    EXPECT_EQ(GetActiveObject(CLSID_InternetExplorer, nullptr, &active), MK_E_UNAVAILABLE);
    com::RegisterActiveObject(CLSID_InternetExplorer, browser);
    // The table holds its own reference, so dropping the creator's one leaves the browser alive.
    browser->Release();
    ASSERT_EQ(GetActiveObject(CLSID_InternetExplorer, nullptr, &active), S_OK);
    EXPECT_EQ(com::LiveObjectCount(), 3) << "the browser, its document and the page script";
    active->Release();
    // Revoking releases the last reference. The live count falling from 3 to 0 shows the browser's
    // release also took its document and script.
    com::RevokeActiveObject(CLSID_InternetExplorer);
    EXPECT_EQ(com::LiveObjectCount(), 0);
    CoUninitialize();
}

// The page's script object refuses calls of the wrong shape as a script engine does, so a driver that makes
// one fails here too; names match without case unless asked otherwise, and a new name needs fdexNameEnsure.
TEST_F(ComTest, PageScriptRefusesCallsOfTheWrongShape) {
    com_standin::Install();
    CoInitialize(nullptr);
    // Config is filled before the browser is created, so the page it builds has the zoom property
    // and the "1+1" answer.
    com_standin::Config().page.properties["zoom"] = com_standin::ScriptValue::Int(5);
    com_standin::Config().page.eval["1+1"] = com_standin::ScriptValue::Int(2);
    IWebBrowser2* browser = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_InternetExplorer, nullptr, CLSCTX_SERVER, IID_IWebBrowser2,
                               reinterpret_cast<void**>(&browser)),
              S_OK);
    IDispatch* doc = nullptr;
    ASSERT_EQ(browser->get_Document(&doc), S_OK);
    IHTMLDocument2* html = nullptr;
    ASSERT_EQ(doc->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&html)), S_OK);
    IDispatch* script = nullptr;
    ASSERT_EQ(html->get_Script(&script), S_OK);
    IDispatchEx* ex = nullptr;
    ASSERT_EQ(script->QueryInterface(IID_IDispatchEx, reinterpret_cast<void**>(&ex)), S_OK);

    OLECHAR evalName[] = u"eval", extra[] = u"x", jsonName[] = u"JSON", parseName[] = u"parse";
    LPOLESTR two[] = {evalName, extra};
    DISPID ids[2] = {0, 0};
    // Asking for eval together with one argument name fails as a whole; the same array with a
    // count of 1 succeeds further down.
    EXPECT_EQ(script->GetIDsOfNames(IID_NULL, two, 2, 0, ids), DISP_E_UNKNOWNNAME);

    BSTR upper = com::AllocBstr("ZOOM"), fresh = com::AllocBstr("fresh");
    DISPID zoom = DISPID_UNKNOWN, id = DISPID_UNKNOWN;
    // "ZOOM" finds the "zoom" property only when case is ignored.
    EXPECT_EQ(ex->GetDispID(upper, fdexNameCaseInsensitive, &zoom), S_OK);
    EXPECT_EQ(ex->GetDispID(upper, fdexNameCaseSensitive, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ex->GetDispID(fresh, 0, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ex->GetDispID(fresh, fdexNameEnsure, &id), S_OK);
    SysFreeString(upper);
    SysFreeString(fresh);

    VARIANT args[2], result;
    VariantInit(&result);
    for (VARIANT& v : args) VariantInit(&v);
    args[0].vt = VT_I4;
    args[0].lVal = 9;
    DISPID notPut = 0;
    // The fields are args, named ids, argument count and named count. The one named argument is
    // DISPID 0 rather than DISPID_PROPERTYPUT, and the empty writes list shows nothing was stored.
    DISPPARAMS wrongName{args, &notPut, 1, 1};
    EXPECT_EQ(script->Invoke(zoom, IID_NULL, 0, DISPATCH_PROPERTYPUT, &wrongName, nullptr, nullptr, nullptr),
              DISP_E_PARAMNOTFOUND);
    EXPECT_TRUE(com_standin::Calls().writes.empty());
    DISPID evalId = DISPID_UNKNOWN;
    ASSERT_EQ(script->GetIDsOfNames(IID_NULL, two, 1, 0, &evalId), S_OK);
    DISPPARAMS number{args, nullptr, 1, 0};
    // eval takes a string; an I4 argument is a type mismatch.
    EXPECT_EQ(script->Invoke(evalId, IID_NULL, 0, DISPATCH_METHOD, &number, &result, nullptr, nullptr),
              DISP_E_TYPEMISMATCH);
    args[0].vt = VT_BSTR;
    args[0].bstrVal = com::AllocBstr("1+1");
    args[1].vt = VT_BSTR;
    args[1].bstrVal = com::AllocBstr("1+1");
    DISPPARAMS both{args, nullptr, 2, 0};
    // Two arguments are refused. args[1] still owns its string and is cleared at the end.
    EXPECT_EQ(script->Invoke(evalId, IID_NULL, 0, DISPATCH_METHOD, &both, &result, nullptr, nullptr),
              DISP_E_BADPARAMCOUNT);
    DISPPARAMS one{args, nullptr, 1, 0};
    // The string "1+1" matches the preset answer, giving an I4 of 2.
    EXPECT_EQ(script->Invoke(evalId, IID_NULL, 0, DISPATCH_METHOD, &one, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 2);

    // JSON: one name at a time; a string with an escape is more than the default parse reads.
    DISPID jsonId = DISPID_UNKNOWN;
    LPOLESTR json[] = {jsonName};
    ASSERT_EQ(script->GetIDsOfNames(IID_NULL, json, 1, 0, &jsonId), S_OK);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT jsonObject;
    VariantInit(&jsonObject);
    // JSON is read as a property get with no arguments. The returned dispatch is owned by
    // jsonObject and released by its VariantClear.
    ASSERT_EQ(script->Invoke(jsonId, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &jsonObject, nullptr, nullptr), S_OK);
    ASSERT_EQ(jsonObject.vt, VT_DISPATCH);
    LPOLESTR parseTwo[] = {parseName, extra};
    EXPECT_EQ(jsonObject.pdispVal->GetIDsOfNames(IID_NULL, parseTwo, 2, 0, ids), DISP_E_UNKNOWNNAME);
    DISPID parse = DISPID_UNKNOWN;
    ASSERT_EQ(jsonObject.pdispVal->GetIDsOfNames(IID_NULL, parseTwo, 1, 0, &parse), S_OK);
    // The old string is freed first; overwriting it would leak one BSTR and fail TearDown.
    SysFreeString(args[0].bstrVal);
    // The text is the JSON string "a\\b", quotes included, with one escaped backslash.
    args[0].bstrVal = com::AllocBstr("\"a\\\\b\"");
    EXPECT_EQ(jsonObject.pdispVal->Invoke(parse, IID_NULL, 0, DISPATCH_METHOD, &one, &result, nullptr, nullptr),
              DISP_E_EXCEPTION);

    VariantClear(&jsonObject);
    VariantClear(&result);
    VariantClear(&args[0]);
    VariantClear(&args[1]);
    ex->Release();
    script->Release();
    html->Release();
    doc->Release();
    browser->Release();
    CoUninitialize();
}

// The XML HTTP request object: an address with no answer is 404; a request that never reached a server has no
// status at all.
TEST_F(ComTest, HttpRequestsAnswerNotFoundOrNothing) {
    com_standin::Install();
    CoInitialize(nullptr);
    // down.example gets a preset entry, while nowhere.example has none.
    com_standin::Config().http["http://down.example/"] = {0, "", true, false};
    for (const char* url : {"http://nowhere.example/", "http://down.example/"}) {
        SCOPED_TRACE(url);
        IXMLHTTPRequest* request = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_XMLHTTPRequest, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLHTTPRequest,
                                   reinterpret_cast<void**>(&request)),
                  S_OK);
        BSTR method = com::AllocBstr("GET"), address = com::AllocBstr(url);
        VARIANT async, empty;
        VariantInit(&async);
        VariantInit(&empty);
        async.vt = VT_BOOL;
        // varAsync false asks for a synchronous request, so send has finished before the status is
        // read.
        async.boolVal = VARIANT_FALSE;
        ASSERT_EQ(request->open(method, address, async, empty, empty), S_OK);
        const bool down = std::strstr(url, "down") != nullptr;
        // Whether a URL is the down one is decided from its name. That URL's send and get_status
        // both fail, while the unconfigured one answers 404.
        EXPECT_EQ(request->send(empty), down ? E_FAIL : S_OK);
        LONG status = 0;
        EXPECT_EQ(request->get_status(&status), down ? E_FAIL : S_OK);
        if (!down) {
            EXPECT_EQ(status, 404);
        }
        SysFreeString(method);
        SysFreeString(address);
        request->Release();
    }
    CoUninitialize();
}

// A window the user opened keeps its own text when its page changes; a browser of ours shows the page title.
TEST_F(ComTest, AUsersWindowKeepsItsOwnText) {
    com_standin::Install();
    CoInitialize(nullptr);
    com_standin::Page page;
    // The window opens on a page titled "Start" while the configured page is titled "Next". If the
    // frame text followed the page, it would show a title instead of the user's text.
    page.title = "Start";
    com_standin::Config().page.title = "Next";
    com_standin::BrowserState* state = com_standin::OpenShellWindow(page, "My own window");
    IShellWindows* windows = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_SERVER, IID_IShellWindows,
                               reinterpret_cast<void**>(&windows)),
              S_OK);
    VARIANT first;
    VariantInit(&first);
    first.vt = VT_I4;
    first.lVal = 0;
    IDispatch* item = nullptr;
    // Item 0 is the shell window opened just above.
    ASSERT_EQ(windows->Item(first, &item), S_OK);
    IWebBrowser2* browser = nullptr;
    ASSERT_EQ(item->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser)), S_OK);
    BSTR url = com::AllocBstr("http://maps.example/");
    ASSERT_EQ(browser->Navigate(url, nullptr, nullptr, nullptr, nullptr), S_OK);
    char text[32] = {};
    // After Navigate, the frame still reads the text given to OpenShellWindow.
    GetWindowTextA(state->Frame(), text, sizeof text);
    EXPECT_STREQ(text, "My own window");
    SysFreeString(url);
    browser->Release();
    item->Release();
    windows->Release();
    CoUninitialize();
}

TEST_F(ComTest, PresetAnswers) {
    // Each line is a keyword and a space, then tab-separated fields. Lines starting with '#' are
    // skipped, a trailing "\r" is dropped, and an eval or property name is kept verbatim,
    // semicolon included.
    const char* text =
        "# answers for a page\n"
        "title 地図の中心\n"
        "eval scrollMAP.Latitude;\ti4\t128452449\n"
        "eval Map.rpos.x;\tr8\t139.767125\n"
        "eval map.name\tbstr\t東京\n"
        "eval broken(\terror\n"
        "property 78533B1D_json_\tbstr\t{\"a\":1}\n"
        "property parsed\tjson\t[1,2]\n"
        "http http://q.example/\t404\tNot here\n"
        "http http://q.example/down\tfail\n"
        "readystate 3\r\n"
        "nodispex\n";
    std::string error;
    ASSERT_TRUE(com_standin::LoadPreset(text, &error)) << error;
    const com_standin::Settings& s = com_standin::Config();
    EXPECT_EQ(s.page.title, "地図の中心");
    EXPECT_EQ(s.page.eval.at("scrollMAP.Latitude;").kind, com_standin::ScriptValue::I4);
    EXPECT_EQ(s.page.eval.at("scrollMAP.Latitude;").i4, 128452449);
    EXPECT_DOUBLE_EQ(s.page.eval.at("Map.rpos.x;").r8, 139.767125);
    EXPECT_EQ(s.page.eval.at("map.name").text, "東京");
    EXPECT_EQ(s.page.eval.at("broken(").kind, com_standin::ScriptValue::Error);
    EXPECT_EQ(s.page.properties.at("78533B1D_json_").text, "{\"a\":1}");
    // A "json" value is stored as an Object that keeps its text as written.
    EXPECT_EQ(s.page.properties.at("parsed").kind, com_standin::ScriptValue::Object);
    EXPECT_EQ(s.page.properties.at("parsed").text, "[1,2]");
    EXPECT_EQ(s.http.at("http://q.example/").status, 404);
    EXPECT_EQ(s.http.at("http://q.example/").text, "Not here");
    EXPECT_TRUE(s.http.at("http://q.example/down").transportFailure);
    // "readystate 3" maps to READYSTATE_INTERACTIVE, which is 3 in that enum.
    EXPECT_EQ(s.readyState, READYSTATE_INTERACTIVE);
    EXPECT_FALSE(s.page.dispatchEx);

    struct Bad {
        const char* text;
        const char* error;
    } bad[] = {
        {"eval x\ti4\t12x\n", "line 1: bad type or value"},
        {"\neval x\tint\t1\n", "line 2: bad type or value"},
        {"eval x\n", "line 1: expected <name>\\t<type>\\t<value>"},
        {"http u\tabc\n", "line 1: expected <url>\\t<status>\\t<text>"},
        {"readystate 9\n", "line 1: ready state 0 to 4 expected"},
        {"colour red\n", "line 1: unknown keyword"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.text);
        EXPECT_FALSE(com_standin::LoadPreset(std::string("title changed\n") + b.text, &error));
        EXPECT_EQ(error.substr(error.find(':')), std::string(b.error).substr(std::string(b.error).find(':')));
        // The title from the good first line is not applied, so a load with one bad line changes
        // nothing.
        EXPECT_EQ(com_standin::Config().page.title, "地図の中心") << "nothing changes on a bad line";
    }
}

// A page's ready state is one of the five the browser knows: each is taken as it is, one past either end refused.
TEST_F(ComTest, PresetReadyStateTakesZeroToFour) {
    struct Case {
        const char* state;
        bool taken;
    } cases[] = {{"0", true}, {"1", true}, {"2", true}, {"3", true}, {"4", true}, {"5", false}, {"-1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // From a state none of the cases names, so that each taken one shows.
        com_standin::Config().readyState = static_cast<READYSTATE>(7);
        std::string error;
        EXPECT_EQ(com_standin::LoadPreset(std::string("readystate ") + c.state + "\n", &error), c.taken) << error;
        EXPECT_EQ(static_cast<int>(com_standin::Config().readyState), c.taken ? std::atoi(c.state) : 7);
        if (!c.taken) {
            EXPECT_EQ(error, "line 1: ready state 0 to 4 expected");
        }
    }
}

TEST_F(ComTest, PresetFile) {
    std::string folder = (std::filesystem::temp_directory_path() / "com_preset.XXXXXX").string();
    // mkdtemp replaces the XXXXXX with a unique name and creates the folder, so parallel runs do
    // not share a path.
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const std::string path = folder + "/preset.txt";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("eval 1+1\ti4\t2\n", f);
    std::fclose(f);
    std::string error;
    ASSERT_TRUE(com_standin::LoadPresetFile(path, &error)) << error;
    EXPECT_EQ(com_standin::Config().page.eval.at("1+1").i4, 2);
    std::remove(path.c_str());
    EXPECT_FALSE(com_standin::LoadPresetFile(path, &error));
    // The error carries the system's message for the failed read in parentheses.
    EXPECT_EQ(error, "cannot read it (No such file or directory)");
    // A folder is refused with "Is a directory" rather than read as an empty preset.
    EXPECT_FALSE(com_standin::LoadPresetFile(folder, &error));  // a folder is no empty page
    EXPECT_EQ(error, "cannot read it (Is a directory)");
    std::filesystem::remove_all(folder);
}

}  // namespace
