// The browser application object and the shell window list: the members the driver calls.
#pragma once
#include "platform/com.h"

#ifdef _WIN32
#include <exdisp.h>
#else

// The readiness stages of a browser as get_ReadyState reports them, numbered upward from 0 to
// READYSTATE_COMPLETE as the last.
typedef enum tagREADYSTATE {
    READYSTATE_UNINITIALIZED = 0,
    READYSTATE_LOADING = 1,
    READYSTATE_LOADED = 2,
    READYSTATE_INTERACTIVE = 3,
    READYSTATE_COMPLETE = 4,
} READYSTATE;

// A CLSID names an object class to create and an IID the interface to ask of it; each class here
// is paired with its interface.
extern const CLSID CLSID_InternetExplorer;
extern const IID IID_IWebBrowser2;
extern const CLSID CLSID_ShellWindows;
extern const IID IID_IShellWindows;

struct IWebBrowser2 : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE GoBack() = 0;
    virtual HRESULT STDMETHODCALLTYPE GoForward() = 0;
    virtual HRESULT STDMETHODCALLTYPE Refresh() = 0;
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    // The URL travels as a BSTR; the optional arguments come as VARIANT pointers.
    virtual HRESULT STDMETHODCALLTYPE Navigate(BSTR URL, VARIANT* Flags, VARIANT* TargetFrameName, VARIANT* PostData,
                                               VARIANT* Headers) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Document(IDispatch** ppDisp) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Type(BSTR* Type) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_LocationName(BSTR* LocationName) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_LocationURL(BSTR* LocationURL) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Busy(VARIANT_BOOL* pBool) = 0;
    virtual HRESULT STDMETHODCALLTYPE Quit() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HWND(SHANDLE_PTR* pHWND) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FullName(BSTR* FullName) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Visible(VARIANT_BOOL Value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ReadyState(READYSTATE* plReadyState) = 0;

protected:
    // Protected, so code that holds an interface pointer cannot delete the object through it.
    ~IWebBrowser2() = default;
};

// The shell window list: get_Count gives how many entries it holds, and Item takes the index
// inside a VARIANT and answers that entry's IDispatch.
struct IShellWindows : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_Count(LONG* Count) = 0;
    virtual HRESULT STDMETHODCALLTYPE Item(VARIANT index, IDispatch** Folder) = 0;

protected:
    ~IShellWindows() = default;
};

#endif  // _WIN32
