/*
 * Implements CIe by driving one IWebBrowser2 through COM automation. Small scope guards (Ref,
 * Bstr, Var) own every interface, string and VARIANT, so each early return releases them, and
 * Guarded turns anything thrown into the method's failure value. The browser comes from
 * CreateBrowser or AttachBrowser and lives in m_pBrowser, with its frame window in m_hWnd. The
 * document, HTML document and script object are fetched fresh from it on each call, each
 * add-referenced for the caller. Element searches walk document.all through ForEachElement with a
 * visitor, and text comparisons use WildMatch, which steps by whole CP932 characters.
 */
#include "map_plugin/ie.h"

#include <cstring>
#include <vector>

#include "platform/cp932.h"
#include "platform/nls.h"
#include "platform/win_time.h"
#include "ui/win_ui.h"

namespace map_plugin {
namespace {

// One interface reference, released when it goes out of scope.
template <class T>
class Ref {
public:
    Ref() = default;
    explicit Ref(T* p) : p_(p) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() {
        if (p_) p_->Release();
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // out and outVoid hand the slot to a COM getter; they expect an empty Ref, since a pointer
    // already held would be overwritten without Release.
    T** out() { return &p_; }
    void** outVoid() { return reinterpret_cast<void**>(&p_); }
    // Gives up ownership without Release, for handing the reference to m_pBrowser or to a caller.
    T* detach() {
        T* p = p_;
        p_ = nullptr;
        return p;
    }

private:
    T* p_ = nullptr;
};

// Owns one BSTR and frees it on scope exit; SysFreeString accepts the NULL of an empty holder.
class Bstr {
public:
    Bstr() = default;
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    ~Bstr() { SysFreeString(b_); }
    BSTR get() const { return b_; }
    BSTR* out() { return &b_; }
    BSTR detach() {
        BSTR b = b_;
        b_ = nullptr;
        return b;
    }
    // The text (NULL: empty) in the ANSI code page as a COM string; false when memory runs out.
    bool Set(LPCSTR text) {
        SysFreeString(b_);
        b_ = nullptr;
        int len = text ? static_cast<int>(std::strlen(text)) : 0;
        // The first call measures the wide length and the second converts. A NULL or empty text
        // skips both, so n stays 0 and SysAllocStringLen yields an empty, non-NULL string; for
        // "abc" n is 3.
        int n = len ? MultiByteToWideChar(CP_ACP, 0, text, len, nullptr, 0) : 0;
        b_ = SysAllocStringLen(nullptr, static_cast<UINT>(n));
        if (!b_) return false;
        if (n) MultiByteToWideChar(CP_ACP, 0, text, len, b_, n);
        return true;
    }

private:
    BSTR b_ = nullptr;
};

// Owns one VARIANT, initialised empty and cleared on scope exit, so a string or SAFEARRAY put into
// it is freed with it.
class Var {
public:
    Var() { VariantInit(&v_); }
    Var(const Var&) = delete;
    Var& operator=(const Var&) = delete;
    ~Var() { VariantClear(&v_); }
    VARIANT* get() { return &v_; }
    const VARIANT& value() const { return v_; }
    void SetI4(LONG n) {
        // Clearing first frees whatever the VARIANT held before.
        VariantClear(&v_);
        v_.vt = VT_I4;
        v_.lVal = n;
    }
    // A string VARIANT of the text (NULL: empty text); false when memory runs out.
    bool SetText(LPCSTR text) {
        VariantClear(&v_);
        Bstr b;
        if (!b.Set(text)) return false;
        v_.vt = VT_BSTR;
        v_.bstrVal = b.detach();
        return true;
    }
    // A string VARIANT, or an empty one for NULL.
    bool SetOptionalText(LPCSTR text) {
        VariantClear(&v_);
        // NULL leaves the VARIANT VT_EMPTY, which is how HttpRequest passes no user or password to
        // open.
        return text ? SetText(text) : true;
    }

private:
    VARIANT v_;
};


// Calls a BSTR property getter; false for a NULL object or a failed call, and then out is left
// unchanged.
template <class T>
bool ReadText(T* object, HRESULT (STDMETHODCALLTYPE T::*get)(BSTR*), CString* out) {
    Bstr b;
    if (!object || FAILED((object->*get)(b.out()))) return false;
    *out = NarrowBstr(b.get());
    return true;
}

// The text, or an empty one when it cannot be read.
template <class T>
CString ReadText(T* object, HRESULT (STDMETHODCALLTYPE T::*get)(BSTR*)) {
    CString text;
    ReadText(object, get, &text);
    return text;
}

// Runs an operation; anything thrown (out of memory) gives its failure result instead.
template <class R, class F>
R Guarded(R failure, F&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

// ASCII-only upper-casing; bytes of two-byte CP932 characters never reach it, because WildMatch
// compares those with memcmp.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Wildcard comparison stepping by whole CP932 characters.
BOOL WildMatch(LPCSTR pattern, LPCSTR text, bool noCase) {
    if (!pattern) pattern = "";
    if (!text) text = "";
    const char* pEnd = pattern + std::strlen(pattern);
    const char* tEnd = text + std::strlen(text);
    const char* p = pattern;
    const char* t = text;
    const char* star = nullptr;  // pattern position after the last '*'
    const char* resume = nullptr;  // text position that '*' absorbs up to
    // Backtracking match: after a mismatch past a '*', the star is retried one text character
    // later. For pattern "a*c" on "abbc": 'a' matches, '*' sets resume at the first 'b', and 'c'
    // fails against 'b' twice, each time moving resume on by one character. It then matches the
    // final 'c', leaving p at pEnd, so the answer is TRUE.
    while (t < tEnd) {
        if (p == pEnd) return TRUE;  // a pattern matches every text that begins with a match of it
        if (*p == '*') {
            star = ++p;
            resume = t;
            continue;
        }
        size_t pn = cp932::CharLen(p, pEnd), tn = cp932::CharLen(t, tEnd);
        // '?' matches one whole text character of either width; two-byte characters are compared
        // exactly whatever noCase says, single bytes are case-folded only when noCase.
        bool same = (pn == 1 && *p == '?') ||
                    (pn == tn && (pn == 2 ? std::memcmp(p, t, 2) == 0
                                          : (noCase ? Upper(*p) == Upper(*t) : *p == *t)));
        if (same) {
            p += pn;
            t += tn;
        } else if (star) {
            p = star;
            resume += cp932::CharLen(resume, tEnd);
            t = resume;
        } else {
            return FALSE;
        }
    }
    while (p < pEnd && *p == '*') ++p;
    return p == pEnd;
}

// NULL becomes an empty string, so tag comparisons never see NULL.
CString Lowered(LPCSTR text) {
    CString s(text ? text : "");
    s.MakeLower();
    return s;
}

}  // namespace

CString NarrowBstr(BSTR b) {
    // SysStringLen of NULL is 0, so a NULL BSTR answers an empty text just like an empty one.
    int len = static_cast<int>(SysStringLen(b));
    if (!b || len == 0) return CString();
    // Measures the narrow length first; a failed conversion answers an empty text.
    int n = WideCharToMultiByte(CP_ACP, 0, b, len, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return CString();
    CString s;
    char* buf = s.GetBufferSetLength(n);
    WideCharToMultiByte(CP_ACP, 0, b, len, buf, n, nullptr, nullptr);
    s.ReleaseBuffer(n);
    return s;
}

BSTR AllocAnsiBstr(LPCSTR text) {
    Bstr b;
    return b.Set(text) ? b.detach() : nullptr;
}

CIe::CIe() = default;

CIe::~CIe() {
    Release();
    CoUninitialize();
}

// Shared by the destructor and every reconnection: drops the reference and forgets the window, so
// IsValid, Navigate and the rest see no browser.
void CIe::Release() {
    if (m_pBrowser) m_pBrowser->Release();
    m_pBrowser = nullptr;
    m_hWnd = nullptr;
}

IWebBrowser2* CIe::GetBrowser() { return m_pBrowser; }

HWND CIe::GetHwnd() { return m_hWnd; }

// The browser's top-level window as the automation object reports it; NULL without a browser or
// when the call fails.
HWND CIe::ReadHwnd() {
    SHANDLE_PTR h = 0;
    if (!m_pBrowser || FAILED(m_pBrowser->get_HWND(&h))) return nullptr;
    return reinterpret_cast<HWND>(h);
}

BOOL CIe::IsValid() {
    if (!m_pBrowser) return FALSE;
    // A closed window leaves the COM reference stale, so it is dropped and later calls behave as
    // if no browser were attached.
    if (IsWindow(m_hWnd)) return TRUE;
    Release();  // the user closed the window
    return FALSE;
}

BOOL CIe::CreateBrowser() {
    // Any browser held before is released first, so a failure leaves the object with none.
    Release();
    Ref<IWebBrowser2> browser;
    if (FAILED(CoCreateInstance(CLSID_InternetExplorer, nullptr, CLSCTX_SERVER, IID_IWebBrowser2,
                                browser.outVoid())))
        return FALSE;
    if (!browser) return FALSE;
    m_pBrowser = browser.detach();
    // Made visible before its window handle is read and kept.
    m_pBrowser->put_Visible(VARIANT_TRUE);
    m_hWnd = ReadHwnd();
    return TRUE;
}

BOOL CIe::AttachBrowser(LPCSTR pszTitle) {
    // Scans the shell's open windows for the first whose title matches pszTitle as a
    // case-insensitive wildcard pattern; windows without an HTML document are skipped.
    Release();
    return Guarded<BOOL>(FALSE, [&]() -> BOOL {
        Ref<IUnknown> unknown;
        if (FAILED(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.outVoid())) ||
            !unknown || FAILED(OleRun(unknown.get())))
            return FALSE;
        Ref<IShellWindows> windows;
        if (FAILED(unknown->QueryInterface(IID_IShellWindows, windows.outVoid())) || !windows) return FALSE;
        LONG count = 0;
        if (FAILED(windows->get_Count(&count))) return FALSE;
        for (LONG i = 0; i < count; ++i) {
            Var index;
            index.SetI4(i);
            Ref<IDispatch> item;
            if (FAILED(windows->Item(index.value(), item.out())) || !item) continue;
            Ref<IWebBrowser2> browser;
            if (FAILED(item->QueryInterface(IID_IWebBrowser2, browser.outVoid())) || !browser) continue;
            Ref<IDispatch> docDispatch;
            if (FAILED(browser->get_Document(docDispatch.out())) || !docDispatch) continue;
            Ref<IHTMLDocument2> doc;
            if (FAILED(docDispatch->QueryInterface(IID_IHTMLDocument2, doc.outVoid())) || !doc) continue;
            SHANDLE_PTR h = 0;
            HWND hWnd = SUCCEEDED(browser->get_HWND(&h)) ? reinterpret_cast<HWND>(h) : nullptr;
            CString title;
            // The frame window's caption is preferred; the document's title serves when the window
            // has none or cannot be read.
            if (IsWindow(hWnd)) {
                int n = GetWindowTextLengthA(hWnd);
                if (n > 0) {
                    // GetBufferSetLength(n) leaves room for n characters plus the terminator,
                    // which is why GetWindowTextA is given n + 1.
                    char* buf = title.GetBufferSetLength(n);
                    int got = GetWindowTextA(hWnd, buf, n + 1);
                    title.ReleaseBuffer(got > 0 ? got : 0);
                }
            }
            if (title.IsEmpty()) title = ReadText(doc.get(), &IHTMLDocument2::get_title);
            // With a NULL or empty pszTitle the pattern is empty, and an empty pattern matches any
            // title, so the first HTML browser is taken.
            if (MatchNoCase(pszTitle, title)) {
                m_pBrowser = browser.detach();
                m_hWnd = hWnd;
                return TRUE;
            }
        }
        return FALSE;
    });
}

// Shared by the four text getters: an empty text without a browser, on a failed call or on an
// allocation failure.
CString CIe::BrowserText(HRESULT (STDMETHODCALLTYPE IWebBrowser2::*get)(BSTR*)) {
    return Guarded<CString>(CString(), [&] { return ReadText(m_pBrowser, get); });
}

CString CIe::GetFullName() { return BrowserText(&IWebBrowser2::get_FullName); }
CString CIe::GetType() { return BrowserText(&IWebBrowser2::get_Type); }
CString CIe::GetLocationName() { return BrowserText(&IWebBrowser2::get_LocationName); }
CString CIe::GetLocationUrl() { return BrowserText(&IWebBrowser2::get_LocationURL); }

void CIe::Navigate(LPCSTR pszUrl, DWORD dwFlags, LPCSTR pszTargetFrame, LPCSTR pszHeaders, LPCSTR pszPostData,
                   int nPostLength) {
    if (!m_pBrowser) return;
    Bstr url;
    Var flags, target, headers, post;
    flags.SetI4(static_cast<LONG>(dwFlags));
    // A NULL target frame or header string is passed as an empty string; a failed conversion skips
    // the navigation entirely.
    if (!url.Set(pszUrl) || !target.SetText(pszTargetFrame) || !headers.SetText(pszHeaders)) return;
    if (pszPostData) {
        // Post data goes as a byte SAFEARRAY. A positive nPostLength counts the bytes, otherwise
        // the text's length does, so "a=1" with 0 sends 3 bytes. The array then belongs to post
        // and is destroyed with it.
        ULONG length = nPostLength > 0 ? static_cast<ULONG>(nPostLength) : static_cast<ULONG>(std::strlen(pszPostData));
        SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, length);
        if (!array) return;
        void* data = nullptr;
        if (SUCCEEDED(SafeArrayAccessData(array, &data))) {
            if (length) std::memcpy(data, pszPostData, length);
            SafeArrayUnaccessData(array);
        }
        post.get()->vt = VT_ARRAY | VT_UI1;
        post.get()->parray = array;
    }
    // Without post data, post stays VT_EMPTY.
    m_pBrowser->Navigate(url.get(), flags.get(), target.get(), post.get(), headers.get());
    // A navigation may move the browser to another frame window.
    m_hWnd = nullptr;
    m_hWnd = ReadHwnd();
}

// Runs a parameterless browser command and ignores its result; nothing happens without a browser.
void CIe::BrowserCommand(HRESULT (STDMETHODCALLTYPE IWebBrowser2::*command)()) {
    if (m_pBrowser) (m_pBrowser->*command)();
}

void CIe::Refresh() { BrowserCommand(&IWebBrowser2::Refresh); }
void CIe::Stop() { BrowserCommand(&IWebBrowser2::Stop); }
void CIe::GoBack() { BrowserCommand(&IWebBrowser2::GoBack); }
void CIe::GoForward() { BrowserCommand(&IWebBrowser2::GoForward); }

void CIe::Quit() {
    if (!m_pBrowser) return;
    m_pBrowser->Quit();
    m_pBrowser->Release();
    m_pBrowser = nullptr;  // the window handle stays, IsValid answers 0 from now on
}

BOOL CIe::WaitReady(int nTimeout) {
    if (!m_pBrowser) return FALSE;
    // Polls every 250 ms; an nTimeout of 0 or less waits for as long as the window lives and
    // answers. With nTimeout 1000 the loop gives up after about four sleeps and answers one last
    // ready-state check. The unsigned subtraction keeps the elapsed time right across a
    // GetTickCount wrap.
    DWORD start = GetTickCount();
    for (;;) {
        READYSTATE state = READYSTATE_UNINITIALIZED;
        // A browser whose window is gone, or that no longer answers, will never complete.
        if (!IsWindow(m_hWnd) || FAILED(m_pBrowser->get_ReadyState(&state))) return FALSE;
        if (state == READYSTATE_COMPLETE) return TRUE;
        Sleep(250);
        if (nTimeout > 0 && GetTickCount() - start > static_cast<DWORD>(nTimeout))
            return GetReadyState() == READYSTATE_COMPLETE;
    }
}

BOOL CIe::IsBusy() {
    VARIANT_BOOL busy = VARIANT_FALSE;
    // An unreadable state counts as not busy.
    if (!m_pBrowser || FAILED(m_pBrowser->get_Busy(&busy))) return FALSE;
    return busy != VARIANT_FALSE;
}

READYSTATE CIe::GetReadyState() {
    READYSTATE state = READYSTATE_UNINITIALIZED;
    if (!m_pBrowser || FAILED(m_pBrowser->get_ReadyState(&state))) return READYSTATE_UNINITIALIZED;
    return state;
}

IDispatch* CIe::GetDocument() {
    IDispatch* doc = nullptr;
    // A failed call may still have stored an interface, which is released so that none leaks.
    if (!m_pBrowser || FAILED(m_pBrowser->get_Document(&doc))) {
        if (doc) doc->Release();
        return nullptr;
    }
    return doc;
}

// Each call takes a fresh document from the browser, so it follows navigation; the IDispatch
// reference is released when doc leaves scope.
IHTMLDocument2* CIe::GetHtmlDocument() {
    Ref<IDispatch> doc(GetDocument());
    IHTMLDocument2* html = nullptr;
    if (!doc || FAILED(doc->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&html)))) return nullptr;
    return html;
}

