/*
 * Plugin that shows its map in a browser: it creates the browser on demand, and navigates to the
 * home URL or a point URL. It reads values back by evaluating script on the page, or by fetching
 * JSON over HTTP and parsing it with the page's own JSON object. The zoom setting lives in the
 * SetPosition sub-key of the plugin's registry key. Init must run before QueryJson, since it fixes
 * the script variable name the parsed JSON is stored under.
 */
#include "map_plugin/plugin_ie.h"

#include <platform/nls.h>
#include <platform/numbers.h>
#include <platform/registry_key.h>
#include <ui/afx_ui.h>

#include "map_plugin/main_app.h"

namespace map_plugin {

using App = CMainApp;

namespace {

constexpr const char* kSetPosition = "SetPosition";

// A VARIANT cleared when it goes out of scope.
struct Variant {
    VARIANT v;
    Variant() { VariantInit(&v); }
    ~Variant() { VariantClear(&v); }
    // Copying is deleted so each VARIANT is cleared exactly once.
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
};

// Sets the script object's variable through IDispatchEx, creating it when the page has none.
BOOL SetScriptVariable(IDispatch* pScript, LPCSTR pszName, VARIANT* pValue) {
    IDispatchEx* scriptEx = nullptr;
    if (FAILED(pScript->QueryInterface(IID_IDispatchEx, reinterpret_cast<void**>(&scriptEx))) || !scriptEx)
        return FALSE;
    BOOL ok = FALSE;
    BSTR name = AllocAnsiBstr(pszName);
    DISPID id = DISPID_UNKNOWN;
    // fdexNameEnsure creates the member when it is missing, and the name is matched
    // case-sensitively.
    if (name && SUCCEEDED(scriptEx->GetDispID(name, fdexNameEnsure | fdexNameCaseSensitive, &id))) {
        DISPID put = DISPID_PROPERTYPUT;
        // A property put needs its single argument named DISPID_PROPERTYPUT: one argument, one
        // named argument.
        DISPPARAMS params{pValue, &put, 1, 1};
        ok = SUCCEEDED(scriptEx->InvokeEx(id, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr,
                                          nullptr));
    }
    // Reached on every path after the interface was obtained, so the name and the interface are
    // released even when the lookup fails.
    SysFreeString(name);
    scriptEx->Release();
    return ok;
}

}  // namespace

CPluginIe::CPluginIe() {
    CoInitialize(nullptr);
    // One slot, so EvalScript can assign index 0 without growing the array.
    m_args.SetSize(1);
}

CPluginIe::~CPluginIe() = default;

void CPluginIe::Init() {
    // The variable name is the first eight characters of the GUID plus "_json_", e.g.
    // "ABCDEFGH_json_" for a GUID starting "ABCDEFGH"; a shorter GUID is used whole.
    m_strJsonName = App::m_strGuid.Left(8) + "_json_";
    LoadSettings();
}

HWND CPluginIe::GetMapWnd() { return m_ie.GetHwnd(); }

BOOL CPluginIe::IsMapOpen() { return m_ie.IsValid(); }

BOOL CPluginIe::OpenMap(BOOL bOpen) {
    // Opening an already open browser answers TRUE without creating another; closing always
    // answers TRUE.
    if (bOpen) return m_ie.IsValid() ? TRUE : m_ie.CreateBrowser();
    if (m_ie.IsValid()) m_ie.Quit();
    return TRUE;
}

BOOL CPluginIe::ShowMap() {
    if (!App::m_bCanShowMap) return FALSE;
    // One creation attempt is made and the second check decides, so a failed creation answers
    // FALSE instead of navigating.
    if (!m_ie.IsValid()) m_ie.CreateBrowser();
    if (!m_ie.IsValid()) return FALSE;
    m_ie.Navigate(m_strHomeUrl, 0, nullptr, nullptr, nullptr, 0);
    return TRUE;
}

BOOL CPluginIe::GotoPoint() {
    if (!App::m_bCanWritePoint) return FALSE;
    if (!m_ie.IsValid()) m_ie.CreateBrowser();
    if (!m_ie.IsValid()) return FALSE;
    m_ie.Navigate(BuildPointUrl(), 0, nullptr, nullptr, nullptr, 0);
    return TRUE;
}

BOOL CPluginIe::CanReadPoint() { return App::m_bCanReadPoint && m_ie.IsValid(); }

BOOL CPluginIe::FillPoint() { return CanReadPoint(); }

CString CPluginIe::BuildPointUrl() { return CString(); }

CString CPluginIe::BuildQueryUrl(double, double) { return CString(); }

BOOL CPluginIe::EvalScript(IDispatch* pScript, LPCSTR pszCode, VARIANT* pResult) {
    if (pszCode == nullptr) return FALSE;
    m_args[0] = pszCode;
    // The code reaches the page's eval as its single argument.
    return m_ie.InvokeMethodEx(pScript, "eval", m_args, pResult);
}

BOOL CPluginIe::Evaluate(IDispatch* pScript, LPCSTR pszCode, VARIANT* pResult) {
    return EvalScript(pScript, pszCode, pResult);
}

BOOL CPluginIe::EvaluateNumber(IDispatch* pScript, LPCSTR pszCode, VARTYPE vt, double* pValue) {
    Variant result;
    // The result type must equal vt exactly, with no coercion; only VT_I4, VT_R8 and VT_BSTR are
    // accepted, and pValue is written only on success.
    if (!Evaluate(pScript, pszCode, &result.v) || result.v.vt != vt) return FALSE;
    switch (vt) {
        case VT_I4: *pValue = result.v.lVal; return TRUE;
        case VT_R8: *pValue = result.v.dblVal; return TRUE;
        case VT_BSTR: *pValue = crt32::atof(NarrowBstr(result.v.bstrVal)); return TRUE;
        default: return FALSE;
    }
}

BOOL CPluginIe::StorePoint(double dLatitude, double dLongitude) {
    // Works only while m_pPointInfo holds a record, that is during ReadPoint's FillPoint or
    // WritePoint's GotoPoint.
    if (m_pPointInfo == nullptr) return FALSE;
    m_pPointInfo->latitude = dLatitude;
    m_pPointInfo->longitude = dLongitude;
    return TRUE;
}

BOOL CPluginIe::ReadFailed(LPCSTR pszMessage) {
    // Answers FALSE so a failing read can return this call directly after telling the user.
    AfxMessageBox(pszMessage, MB_OK);
    return FALSE;
}

BOOL CPluginIe::QueryJson(double a, double b, VARIANT* pResult, IDispatch* pScript) {
    if (pResult == nullptr) return FALSE;
    // pResult is initialised first, so the caller may clear it even when this fails early.
    VariantInit(pResult);
    // Only a script fetched here is released at the end; a pScript passed in stays the caller's.
    IDispatch* owned = pScript == nullptr ? m_ie.GetScript() : nullptr;
    IDispatch* script = pScript != nullptr ? pScript : owned;
    if (script == nullptr) return FALSE;
    BOOL ok = FALSE;
    CString text;
    if (m_ie.HttpGetText(BuildQueryUrl(a, b), nullptr, nullptr, text)) {
        // When the page already has a variable of that name, its value is returned and the fetched
        // text is not parsed.
        ok = m_ie.GetScriptProperty(script, m_strJsonName, pResult);
        if (!ok) {
            // The page's own JSON.parse makes the value; the text reaches the page only as its argument.
            Variant json, parsed;
            CStringArray args;
            args.Add(text);
            ok = m_ie.GetScriptProperty(script, "JSON", &json.v) && json.v.vt == VT_DISPATCH &&
                 json.v.pdispVal != nullptr && m_ie.InvokeMethod(json.v.pdispVal, "parse", args, &parsed.v) &&
                 SetScriptVariable(script, m_strJsonName, &parsed.v) &&
                 m_ie.GetScriptProperty(script, m_strJsonName, pResult);
        }
    }
    if (owned != nullptr) owned->Release();
    return ok;
}

// Shows a box if the page script has eval, then one box listing every member name, each followed
// by ", ".
void CPluginIe::ShowScriptMembers() {
    IDispatch* script = m_ie.GetScript();
    if (script == nullptr) return;
    IDispatchEx* scriptEx = nullptr;
    if (SUCCEEDED(script->QueryInterface(IID_IDispatchEx, reinterpret_cast<void**>(&scriptEx))) && scriptEx) {
        DISPID id = DISPID_UNKNOWN;
        BSTR eval = AllocAnsiBstr("eval");
        if (eval && SUCCEEDED(scriptEx->GetDispID(eval, fdexNameCaseSensitive, &id))) AfxMessageBox("eval", MB_OK);
        SysFreeString(eval);
        CString list;
        id = DISPID_STARTENUM;
        // Enumeration starts at DISPID_STARTENUM and ends as soon as GetNextDispID answers
        // anything but S_OK.
        while (scriptEx->GetNextDispID(fdexEnumAll, id, &id) == S_OK) {
            BSTR name = nullptr;
            if (SUCCEEDED(scriptEx->GetMemberName(id, &name))) list += NarrowBstr(name) + ", ";
            SysFreeString(name);
        }
        AfxMessageBox(list, MB_OK);
        scriptEx->Release();
    }
    script->Release();
}

void CPluginIe::LoadSettings() {
    platform::RegistryKey key;
    // Opens without creating, so a missing key leaves m_strZoom as it was.
    if (!OpenPluginKey(key, kSetPosition, false)) return;
    key.ReadString("Zoom", m_strZoom);  // only a non-empty REG_SZ replaces the zoom
}

void CPluginIe::SaveSettings() {
    platform::RegistryKey key;
    // Creates the key path when it is missing, then stores the current zoom.
    if (OpenPluginKey(key, kSetPosition, true)) key.WriteString("Zoom", m_strZoom);
}

}  // namespace map_plugin
