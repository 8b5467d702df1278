// The class library's automation client: COleDispatchDriver over the COM stand-in.
//
// It keeps the class library's shape (attach, create by ProgID, release, InvokeHelper with its parameter-type
// strings, GetProperty and SetProperty), but where the class library throws an OLE exception these answer the
// failure as an HRESULT (InvokeHelper, GetProperty, SetProperty) or FALSE (CreateDispatch).
//
// Parameter-type strings are runs of VTS_* bytes (static BYTE parms[] = VTS_I4 VTS_I4;), one a parameter in parameter order; the arguments follow as
// C variadic arguments of these types: VTS_I2 short, VTS_I4 LONG, VTS_R8 double, VTS_BOOL BOOL, VTS_BSTR a
// NUL-terminated CP932 text (LPCSTR; passed as a BSTR made for the call), VTS_DISPATCH LPDISPATCH, VTS_VARIANT
// const VARIANT*. Results by vtRet: VT_EMPTY none, VT_I2 short*, VT_I4 LONG*, VT_R8 double*, VT_BOOL BOOL*,
// VT_BSTR CString*, VT_DISPATCH LPDISPATCH* (a reference the caller releases), VT_VARIANT VARIANT* (the caller
// clears it). A result of another numeric type than asked is converted between I2, I4, R8 and BOOL.
#pragma once

#include "platform/com.h"
#include "platform/cstring.h"

#ifdef _WIN32
#include <afxdisp.h>
#else

typedef IDispatch* LPDISPATCH;
typedef IUnknown* LPUNKNOWN;

#define VTS_NONE ""
#define VTS_I2 "\x02"
#define VTS_I4 "\x03"
#define VTS_R8 "\x05"
#define VTS_BSTR "\x08"
#define VTS_DISPATCH "\x09"
#define VTS_BOOL "\x0B"
#define VTS_VARIANT "\x0C"

class COleDispatchDriver {
public:
    COleDispatchDriver() = default;
    explicit COleDispatchDriver(LPDISPATCH lpDispatch, BOOL bAutoRelease = TRUE)
        : m_lpDispatch(lpDispatch), m_bAutoRelease(bAutoRelease) {}
    ~COleDispatchDriver() { ReleaseDispatch(); }
    COleDispatchDriver(const COleDispatchDriver&) = delete;
    COleDispatchDriver& operator=(const COleDispatchDriver&) = delete;

    // Takes the interface over (any held one is released first); with bAutoRelease the driver releases it.
    void AttachDispatch(LPDISPATCH lpDispatch, BOOL bAutoRelease = TRUE);
    // Hands the interface over to the caller; the driver is empty afterwards.
    LPDISPATCH DetachDispatch();
    // Releases the interface when auto-release is set; the driver is empty afterwards in any case.
    void ReleaseDispatch();

    // Creates a new object of the class (CoCreateInstance with CLSCTX_ALL, then OleRun) and attaches its
    // IDispatch; any held interface is released first. FALSE, and nothing held, on any failure.
    BOOL CreateDispatch(REFCLSID clsid);
    BOOL CreateDispatch(LPCSTR lpszProgID);

    HRESULT InvokeHelper(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, const BYTE* pbParamInfo, ...);
    HRESULT InvokeHelperV(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, const BYTE* pbParamInfo,
                          va_list argList);
    HRESULT GetProperty(DISPID dwDispID, VARTYPE vtProp, void* pvProp) const;
    // One argument of the type vtProp follows, as for InvokeHelper. vtProp is a VARTYPE taken in its promoted
    // form, the only form va_start may start from.
    HRESULT SetProperty(DISPID dwDispID, int vtProp, ...);

    LPDISPATCH m_lpDispatch = nullptr;
    BOOL m_bAutoRelease = TRUE;
};

#endif  // _WIN32