IDispatch* CIe::GetScript() {
    Ref<IHTMLDocument2> doc(GetHtmlDocument());
    IDispatch* script = nullptr;
    // As in GetDocument, an interface left behind by a failed call is released.
    if (!doc || FAILED(doc->get_Script(&script))) {
        if (script) script->Release();
        return nullptr;
    }
    return script;
}

IXMLHTTPRequest* CIe::HttpRequest(LPCSTR pszUrl, LPCSTR pszUser, LPCSTR pszPassword) {
    // A synchronous GET carrying the header Translate: F; user and password reach open only when
    // given.
    Ref<IXMLHTTPRequest> request;
    if (FAILED(CoCreateInstance(CLSID_XMLHTTPRequest, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLHTTPRequest,
                                request.outVoid())) ||
        !request)
        return nullptr;
    Bstr method, url, header, value;
    Var async, user, password, body;
    if (!method.Set("GET") || !url.Set(pszUrl) || !user.SetOptionalText(pszUser) ||
        !password.SetOptionalText(pszPassword) || !header.Set("Translate") || !value.Set("F"))
        return nullptr;
    async.get()->vt = VT_BOOL;
    async.get()->boolVal = VARIANT_FALSE;
    request->open(method.get(), url.get(), async.value(), user.value(), password.value());
    request->setRequestHeader(header.get(), value.get());
    request->send(body.value());
    LONG status = 0;
    if (FAILED(request->get_status(&status))) status = 0;
    // No status means no response came at all: a transport failure, not an answer.
    if (status == 0 || status > 499) return nullptr;
    return request.detach();
}

