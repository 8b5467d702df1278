// The Internet Explorer driver embedded in every web-map plug-in object: one browser window driven through
// COM automation. No operation throws: every failure answers 0, NULL or an empty text.
#pragma once

#include "platform/collections.h"
#include "platform/com.h"
#include "platform/cstring.h"
#include "platform/exdisp.h"
#include "platform/mshtml.h"
#include "platform/msxml.h"

namespace map_plugin {

// A COM string as CP932 text, and back, in the thread's ANSI code page; AllocAnsiBstr answers NULL (NULL text:
// an empty string) when memory runs out.
CString NarrowBstr(BSTR b);
BSTR AllocAnsiBstr(LPCSTR text);

class CIe {
public:
    CIe();
    CIe(const CIe&) = delete;
    CIe& operator=(const CIe&) = delete;
    // Releases the browser, then balances the owner's CoInitialize.
    virtual ~CIe();

    virtual IWebBrowser2* GetBrowser();  // not add-referenced
    virtual HWND GetHwnd();
    virtual BOOL IsValid();
    virtual BOOL CreateBrowser();
    virtual BOOL AttachBrowser(LPCSTR pszTitle);
    virtual CString GetFullName();
    virtual CString GetType();
    virtual CString GetLocationName();
    virtual CString GetLocationUrl();
    virtual void Navigate(LPCSTR pszUrl, DWORD dwFlags, LPCSTR pszTargetFrame, LPCSTR pszHeaders,
                          LPCSTR pszPostData, int nPostLength);
    virtual void Refresh();
    virtual void Stop();
    virtual void GoBack();
    virtual void GoForward();
    virtual void Quit();
    virtual BOOL WaitReady(int nTimeout);
    virtual BOOL IsBusy();
    virtual READYSTATE GetReadyState();
    virtual IDispatch* GetDocument();  // caller releases
    // Patterns of the criteria in use; for a criterion not in use a non-NULL string receives the value found.
    virtual BOOL FindAnchor(BOOL bClick, BOOL bFocus, BOOL bUseName, BOOL bUseText, BOOL bUseTitle, BOOL bUseHref,
                            CString* pName, CString* pText, CString* pTitle, CString* pHref);
    virtual BOOL FindInput(BOOL bClick, BOOL bSelect, BOOL bSetValue, BOOL bSetChecked, BOOL bUseType, BOOL bUseName,
                           BOOL bUseValue, LPCSTR pszType, LPCSTR pszName, LPCSTR pszValue, BOOL bChecked,
                           LPCSTR pszNewValue);
    virtual BOOL FindOption(BOOL bClick, BOOL bUseValue, BOOL bUseText, LPCSTR pszValue, LPCSTR pszText);
    virtual BOOL FindElement(BOOL bExact, BOOL bPattern, BOOL bKeepCase, BOOL bClick, BOOL bUseTag,
                             BOOL bUseOuterHtml, BOOL bUseInnerHtml, BOOL bUseTitle, LPCSTR pszTag,
                             LPCSTR pszOuterHtml, LPCSTR pszInnerHtml, LPCSTR pszTitle, CString* pTag,
                             CString* pOuterHtml, CString* pInnerHtml, CString* pTitle);
    virtual IHTMLDocument2* GetHtmlDocument();  // caller releases
    virtual IXMLHTTPRequest* HttpRequest(LPCSTR pszUrl, LPCSTR pszUser, LPCSTR pszPassword);  // caller releases
    virtual BOOL HttpGetText(LPCSTR pszUrl, LPCSTR pszUser, LPCSTR pszPassword, CString& strText);
    virtual IDispatch* GetScript();  // caller releases
    virtual BOOL InvokeMethod(IDispatch* pScript, LPCSTR pszName, const CStringArray& args, VARIANT* pResult);
    virtual BOOL InvokeMethodEx(IDispatch* pScript, LPCSTR pszName, const CStringArray& args, VARIANT* pResult);
    virtual BOOL ExecScript(LPCSTR pszCode, VARIANT* pResult);
    virtual BOOL GetScriptProperty(IDispatch* pObject, LPCSTR pszName, VARIANT* pResult);
    virtual BOOL GetInputValue(LPCSTR pszName, CString& strValue);
    virtual BOOL MatchNoCase(LPCSTR pszPattern, LPCSTR pszText);
    virtual BOOL Match(LPCSTR pszPattern, LPCSTR pszText);

protected:
    IWebBrowser2* m_pBrowser = nullptr;
    HWND m_hWnd = nullptr;

private:
    void Release();
    CString BrowserText(HRESULT (STDMETHODCALLTYPE IWebBrowser2::*get)(BSTR*));
    void BrowserCommand(HRESULT (STDMETHODCALLTYPE IWebBrowser2::*command)());
    HWND ReadHwnd();
    BOOL Invoke(bool ex, IDispatch* pScript, LPCSTR pszName, const CStringArray& args, VARIANT* pResult);
};

}  // namespace map_plugin
