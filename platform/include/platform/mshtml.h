// The page's document, window and element interfaces: the members the driver calls.
#pragma once
#include "platform/com.h"

#ifdef _WIN32
#include <mshtml.h>
#else

// Identifiers defined in the platform library; QueryInterface with one of them reaches the
// matching interface below from an IDispatch, such as what item or get_Script answers.
extern const IID IID_IHTMLDocument2;
extern const IID IID_IHTMLWindow2;
extern const IID IID_IHTMLElementCollection;
extern const IID IID_IHTMLElement;
extern const IID IID_IHTMLAnchorElement;
extern const IID IID_IHTMLInputElement;
extern const IID IID_IHTMLOptionElement;

// Declared ahead because IHTMLDocument2's getters hand out pointers to them before they are
// defined.
struct IHTMLWindow2;
struct IHTMLElementCollection;

// Each interface derives from IDispatch, so its own members follow IDispatch's in the virtual
// table in declaration order; implementations and callers must agree on this order.
struct IHTMLDocument2 : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_Script(IDispatch** p) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_all(IHTMLElementCollection** p) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_title(BSTR* p) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_parentWindow(IHTMLWindow2** p) = 0;

protected:
    // Protected and not virtual: deleting through an interface pointer does not compile, so an
    // object's lifetime is left to its reference count.
    ~IHTMLDocument2() = default;
};

struct IHTMLWindow2 : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE execScript(BSTR code, BSTR language, VARIANT* pvarRet) = 0;

protected:
    ~IHTMLWindow2() = default;
};

struct IHTMLElementCollection : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_length(LONG* p) = 0;
    // Answers an IDispatch, not an element; QueryInterface with IID_IHTMLElement or a more
    // specific identifier reaches the element's members.
    virtual HRESULT STDMETHODCALLTYPE item(VARIANT name, VARIANT index, IDispatch** pdisp) = 0;

protected:
    ~IHTMLElementCollection() = default;
};

struct IHTMLElement : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_tagName(BSTR* p) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_title(BSTR* p) = 0;
    virtual HRESULT STDMETHODCALLTYPE click() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_innerHTML(BSTR* p) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_outerHTML(BSTR* p) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_outerText(BSTR* p) = 0;

protected:
    ~IHTMLElement() = default;
};

struct IHTMLAnchorElement : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_href(BSTR* p) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_name(BSTR* p) = 0;
    virtual HRESULT STDMETHODCALLTYPE focus() = 0;

protected:
    ~IHTMLAnchorElement() = default;
};

struct IHTMLInputElement : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_type(BSTR* p) = 0;
    // By COM convention the callee only reads an in BSTR such as v, while each BSTR a get_ member
    // writes out belongs to the caller, who frees it.
    virtual HRESULT STDMETHODCALLTYPE put_value(BSTR v) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_value(BSTR* p) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_name(BSTR* p) = 0;
    virtual HRESULT STDMETHODCALLTYPE select() = 0;
    virtual HRESULT STDMETHODCALLTYPE put_checked(VARIANT_BOOL v) = 0;

protected:
    ~IHTMLInputElement() = default;
};

struct IHTMLOptionElement : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE put_selected(VARIANT_BOOL v) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_value(BSTR* p) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_text(BSTR* p) = 0;

protected:
    ~IHTMLOptionElement() = default;
};

#endif  // _WIN32
