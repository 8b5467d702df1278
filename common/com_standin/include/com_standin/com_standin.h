// The stand-in browser behind the COM class table: Internet Explorer application objects with a headless frame
// window, their document, page script and elements, the shell window list and the XML HTTP request object.
//
// Everything a page answers comes from Settings, which a test or the host fills before the objects are made
// (a browser copies its page when it is created and at every navigation); every call the driver makes that a
// test wants to see lands in the Log. The objects are small reference-counted COM objects counted by
// com::LiveObjectCount, so a test can see that none is left after Reset.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/com.h"
#include "platform/exdisp.h"
#include "platform/mshtml.h"
#include "platform/msxml.h"

#define COM_STANDIN_API __attribute__((visibility("default")))

namespace com_standin {

// A script answer: a 32-bit integer, a double, a text, a script error, a script object made by JSON.parse
// (its JSON source in text; it crosses COM as VT_DISPATCH, see JsonTextOf), or undefined (VT_EMPTY).
struct ScriptValue {
    enum Kind { I4, R8, Text, Error, Object, Undefined };
    Kind kind = Error;
    LONG i4 = 0;
    double r8 = 0;
    std::string text;  // CP932

    static ScriptValue Int(LONG v) { return {I4, v, 0, {}}; }
    static ScriptValue Real(double v) { return {R8, 0, v, {}}; }
    static ScriptValue Str(std::string v) { return {Text, 0, 0, std::move(v)}; }
    static ScriptValue Fail() { return {Error, 0, 0, {}}; }
    static ScriptValue Json(std::string source) { return {Object, 0, 0, std::move(source)}; }
    static ScriptValue None() { return {Undefined, 0, 0, {}}; }
};

// A page element. Attributes read by the driver: name, outerText, title, href, type, value, text, checked,
// outerHTML, innerHTML (missing ones read as empty). An unreadable element fails when the collection is asked
// for it.
struct ElementDescription {
    std::string tag;
    std::map<std::string, std::string> attrs;
    bool unreadable = false;
    bool plain = false;  // offers IHTMLElement only, whatever its tag
    bool linkInterface = false;  // offers IHTMLAnchorElement whatever its tag (a link-like element)
    const char* failingAttribute = nullptr;  // reading this attribute fails, the others read
};

// A script method of the page: receives its argument texts in parameter order.
using ScriptMethod = std::function<ScriptValue(const std::vector<std::string>& args)>;

// The page's script object (its window) has the members eval, JSON (an object whose method parse takes one
// text), the methods, then the page variables, enumerated in that order; a variable made through
// IDispatchEx::GetDispID with fdexNameEnsure comes last and is undefined until a DISPATCH_PROPERTYPUT (one
// argument, named DISPID_PROPERTYPUT) sets it. Writes go to this page only and land in Log::writes.
struct Page {
    std::string title;
    std::map<std::string, ScriptValue> eval;        // expression text -> what eval answers
    std::map<std::string, ScriptValue> properties;  // page variables
    std::map<std::string, ScriptMethod> methods;    // more script methods beside eval
    std::vector<ElementDescription> elements;
    bool html = true;        // the document offers IHTMLDocument2
    bool script = true;      // the document has a script object
    bool dispatchEx = true;  // the script object offers IDispatchEx
    bool failureLeavesResult = false;  // a failing script call leaves I4 -1 in its result, as some hosts do
    // JSON.parse; when unset: surrounding white space dropped, a number gives VT_R8, a string without escapes
    // its text, an object or array ({...}, [...]) and true, false, null a script object of that source;
    // anything else is a script error (SyntaxError).
    ScriptMethod jsonParse;
};

struct HttpAnswer {
    LONG status = 200;
    std::string text;
    bool transportFailure = false;  // no response at all: send fails and the status cannot be read
    bool textUnreadable = false;    // the status comes, the response text cannot be read
};

struct Settings {
    Page page;                          // the page of a new browser and of a URL not in pages
    std::map<std::string, Page> pages;  // by the URL navigated to
    std::string fullName = "C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE";
    std::string type = "HTML Document";
    READYSTATE readyState = READYSTATE_COMPLETE;
    bool busy = false;
    bool newWindowOnNavigate = false;   // every navigation moves the browser to a new frame window
    std::map<std::string, HttpAnswer> http;  // by URL; any other URL answers 404 with an empty text
};

struct Navigation {
    std::string url;
    VARTYPE flagsType = VT_EMPTY, targetType = VT_EMPTY, postType = VT_EMPTY, headersType = VT_EMPTY;
    LONG flags = 0;
    std::string target, headers;
    std::vector<BYTE> post;
    HWND frame = nullptr;  // the frame window before the navigation
};

struct ScriptCall {
    std::string name;
    bool ex = false;  // through IDispatchEx::InvokeEx
    LCID lcid = 0;
    WORD flags = 0;
    std::vector<VARTYPE> argTypes;  // as passed (rgvarg order)
    std::vector<std::string> args;  // in parameter order
    UINT namedArgs = 0;
    bool excepInfo = false;
    bool serviceProvider = false;
};

struct NameLookup {
    std::string name;
    bool ex = false;
    LCID lcid = 0;      // GetIDsOfNames
    DWORD grfdex = 0;   // GetDispID
    bool nullIid = false;
};

struct ElementAction {
    size_t index;
    std::string action;  // click, focus, select, value, checked, selected
    std::string value;
};

struct HttpCall {
    std::string method, url;
    VARTYPE asyncType = VT_EMPTY;
    bool async = false;
    VARTYPE userType = VT_EMPTY, passwordType = VT_EMPTY;
    std::string user, password;
    std::vector<std::pair<std::string, std::string>> headers;
    VARTYPE bodyType = VT_EMPTY;
    bool sent = false;
};

struct VariableWrite {
    std::string name;
    ScriptValue value;
    bool ex = false;  // through IDispatchEx::InvokeEx
};

struct Log {
    std::vector<Navigation> navigations;
    std::vector<VariableWrite> writes;  // page variables set by DISPATCH_PROPERTYPUT
    std::vector<NameLookup> lookups;
    std::vector<ScriptCall> calls;
    std::vector<std::pair<std::string, std::string>> execScripts;  // code, language
    std::vector<ElementAction> elementActions;
    std::vector<HttpCall> http;
    int browsersCreated = 0;
    int quits = 0;  // IWebBrowser2::Quit calls
    std::vector<std::pair<LONG, LONG>> items;  // element collection items asked for: name, index (-1: no I4)
};

class BrowserState;

// Registers the three classes in the COM class table: the browser ("InternetExplorer.Application", local
// server), the shell window list (local server, no ProgID) and "Microsoft.XMLHTTP" (in-process).
COM_STANDIN_API void Install();
// Drops every window the stand-in keeps, the settings and the log, and empties the class table.
COM_STANDIN_API void Reset();
COM_STANDIN_API Settings& Config();
COM_STANDIN_API Log& Calls();

// Browsers alive, in creation order; the last one made.
COM_STANDIN_API std::vector<BrowserState*> LiveBrowsers();
COM_STANDIN_API BrowserState* LastBrowser();  // NULL when none is alive
// A browser window the user opened: listed by the shell window list; the stand-in holds it until Reset.
// Its frame window's text is windowText.
COM_STANDIN_API BrowserState* OpenShellWindow(const Page& page, const std::string& windowText);
// A shell window that is no browser (offers no IWebBrowser2).
COM_STANDIN_API void OpenShellNonBrowser();

class COM_STANDIN_API BrowserState {
public:
    virtual ~BrowserState() = default;
    virtual HWND Frame() const = 0;
    virtual void CloseByUser() = 0;  // the user closes the frame window
    virtual bool Visible() const = 0;
    virtual bool QuitCalled() const = 0;
    virtual std::string Url() const = 0;
    virtual void SetReadyState(READYSTATE state) = 0;
    // The ready state becomes `state` at the read-th ReadyState read from now (1: the next one).
    virtual void SetReadyStateAtRead(int read, READYSTATE state) = 0;
    virtual int ReadyStateReads() const = 0;  // since the browser was made
    // The frame window disappears while the object goes on answering (its ready state included).
    virtual void LoseWindow() = 0;
    virtual int Commands(const std::string& name) const = 0;  // Refresh, Stop, GoBack, GoForward
};

// The BrowserState of a browser object (NULL for anything else).
COM_STANDIN_API BrowserState* StateOf(IUnknown* browser);
// The JSON source of a script object made by JSON.parse; false for any other object.
COM_STANDIN_API bool JsonTextOf(IDispatch* object, std::string* source);

// Preset answers from text, one a line, fields separated by tabs after the keyword (space or tab):
//   title <page title>
//   eval <expression>\t<i4|r8|bstr|error>\t<value>
//   property <name>\t<i4|r8|bstr|error|json>\t<value>     (json: a script object of that JSON source)
//   http <url>\t<status>\t<response text>      http <url>\tfail
//   readystate <0-4>
//   nodispex                                   the script object offers no IDispatchEx
//   noscript                                   the document has no script object
// Blank lines and lines starting with # are skipped. On a bad line nothing is changed and *error names it.
COM_STANDIN_API bool LoadPreset(const std::string& text, std::string* error);
// The same from a file; a file that cannot be read (a folder, a failed read) is refused with
// "cannot read it (<the system's reason>)".
COM_STANDIN_API bool LoadPresetFile(const std::string& path, std::string* error);

}  // namespace com_standin
