// The COM core: strings, values, arrays, object creation, and the stand-in browser's preset answers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "com_standin/com_standin.h"
#include "platform/com.h"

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
    long bstrs = 0, arrays = 0, bad = 0;
};

TEST_F(ComTest, BstrIsLengthPrefixedUtf16) {
    BSTR b = com::AllocBstr("aソ東");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringLen(b), 3u);
    EXPECT_EQ(SysStringByteLen(b), 6u);
    DWORD prefix;
    std::memcpy(&prefix, reinterpret_cast<char*>(b) - 4, 4);
    EXPECT_EQ(prefix, 6u);
    EXPECT_EQ(b[0], u'a');
    EXPECT_EQ(b[1], u'\u30BD');
    EXPECT_EQ(b[2], u'\u6771');
    EXPECT_EQ(b[3], 0);
    EXPECT_EQ(com::Narrow(b), "aソ東");
    EXPECT_EQ(com::LiveBstrCount(), bstrs + 1);
    SysFreeString(b);
    EXPECT_EQ(com::LiveBstrCount(), bstrs);

    // Embedded NULs are kept; a NULL string has length 0.
    const OLECHAR withNul[] = {u'x', 0, u'y'};
    BSTR c = SysAllocStringLen(withNul, 3);
    EXPECT_EQ(SysStringLen(c), 3u);
    SysFreeString(c);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
}

TEST_F(ComTest, FreeingSomethingNotHandedOutIsCounted) {
    OLECHAR fake[4] = {0, 0, u'z', 0};
    SysFreeString(fake + 2);
    EXPECT_EQ(com::BadFreeCount(), bad + 1);
    BSTR b = SysAllocString(u"once");
    SysFreeString(b);
    SysFreeString(b);  // twice
    EXPECT_EQ(com::BadFreeCount(), bad + 2);
}

TEST_F(ComTest, InjectedAllocationFailure) {
    com::FailAllocationsAfter(1);
    BSTR first = SysAllocString(u"a");
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(SysAllocString(u"b"), nullptr);
    EXPECT_EQ(SafeArrayCreateVector(VT_UI1, 0, 4), nullptr);
    com::FailAllocationsAfter(-1);
    SysFreeString(first);
}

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
    EXPECT_EQ(a.vt, VT_EMPTY);

    a.vt = VT_ARRAY | VT_UI1;
    a.parray = SafeArrayCreateVector(VT_UI1, 0, 3);
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    EXPECT_NE(b.parray, a.parray);
    EXPECT_EQ(com::LiveSafeArrayCount(), arrays + 2);
    VariantClear(&a);
    VariantClear(&b);
}

TEST_F(ComTest, SafeArrayOfBytes) {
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
    EXPECT_NE(SafeArrayDestroy(sa), S_OK) << "a locked array stays";
    EXPECT_EQ(SafeArrayUnaccessData(sa), S_OK);
    EXPECT_EQ(SafeArrayDestroy(sa), S_OK);
    EXPECT_EQ(com::LiveSafeArrayCount(), arrays);
}

TEST_F(ComTest, ObjectCreationThroughTheClassTable) {
    const CLSID clsid = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    int made = 0;
    com::RegisterClass("Test.Thing", clsid, CLSCTX_INPROC_SERVER, [&](REFIID, void** ppv) {
        ++made;
        *ppv = nullptr;
        return E_NOINTERFACE;
    });
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p), CO_E_NOTINITIALIZED);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    EXPECT_EQ(com::ApartmentDepth(), 2);
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &p), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, &p), E_NOINTERFACE);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(com::LastCreateContext(clsid), static_cast<DWORD>(CLSCTX_ALL));
    com::SetCreateFailure(clsid, E_ACCESSDENIED);
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, &p), E_ACCESSDENIED);
    EXPECT_EQ(made, 1);

    CLSID found;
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
    EXPECT_EQ(GetActiveObject(CLSID_InternetExplorer, nullptr, &active), MK_E_UNAVAILABLE);
    com::RegisterActiveObject(CLSID_InternetExplorer, browser);
    browser->Release();
    ASSERT_EQ(GetActiveObject(CLSID_InternetExplorer, nullptr, &active), S_OK);
    EXPECT_EQ(com::LiveObjectCount(), 3) << "the browser, its document and the page script";
    active->Release();
    com::RevokeActiveObject(CLSID_InternetExplorer);
    EXPECT_EQ(com::LiveObjectCount(), 0);
    CoUninitialize();
}

TEST_F(ComTest, PresetAnswers) {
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
    EXPECT_EQ(s.page.properties.at("parsed").kind, com_standin::ScriptValue::Object);
    EXPECT_EQ(s.page.properties.at("parsed").text, "[1,2]");
    EXPECT_EQ(s.http.at("http://q.example/").status, 404);
    EXPECT_EQ(s.http.at("http://q.example/").text, "Not here");
    EXPECT_TRUE(s.http.at("http://q.example/down").transportFailure);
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
    std::string path = ::testing::TempDir() + "com_preset_test.txt";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("eval 1+1\ti4\t2\n", f);
    std::fclose(f);
    std::string error;
    ASSERT_TRUE(com_standin::LoadPresetFile(path, &error)) << error;
    EXPECT_EQ(com_standin::Config().page.eval.at("1+1").i4, 2);
    std::remove(path.c_str());
    EXPECT_FALSE(com_standin::LoadPresetFile(path, &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

}  // namespace
