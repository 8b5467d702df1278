/*
 * Drives an IDispatch object by DISPID. The driver holds one dispatch pointer, which
 * CreateDispatch makes from a CLSID or ProgID or AttachDispatch hands over, and releases it only
 * if it was attached with auto-release. InvokeHelperV packs variadic arguments into VARIANTs,
 * calls Invoke, frees what it made and converts the result into the caller's variable through
 * StoreResult; GetProperty and SetProperty wrap it.
 */
#include "platform/afxdisp.h"

#include <cstring>
#include <vector>

namespace {

// The result as the caller asked for it; DISP_E_TYPEMISMATCH when it cannot be.
HRESULT NumberOf(const VARIANT& v, double* out) {
    // Every number goes through a double, so any numeric kind can be asked for as any other;
    // VT_BOOL gives -1 for true, the value of VARIANT_TRUE.
    switch (v.vt) {
        case VT_I2: *out = v.iVal; return S_OK;
        case VT_I4: *out = v.lVal; return S_OK;
        case VT_R8: *out = v.dblVal; return S_OK;
        case VT_BOOL: *out = v.boolVal ? -1 : 0; return S_OK;
        default: return DISP_E_TYPEMISMATCH;
    }
}

// VT_VARIANT and VT_DISPATCH move the value out and reset v, so the VariantClear that follows does
// not release what the caller now owns. VT_BSTR copies narrowed text and leaves the string in v to
// be freed there. Other kinds are converted from a number.
HRESULT StoreResult(VARIANT& v, VARTYPE vtRet, void* pvRet) {
    switch (vtRet) {
        case VT_VARIANT:
            *static_cast<VARIANT*>(pvRet) = v;
            VariantInit(&v);
            return S_OK;
        case VT_BSTR:
            if (v.vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
            *static_cast<CString*>(pvRet) = com::Narrow(v.bstrVal).c_str();
            return S_OK;
        case VT_DISPATCH:
            if (v.vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
            *static_cast<LPDISPATCH*>(pvRet) = v.pdispVal;
            VariantInit(&v);
            return S_OK;
        default: break;
    }
    double d = 0;
    if (HRESULT hr = NumberOf(v, &d); FAILED(hr)) return hr;
    switch (vtRet) {
        case VT_I2:
            // Out-of-range values are refused before the cast, which is undefined for a double
            // beyond the target type: 70000 asked for as VT_I2 fails, and 3.9 gives 3.
            if (d < -32768.0 || d > 32767.0) return DISP_E_TYPEMISMATCH;
            *static_cast<short*>(pvRet) = static_cast<short>(d);
            return S_OK;
        case VT_I4:
            if (d < -2147483648.0 || d > 2147483647.0) return DISP_E_TYPEMISMATCH;
            *static_cast<LONG*>(pvRet) = static_cast<LONG>(d);
            return S_OK;
        case VT_R8: *static_cast<double*>(pvRet) = d; return S_OK;
        case VT_BOOL: *static_cast<BOOL*>(pvRet) = d != 0; return S_OK;
        default: return DISP_E_BADVARTYPE;
    }
}

}  // namespace

// The old pointer is released under the old auto-release flag before the new one is taken. There
// is no AddRef, so the caller hands over its reference.
void COleDispatchDriver::AttachDispatch(LPDISPATCH lpDispatch, BOOL bAutoRelease) {
    ReleaseDispatch();
    m_lpDispatch = lpDispatch;
    m_bAutoRelease = bAutoRelease;
}

// No Release: the reference goes to the caller.
LPDISPATCH COleDispatchDriver::DetachDispatch() {
    LPDISPATCH p = m_lpDispatch;
    m_lpDispatch = nullptr;
    return p;
}

void COleDispatchDriver::ReleaseDispatch() {
    LPDISPATCH p = m_lpDispatch;
    m_lpDispatch = nullptr;
    if (p && m_bAutoRelease) p->Release();
}

// ReleaseDispatch runs first, so any failure leaves the driver empty. The IUnknown reference is
// dropped either way; the IDispatch reference from QueryInterface is attached with auto-release.
BOOL COleDispatchDriver::CreateDispatch(REFCLSID clsid) {
    ReleaseDispatch();
    IUnknown* unknown = nullptr;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&unknown))))
        return FALSE;
    LPDISPATCH dispatch = nullptr;
    HRESULT hr = OleRun(unknown);
    if (SUCCEEDED(hr)) hr = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    unknown->Release();
    if (FAILED(hr)) return FALSE;
    AttachDispatch(dispatch, TRUE);
    return TRUE;
}

BOOL COleDispatchDriver::CreateDispatch(LPCSTR lpszProgID) {
    if (!lpszProgID) return FALSE;
    std::u16string wide = com::Widen(lpszProgID);
    CLSID clsid{};
    if (FAILED(CLSIDFromProgID(wide.c_str(), &clsid))) return FALSE;
    return CreateDispatch(clsid);
}

