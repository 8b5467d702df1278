#include "desktop_map/desktop_map.h"

#include <platform/nls.h>

#include <string>

namespace desktop_map {
namespace {

std::u16string WidenBytes(LPCSTR psz) {
    std::u16string wide;
    for (const char* p = psz; p && *p; ++p) wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    return wide;
}

}  // namespace

DISPID GetDispIdByName(COleDispatchDriver& driver, LPCSTR pszName) {
    if (!driver.m_lpDispatch) return -1;
    IDispatch* dispatch = nullptr;
    if (FAILED(driver.m_lpDispatch->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))) || !dispatch)
        return -1;
    std::u16string name = WidenBytes(pszName);
    LPOLESTR names[1] = {name.data()};
    DISPID id = -1;
    HRESULT hr = dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id);
    dispatch->Release();
    return SUCCEEDED(hr) ? id : -1;
}

HRESULT ClsidFromProgId(LPCSTR pszProgId, CLSID* pClsid) {
    std::u16string wide = WidenBytes(pszProgId);
    return CLSIDFromProgID(wide.c_str(), pClsid);
}

HRESULT AttachRunningObject(COleDispatchDriver& driver, REFCLSID clsid) {
    IUnknown* running = nullptr;
    if (FAILED(GetActiveObject(clsid, nullptr, &running)) || !running) return MK_E_UNAVAILABLE;
    IDispatch* dispatch = nullptr;
    HRESULT hr = running->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    running->Release();
    if (FAILED(hr) || !dispatch) return FAILED(hr) ? hr : E_NOINTERFACE;
    driver.AttachDispatch(dispatch, TRUE);
    return S_OK;
}

}  // namespace desktop_map