BOOL CIe::HttpGetText(LPCSTR pszUrl, LPCSTR pszUser, LPCSTR pszPassword, CString& strText) {
    Ref<IXMLHTTPRequest> request(HttpRequest(pszUrl, pszUser, pszPassword));
    if (!request) return FALSE;
    return Guarded<BOOL>(FALSE, [&]() -> BOOL {
        Bstr text;
        if (FAILED(request->get_responseText(text.out()))) return FALSE;
        strText = NarrowBstr(text.get());
        return TRUE;
    });
}

// Shared body of InvokeMethod and InvokeMethodEx. When ex, the name is resolved case-sensitively
// through IDispatchEx::GetDispID, otherwise through GetIDsOfNames; it is then called as a method
// with every argument passed as a string.
BOOL CIe::Invoke(bool ex, IDispatch* pScript, LPCSTR pszName, const CStringArray& args, VARIANT* pResult) {
    VARIANT scratch;
    // Without a result pointer the value goes to a local VARIANT that is cleared before returning;
    // a caller's pResult always ends initialised.
    if (!pResult) pResult = &scratch;
    VariantInit(pResult);
    Ref<IDispatch> script;
    // A script object from the caller is add-referenced so the Ref's release balances it;
    // otherwise the page's script object is fetched.
    if (pScript) {
        pScript->AddRef();
        *script.out() = pScript;
    } else {
        *script.out() = GetScript();
    }
    if (!script) return FALSE;
    return Guarded<BOOL>(FALSE, [&]() -> BOOL {
        Bstr name;
        if (!name.Set(pszName)) return FALSE;
        DISPID id = DISPID_UNKNOWN;
        Ref<IDispatchEx> scriptEx;
        if (ex) {
            if (FAILED(script->QueryInterface(IID_IDispatchEx, scriptEx.outVoid())) || !scriptEx) return FALSE;
            if (FAILED(scriptEx->GetDispID(name.get(), fdexNameCaseSensitive, &id))) return FALSE;
        } else {
            LPOLESTR names[1] = {name.get()};
            if (FAILED(script->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id))) return FALSE;
        }
        // The callee takes the last element as its first parameter.
        size_t n = static_cast<size_t>(args.GetSize());
        std::vector<Var> values(n);
        std::vector<VARIANT> list(n);
        for (size_t i = 0; i < n; ++i) {
            // Args {"x", "y"} become list {"y", "x"}, so the callee receives "x" then "y".
            if (!values[i].SetText(args[static_cast<INT_PTR>(n - 1 - i)])) return FALSE;
            // list holds shallow copies of strings that values owns, so values must outlive the
            // call and list must never be cleared.
            list[i] = values[i].value();  // borrowed: values owns the strings
        }
        // No named arguments, and rgvarg is NULL when there are none.
        DISPPARAMS params{n ? list.data() : nullptr, nullptr, static_cast<UINT>(n), 0};
        HRESULT hr;
        if (ex) {
            hr = scriptEx->InvokeEx(id, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, pResult, nullptr, nullptr);
        } else {
            EXCEPINFO info;
            std::memset(&info, 0, sizeof info);
            UINT argError = 0;
            hr = script->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, pResult, &info, &argError);
            // Invoke may fill the exception strings; they are freed since nothing reads them.
            SysFreeString(info.bstrSource);
            SysFreeString(info.bstrDescription);
            SysFreeString(info.bstrHelpFile);
        }
        if (pResult == &scratch) VariantClear(&scratch);
        return SUCCEEDED(hr) ? TRUE : FALSE;
    });
}

