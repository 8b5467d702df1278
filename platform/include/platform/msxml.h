// The XML HTTP request object: the members the driver calls.
#pragma once
#include "platform/com.h"

#ifdef _WIN32
#include <msxml.h>
#else

// The class to create and the interface asked of it; the object is reached through
// IXMLHTTPRequest's members, after IDispatch's.
extern const CLSID CLSID_XMLHTTPRequest;
extern const IID IID_IXMLHTTPRequest;

struct IXMLHTTPRequest : IDispatch {
    // open comes before setRequestHeader and send; get_status and get_responseText then answer the
    // outcome of send.
    virtual HRESULT STDMETHODCALLTYPE open(BSTR bstrMethod, BSTR bstrUrl, VARIANT varAsync, VARIANT bstrUser,
                                           VARIANT bstrPassword) = 0;
    virtual HRESULT STDMETHODCALLTYPE setRequestHeader(BSTR bstrHeader, BSTR bstrValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE send(VARIANT varBody) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_status(LONG* plStatus) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_responseText(BSTR* pbstrBody) = 0;

protected:
    ~IXMLHTTPRequest() = default;
};

#endif  // _WIN32
