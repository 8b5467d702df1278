// The plug-in base of the web maps: one browser window driven through CIe, the service's start page, the zoom
// that goes into the position URLs, and the read-back of the map's centre by evaluating script in the page.
// A deliverable's CMyPlugin supplies the service's data (Init, FillPoint, BuildPointUrl).
#pragma once

#include "map_plugin/ie.h"
#include "map_plugin/plugin.h"

namespace map_plugin {

// The message of a failed read-back.
inline constexpr const char* kReadFailureMessage =
    "取り込みに失敗しました。\n\n地図上に地点が設定された状態で実行してください。";

class CPluginIe : public CPlugin {
public:
    // Initialises COM on the host's thread; CIe's destructor balances it.
    CPluginIe();
    ~CPluginIe() override;

    void Init() override;
    HWND GetMapWnd() override;
    BOOL IsMapOpen() override;
    BOOL OpenMap(BOOL bOpen) override;
    BOOL ShowMap() override;
    BOOL FillPoint() override;
    BOOL GotoPoint() override;
    void LoadSettings() override;
    void SaveSettings() override;

    virtual CString BuildPointUrl();
    virtual CString BuildQueryUrl(double a, double b);
    // Defines the page variable m_strJsonName from the JSON text at BuildQueryUrl (a, b) once per page and answers
    // its value. The text is handed to the page's JSON.parse as data, never run as script.
    virtual BOOL QueryJson(double a, double b, VARIANT* pResult, IDispatch* pScript);
    virtual BOOL EvalScript(IDispatch* pScript, LPCSTR pszCode, VARIANT* pResult);
    virtual BOOL Evaluate(IDispatch* pScript, LPCSTR pszCode, VARIANT* pResult);
    virtual void ShowScriptMembers();

    // For the zoom page.
    const CString& GetZoom() const { return m_strZoom; }
    const CString& GetDefaultZoom() const { return m_strDefaultZoom; }
    void SetZoom(const CString& strZoom) { m_strZoom = strZoom; }

protected:
    // Step 1 of every read-back: the capability and an open browser window; no message when either is missing.
    BOOL CanReadPoint();
    // Evaluates pszCode; its value as a number when it has type vt: VT_I4 and VT_R8 as they are, VT_BSTR as
    // the decimal number its text begins with. False for a failed evaluation or another type.
    BOOL EvaluateNumber(IDispatch* pScript, LPCSTR pszCode, VARTYPE vt, double* pValue);
    // The last step: the position into the record.
    BOOL StorePoint(double dLatitude, double dLongitude);
    // A failed read-back: the message box (OK button) and 0.
    BOOL ReadFailed(LPCSTR pszMessage = kReadFailureMessage);

    CIe m_ie;
    CString m_strHomeUrl;
    CString m_strJsonName;
    CString m_strZoom;
    CString m_strDefaultZoom;
    CStringArray m_args;
};

}  // namespace map_plugin