BOOL CIe::InvokeMethod(IDispatch* pScript, LPCSTR pszName, const CStringArray& args, VARIANT* pResult) {
    return Invoke(false, pScript, pszName, args, pResult);
}

BOOL CIe::InvokeMethodEx(IDispatch* pScript, LPCSTR pszName, const CStringArray& args, VARIANT* pResult) {
    return Invoke(true, pScript, pszName, args, pResult);
}

// Runs the code as JavaScript in the document's window; pResult receives whatever execScript
// stores.
BOOL CIe::ExecScript(LPCSTR pszCode, VARIANT* pResult) {
    VARIANT scratch;
    if (!pResult) pResult = &scratch;
    VariantInit(pResult);
    Ref<IHTMLDocument2> doc(GetHtmlDocument());
    Ref<IHTMLWindow2> window;
    if (!doc || FAILED(doc->get_parentWindow(window.out())) || !window) return FALSE;
    Bstr code, language;
    if (!code.Set(pszCode) || !language.Set("javascript")) return FALSE;
    HRESULT hr = window->execScript(code.get(), language.get(), pResult);
    if (pResult == &scratch) VariantClear(&scratch);
    return SUCCEEDED(hr) ? TRUE : FALSE;
}

BOOL CIe::GetScriptProperty(IDispatch* pObject, LPCSTR pszName, VARIANT* pResult) {
    VARIANT scratch;
    if (!pResult) pResult = &scratch;
    VariantInit(pResult);
    if (!pObject) return FALSE;
    Bstr name;
    if (!name.Set(pszName)) return FALSE;
    LPOLESTR names[1] = {name.get()};
    DISPID id = DISPID_UNKNOWN;
    if (FAILED(pObject->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id))) return FALSE;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    HRESULT hr = pObject->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, pResult, nullptr, nullptr);
    // A failed read is cleared, so a caller never receives a half-filled VARIANT.
    if (FAILED(hr) || pResult == &scratch) VariantClear(pResult);
    return SUCCEEDED(hr) ? TRUE : FALSE;
}

