// The page variable a web map defines from a JSON query, and the script diagnostics, on one deliverable's objects
// linked into this program (Heron or Egret: QUERY_URL, JSON_NAME).
#include <gtest/gtest.h>

#include <string>

#include "com_standin/com_standin.h"
#include "map_plugin/main_app.h"
#include "map_plugin/plugin_ie.h"
#include "platform/registry.h"
#include "platform/registry_key.h"
#include "ui/headless.h"

using com_standin::Calls;
using com_standin::Config;
using map_plugin::CMainApp;

namespace {

// The root for this suite's registry keys; it is set once, before Init reads the plug-in's
// settings.
LPCSTR WINAPI Root() { return "Software\\Pinlore\\Test"; }

// Owns one VARIANT: VariantInit on construction, and VariantClear on destruction releases whatever
// a query left in it, which the object and BSTR counts in TearDown rely on.
struct Variant {
    VARIANT v;
    Variant() { VariantInit(&v); }
    ~Variant() { VariantClear(&v); }
};

class QueryJson : public ::testing::Test {
protected:
    // Init runs once for every test in the suite, after the root is set, so the hosts it reads
    // come from this root; the last test below runs it again to restore them.
    static void SetUpTestSuite() {
        CMainApp::m_HostFunction.GetRegistryRoot = &Root;
        CMainApp::m_pPlugin->Init();
    }
    void SetUp() override {
        platform::RegistryReset();
        com_standin::Install();
        ui::ClearMessageBoxLog();
        plugin = dynamic_cast<map_plugin::CPluginIe*>(CMainApp::m_pPlugin);
        ASSERT_NE(plugin, nullptr);
    }
    void TearDown() override {
        // Any browser a test opened is closed before com_standin is reset, so each test starts
        // without a map and no COM object or BSTR outlives it.
        plugin->OpenMap(FALSE);
        com_standin::Reset();
        EXPECT_EQ(com::LiveObjectCount(), 0);
        EXPECT_EQ(com::LiveBstrCount(), 0);
    }
    // Sets com_standin's answer to a GET of QUERY_URL: the status and the body text.
    void Answer(const std::string& text, LONG status = 200) { Config().http[QUERY_URL] = {status, text, false}; }
    // Queries the point 35.5/139.75 by default into out; the last argument is always null here.
    BOOL Query(Variant& out, double a = 35.5, double b = 139.75) { return plugin->QueryJson(a, b, &out.v, nullptr); }
    // The JSON text of the object a query answered, which must be a dispatch object; for any other
    // type the text stays empty and the type check fails.
    static std::string Source(const Variant& out) {
        std::string s;
        EXPECT_EQ(out.v.vt, VT_DISPATCH);
        if (out.v.vt == VT_DISPATCH) {
            EXPECT_TRUE(com_standin::JsonTextOf(out.v.pdispVal, &s));
        }
        return s;
    }
    // How many of the recorded script calls carry this name, for example "JSON.parse" or "eval".
    static size_t Count(const char* name) {
        size_t n = 0;
        for (const auto& c : Calls().calls) n += c.name == name;
        return n;
    }
    map_plugin::CPluginIe* plugin = nullptr;
};

TEST_F(QueryJson, WithoutABrowserNothingIsFetched) {
    Variant out;
    // out starts with a type, so the check below shows that the query clears it even when it
    // fetches nothing.
    out.v.vt = VT_I4;
    EXPECT_FALSE(Query(out));
    EXPECT_EQ(out.v.vt, VT_EMPTY);
    EXPECT_TRUE(Calls().http.empty());
}

TEST_F(QueryJson, TheTextBecomesThePageVariableThroughJsonParseOnce) {
    const std::string first = "{\"address\":\"東京都千代田区\",\"code\":13101}";
    // The first query defines JSON_NAME on the page: one GET of QUERY_URL, one write of the body
    // through IDispatchEx, then JSON.parse of exactly that text.
    Answer(first);
    ASSERT_TRUE(plugin->ShowMap());
    Variant out;
    ASSERT_TRUE(Query(out));
    EXPECT_EQ(Source(out), first);
    ASSERT_EQ(Calls().http.size(), 1u);
    EXPECT_EQ(Calls().http[0].method, "GET");
    EXPECT_EQ(Calls().http[0].url, QUERY_URL);
    ASSERT_EQ(Calls().writes.size(), 1u);
    EXPECT_EQ(Calls().writes[0].name, JSON_NAME);
    EXPECT_TRUE(Calls().writes[0].ex);
    EXPECT_EQ(Calls().writes[0].value.text, first);
    ASSERT_EQ(Count("JSON.parse"), 1u);
    for (const auto& c : Calls().calls) {
        if (c.name == "JSON.parse") {
            EXPECT_EQ(c.args, std::vector<std::string>{first});
        }
    }
    // There is no eval and no execScript: the body only ever reaches JSON.parse, as data.
    EXPECT_EQ(Count("eval"), 0u);
    EXPECT_TRUE(Calls().execScripts.empty());

    // The variable exists now: a second query answers the first value and defines nothing.
    Answer("{\"address\":\"other\"}");
    Variant again;
    ASSERT_TRUE(Query(again));
    EXPECT_EQ(Source(again), first);
    EXPECT_EQ(Calls().writes.size(), 1u);
    EXPECT_EQ(Count("JSON.parse"), 1u);
}

TEST_F(QueryJson, TextThatIsNoJsonIsNeverRunAsScript) {
    ASSERT_TRUE(plugin->ShowMap());
    // Bodies that are not JSON, the empty one among them, fail the query, leave out empty and
    // define nothing.
    for (const char* hostile : {"1); alert(document.cookie); (1", "\"); alert(1); //", "", "alert(1)"}) {
        SCOPED_TRACE(hostile);
        Answer(hostile);
        Variant out;
        EXPECT_FALSE(Query(out));
        EXPECT_EQ(out.v.vt, VT_EMPTY);
    }
    EXPECT_EQ(Count("eval"), 0u);
    EXPECT_TRUE(Calls().execScripts.empty());
    EXPECT_TRUE(Calls().writes.empty());
    // JSON holding script-looking text is data: kept byte for byte.
    const std::string data = "{\"a\":\"\\\"); alert(1); //\"}";
    Answer(data);
    Variant out;
    ASSERT_TRUE(Query(out));
    EXPECT_EQ(Source(out), data);
    EXPECT_EQ(Count("eval"), 0u);
}

TEST_F(QueryJson, HttpAnswersAndPagesThatCannotTakeTheVariable) {
    ASSERT_TRUE(plugin->ShowMap());
    Variant out;
    // A 503 answer is refused whatever its body says, and so is an answer whose third field is
    // set.
    Answer("{}", 503);
    EXPECT_FALSE(Query(out));
    Config().http[QUERY_URL] = {0, "", true};
    EXPECT_FALSE(Query(out));
    Answer("[1,2]", 404);  // below 500 the text counts
    ASSERT_TRUE(Query(out));
    EXPECT_EQ(Source(out), "[1,2]");

    // Pages from here on have no IDispatchEx, so the variable cannot be defined; ShowMap is what
    // loads such a page.
    Config().page.dispatchEx = false;
    ASSERT_TRUE(plugin->ShowMap());  // a new page, without IDispatchEx
    Variant none;
    EXPECT_FALSE(Query(none));
    EXPECT_EQ(none.v.vt, VT_EMPTY);
}

TEST_F(QueryJson, AVariableThePageDefinesIsAnsweredAsItIs) {
    // JSON_NAME already exists on the page, so its value comes back as it is, an integer here, and
    // the body is never parsed.
    Config().page.properties[JSON_NAME] = com_standin::ScriptValue::Int(7);
    Answer("{\"x\":1}");
    ASSERT_TRUE(plugin->ShowMap());
    Variant out;
    ASSERT_TRUE(Query(out));
    EXPECT_EQ(out.v.vt, VT_I4);
    EXPECT_EQ(out.v.lVal, 7);
    EXPECT_EQ(Count("JSON.parse"), 0u);
}

TEST_F(QueryJson, EvalScriptAndTheMemberListing) {
    Config().page.properties["zoom"] = com_standin::ScriptValue::Int(12);
    Config().page.eval["1+1"] = com_standin::ScriptValue::Int(2);
    ASSERT_TRUE(plugin->ShowMap());
    Variant out;
    // EvalScript needs a script text: null is refused, while "1+1" comes back from the page's eval
    // table as the integer 2.
    EXPECT_FALSE(plugin->EvalScript(nullptr, nullptr, &out.v));
    ASSERT_TRUE(plugin->EvalScript(nullptr, "1+1", &out.v));
    EXPECT_EQ(out.v.vt, VT_I4);
    EXPECT_EQ(out.v.lVal, 2);
    // Two message boxes: first "eval", then the page's members, each name followed by ", ".
    plugin->ShowScriptMembers();
    ASSERT_EQ(ui::MessageBoxLog().size(), 2u);
    EXPECT_EQ(ui::MessageBoxLog()[0].text, "eval");
    EXPECT_EQ(ui::MessageBoxLog()[1].text, "eval, JSON, zoom, ");
}

}  // namespace