HRESULT COleDispatchDriver::InvokeHelper(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet,
                                         const BYTE* pbParamInfo, ...) {
    va_list args;
    va_start(args, pbParamInfo);
    HRESULT hr = InvokeHelperV(dwDispID, wFlags, vtRet, pvRet, pbParamInfo, args);
    va_end(args);
    return hr;
}

HRESULT COleDispatchDriver::InvokeHelperV(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet,
                                          const BYTE* pbParamInfo, va_list argList) {
    if (!m_lpDispatch) return E_POINTER;
    if (vtRet != VT_EMPTY && !pvRet) return E_POINTER;
    // Each byte of pbParamInfo is one argument's VARTYPE and a NUL ends it, so its length is the
    // count. Example: {VT_I4, VT_BSTR, 0} with 5 and "x" fills params[1] with I4 5 and params[0]
    // with the BSTR.
    size_t count = pbParamInfo ? std::strlen(reinterpret_cast<const char*>(pbParamInfo)) : 0;
    // The last parameter goes first in rgvarg.
    std::vector<VARIANT> params(count);
    for (VARIANT& v : params) VariantInit(&v);
    auto clear = [&params] {
        for (VARIANT& v : params) VariantClear(&v);
    };
    for (size_t i = 0; i < count; ++i) {
        VARIANT& v = params[count - 1 - i];
        VARTYPE vt = pbParamInfo[i];
        switch (vt) {
            case VT_I2: v.iVal = static_cast<SHORT>(va_arg(argList, int)); break;
            case VT_I4: v.lVal = va_arg(argList, LONG); break;
            case VT_R8: v.dblVal = va_arg(argList, double); break;
            case VT_BOOL: v.boolVal = va_arg(argList, BOOL) ? VARIANT_TRUE : VARIANT_FALSE; break;
            case VT_BSTR: {
                LPCSTR text = va_arg(argList, LPCSTR);
                v.bstrVal = com::AllocBstr(text ? text : "");
                if (!v.bstrVal) {
                    clear();
                    return E_OUTOFMEMORY;
                }
                break;
            }
            case VT_DISPATCH:
                v.pdispVal = va_arg(argList, LPDISPATCH);
                // AddRef, so that clear() releasing it leaves the caller's own reference in place.
                if (v.pdispVal) v.pdispVal->AddRef();
                break;
            case VT_VARIANT: {
                const VARIANT* from = va_arg(argList, const VARIANT*);
                if (!from) {
                    clear();
                    return E_INVALIDARG;
                }
                if (HRESULT hr = VariantCopy(&v, from); FAILED(hr)) {
                    clear();
                    return hr;
                }
                // VariantCopy already set vt to the source's type; continue keeps it from being
                // overwritten with VT_VARIANT.
                continue;
            }
            default:
                clear();
                return DISP_E_BADVARTYPE;
        }
        v.vt = vt;
    }

    // A property put names its single argument DISPID_PROPERTYPUT, as IDispatch::Invoke requires.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS dp{params.empty() ? nullptr : params.data(), nullptr, static_cast<UINT>(count), 0};
    if (wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        dp.rgdispidNamedArgs = &named;
        dp.cNamedArgs = 1;
    }
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO excep;
    std::memset(&excep, 0, sizeof excep);
    UINT argErr = 0;
    HRESULT hr = m_lpDispatch->Invoke(dwDispID, IID_NULL, 0, wFlags, &dp, vtRet == VT_EMPTY ? nullptr : &result,
                                      &excep, &argErr);
    // Arguments and exception strings are freed whatever the outcome. excep was zeroed and
    // SysFreeString ignores null, so fields Invoke left unset cost nothing.
    clear();
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrHelpFile);
    if (SUCCEEDED(hr) && vtRet != VT_EMPTY) hr = StoreResult(result, vtRet, pvRet);
    // Frees whatever StoreResult did not take over.
    VariantClear(&result);
    return hr;
}

HRESULT COleDispatchDriver::GetProperty(DISPID dwDispID, VARTYPE vtProp, void* pvProp) const {
    return const_cast<COleDispatchDriver*>(this)->InvokeHelper(dwDispID, DISPATCH_PROPERTYGET, vtProp, pvProp,
                                                               nullptr);
}

// vtProp is an int because va_start on a parameter of a promoted type such as VARTYPE is
// undefined. A dispatch value is assigned by reference with PROPERTYPUTREF.
HRESULT COleDispatchDriver::SetProperty(DISPID dwDispID, int vtProp, ...) {
    BYTE params[2] = {static_cast<BYTE>(vtProp), 0};
    va_list args;
    va_start(args, vtProp);
    WORD flags = (vtProp == VT_DISPATCH) ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT;
    HRESULT hr = InvokeHelperV(dwDispID, flags, VT_EMPTY, nullptr, params, args);
    va_end(args);
    return hr;
}