// Element searches ----------------------------------------------------------------------------------------------

namespace {

// Walks the page's elements in index order; visit answers 1 (found, stop), 0 (go on) or -1 (stop, not found).
// An element that cannot be read is passed as NULL.
template <class F>
BOOL ForEachElement(CIe& ie, F&& visit) {
    Ref<IHTMLDocument2> doc(ie.GetHtmlDocument());
    Ref<IHTMLElementCollection> all;
    if (!doc || FAILED(doc->get_all(all.out())) || !all) return FALSE;
    LONG count = 0;
    if (FAILED(all->get_length(&count))) return FALSE;
    for (LONG i = 0; i < count; ++i) {
        // The collection's item takes a name and an index; passing the index as both picks the
        // i-th element.
        Var name, index;
        name.SetI4(i);
        index.SetI4(i);
        Ref<IDispatch> item;
        Ref<IHTMLElement> element;
        if (SUCCEEDED(all->item(name.value(), index.value(), item.out())) && item)
            item->QueryInterface(IID_IHTMLElement, element.outVoid());
        // An element without IHTMLElement arrives as NULL; each visitor chooses whether to skip it
        // or stop.
        int r = visit(element.get());
        if (r != 0) return r > 0 ? TRUE : FALSE;
    }
    return FALSE;
}

// Queries element for iid into out; true only when a non-NULL interface came back.
template <class T>
bool As(IHTMLElement* element, REFIID iid, Ref<T>* out) {
    return SUCCEEDED(element->QueryInterface(iid, out->outVoid())) && *out;
}

}  // namespace