// The hosts stored for the deliverable replace the built-in ones, the query's host too.
TEST_F(QueryJson, TheQueryGoesToTheStoredHost) {
    platform::RegistryKey key;
    // Both stored hosts go into the plug-in's key under this suite's root, where the Init below
    // reads them.
    ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, (std::string(Root()) + "\\Option\\MapPlugin\\" +
                                               CMainApp::m_strGuid.GetString()).c_str()));
    ASSERT_TRUE(key.WriteString("ServiceHost", "stored.test.invalid"));
    ASSERT_TRUE(key.WriteString("QueryHost", "stored.test.invalid"));
    key.Close();
    CMainApp::m_pPlugin->Init();
    const std::string builtIn = QUERY_URL;
    const std::string stored = "http://stored.test.invalid" + builtIn.substr(builtIn.find('/', 7));
    // com_standin answers only the stored URL, so a query that still went to the built-in host
    // would not get this body.
    Config().http[stored] = {200, "{\"a\":1}", false};
    ASSERT_TRUE(plugin->ShowMap());
    Variant out;
    EXPECT_TRUE(Query(out));
    ASSERT_EQ(Calls().http.size(), 1u);
    EXPECT_EQ(Calls().http[0].url, stored);
    platform::RegistryReset();
    CMainApp::m_pPlugin->Init();  // the built-in hosts again for the other tests
}