// Finds the first A element whose used criteria (name, outer text, title, href) all match as
// case-insensitive wildcards. A failure to read any of the four values stops the whole search with
// 0.
BOOL CIe::FindAnchor(BOOL bClick, BOOL bFocus, BOOL bUseName, BOOL bUseText, BOOL bUseTitle, BOOL bUseHref,
                     CString* pName, CString* pText, CString* pTitle, CString* pHref) {
    return Guarded<BOOL>(FALSE, [&] {
        return ForEachElement(*this, [&](IHTMLElement* element) -> int {
            if (!element) return 0;
            CString tag;
            if (!ReadText(element, &IHTMLElement::get_tagName, &tag)) return -1;
            if (tag != "a" && tag != "A") return 0;
            Ref<IHTMLAnchorElement> anchor;
            if (!As(element, IID_IHTMLAnchorElement, &anchor)) return 0;
            struct Criterion {
                BOOL use;
                CString* pattern;
                CString value;
            } criteria[] = {{bUseName, pName, {}}, {bUseText, pText, {}}, {bUseTitle, pTitle, {}}, {bUseHref, pHref, {}}};
            if (!ReadText(anchor.get(), &IHTMLAnchorElement::get_name, &criteria[0].value) ||
                !ReadText(element, &IHTMLElement::get_outerText, &criteria[1].value) ||
                !ReadText(element, &IHTMLElement::get_title, &criteria[2].value) ||
                !ReadText(anchor.get(), &IHTMLAnchorElement::get_href, &criteria[3].value))
                return -1;
            // A used criterion with a NULL pattern compares against the empty pattern, which
            // matches every value.
            for (const auto& c : criteria)
                if (c.use && !MatchNoCase(c.pattern ? c.pattern->GetString() : "", c.value)) return 0;
            // Unused criteria's strings are filled only once an anchor is chosen, so a search that
            // finds nothing leaves them as they were.
            for (auto& c : criteria)
                if (!c.use && c.pattern) *c.pattern = c.value;
            if (bFocus) anchor->focus();
            if (bClick) element->click();
            return 1;
        });
    });
}

// Takes the first INPUT whose used type, name and value match. It then sets the checked state,
// sets the value (a NULL new value gives an empty one), selects the text and clicks, in that
// order.
BOOL CIe::FindInput(BOOL bClick, BOOL bSelect, BOOL bSetValue, BOOL bSetChecked, BOOL bUseType, BOOL bUseName,
                    BOOL bUseValue, LPCSTR pszType, LPCSTR pszName, LPCSTR pszValue, BOOL bChecked,
                    LPCSTR pszNewValue) {
    return Guarded<BOOL>(FALSE, [&] {
        return ForEachElement(*this, [&](IHTMLElement* element) -> int {
            if (!element) return 0;
            CString tag, type, name, value;
            if (!ReadText(element, &IHTMLElement::get_tagName, &tag)) return -1;
            if (Lowered(tag) != "input") return 0;
            Ref<IHTMLInputElement> input;
            if (!As(element, IID_IHTMLInputElement, &input)) return 0;
            if (!ReadText(input.get(), &IHTMLInputElement::get_type, &type) ||
                !ReadText(input.get(), &IHTMLInputElement::get_name, &name) ||
                !ReadText(input.get(), &IHTMLInputElement::get_value, &value))
                return -1;
            if (bUseType && !MatchNoCase(pszType, type)) return 0;
            if (bUseName && !MatchNoCase(pszName, name)) return 0;
            if (bUseValue && !MatchNoCase(pszValue, value)) return 0;
            if (bSetChecked) input->put_checked(bChecked ? VARIANT_TRUE : VARIANT_FALSE);
            if (bSetValue) {
                Bstr newValue;
                if (!newValue.Set(pszNewValue)) return -1;
                input->put_value(newValue.get());
            }
            if (bSelect) input->select();
            if (bClick) element->click();
            return 1;
        });
    });
}

// The first OPTION whose used value and text match is always selected, and clicked only when
// bClick.
BOOL CIe::FindOption(BOOL bClick, BOOL bUseValue, BOOL bUseText, LPCSTR pszValue, LPCSTR pszText) {
    return Guarded<BOOL>(FALSE, [&] {
        return ForEachElement(*this, [&](IHTMLElement* element) -> int {
            if (!element) return 0;
            CString tag, value, text;
            if (!ReadText(element, &IHTMLElement::get_tagName, &tag)) return -1;
            if (Lowered(tag) != "option") return 0;
            Ref<IHTMLOptionElement> option;
            if (!As(element, IID_IHTMLOptionElement, &option)) return 0;
            if (!ReadText(option.get(), &IHTMLOptionElement::get_value, &value) ||
                !ReadText(option.get(), &IHTMLOptionElement::get_text, &text))
                return -1;
            if (bUseValue && !MatchNoCase(pszValue, value)) return 0;
            if (bUseText && !MatchNoCase(pszText, text)) return 0;
            option->put_selected(VARIANT_TRUE);
            if (bClick) element->click();
            return 1;
        });
    });
}

// Here an unreadable element, or an INPUT tag without the input interface, ends the search with 0
// instead of being skipped; the first input whose name matches gives its value.
BOOL CIe::GetInputValue(LPCSTR pszName, CString& strValue) {
    return Guarded<BOOL>(FALSE, [&] {
        return ForEachElement(*this, [&](IHTMLElement* element) -> int {
            if (!element) return -1;
            CString tag, name, value;
            if (!ReadText(element, &IHTMLElement::get_tagName, &tag)) return -1;
            if (Lowered(tag) != "input") return 0;
            Ref<IHTMLInputElement> input;
            if (!As(element, IID_IHTMLInputElement, &input)) return -1;
            if (!ReadText(input.get(), &IHTMLInputElement::get_name, &name)) return -1;
            if (!MatchNoCase(pszName, name)) return 0;
            if (!ReadText(input.get(), &IHTMLInputElement::get_value, &value)) return -1;
            strValue = value;
            return 1;
        });
    });
}

// Each element's tag, outer HTML, inner HTML and title are read into the caller's strings or local
// ones. A used field matches exactly when bExact, as a wildcard pattern when bPattern, otherwise
// as a substring; without bKeepCase, value and pattern are both lower-cased first.
BOOL CIe::FindElement(BOOL bExact, BOOL bPattern, BOOL bKeepCase, BOOL bClick, BOOL bUseTag, BOOL bUseOuterHtml,
                      BOOL bUseInnerHtml, BOOL bUseTitle, LPCSTR pszTag, LPCSTR pszOuterHtml, LPCSTR pszInnerHtml,
                      LPCSTR pszTitle, CString* pTag, CString* pOuterHtml, CString* pInnerHtml, CString* pTitle) {
    // Locals take the place of NULL output pointers, so the reads in the visitor never need a NULL
    // check.
    CString tag, outer, inner, title;
    CString* out[4] = {pTag ? pTag : &tag, pOuterHtml ? pOuterHtml : &outer, pInnerHtml ? pInnerHtml : &inner,
                       pTitle ? pTitle : &title};
    BOOL found = Guarded<BOOL>(FALSE, [&] {
        const BOOL use[4] = {bUseTag, bUseOuterHtml, bUseInnerHtml, bUseTitle};
        CString patterns[4] = {pszTag ? pszTag : "", pszOuterHtml ? pszOuterHtml : "",
                               pszInnerHtml ? pszInnerHtml : "", pszTitle ? pszTitle : ""};
        if (!bKeepCase)
            for (auto& p : patterns) p.MakeLower();
        return ForEachElement(*this, [&](IHTMLElement* element) -> int {
            if (!element) return 0;
            if (!ReadText(element, &IHTMLElement::get_tagName, out[0]) ||
                !ReadText(element, &IHTMLElement::get_outerHTML, out[1]) ||
                !ReadText(element, &IHTMLElement::get_innerHTML, out[2]) ||
                !ReadText(element, &IHTMLElement::get_title, out[3]))
                return -1;
            for (int k = 0; k < 4; ++k) {
                if (!use[k]) continue;
                CString value = *out[k];
                if (!bKeepCase) value.MakeLower();
                bool ok = bExact     ? value == patterns[k]
                          : bPattern ? (bKeepCase ? MatchNoCase(patterns[k], value) : Match(patterns[k], value)) != 0
                                     : value.Find(patterns[k]) >= 0;
                if (!ok) return 0;
            }
            if (bClick) element->click();
            return 1;
        });
    });
    for (CString* s : out) s->Empty();
    return found;
}

// Both match the whole of pszText with the CP932-aware matcher; a NULL pattern or text counts as
// empty.
BOOL CIe::MatchNoCase(LPCSTR pszPattern, LPCSTR pszText) { return WildMatch(pszPattern, pszText, true); }

BOOL CIe::Match(LPCSTR pszPattern, LPCSTR pszText) { return WildMatch(pszPattern, pszText, false); }

}  // namespace map_plugin
