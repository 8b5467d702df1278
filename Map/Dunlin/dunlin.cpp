#include "dunlin.h"

#include <cmath>
#include <cstring>

#include <desktop_map/desktop_map.h>
#include <platform/win_time.h>

namespace Dunlin {

using desktop_map::GetDispIdByName;

namespace {

HWND WindowOf(LONG handle) { return reinterpret_cast<HWND>(static_cast<LONG_PTR>(handle)); }

// The program that made the window still runs (a crashed one can leave its window behind for a while).
bool ProgramRuns(HWND hWnd) {
    DWORD process = 0;
    if (!GetWindowThreadProcessId(hWnd, &process)) return false;
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
    if (!h) return false;
    CloseHandle(h);
    return true;
}

// A top-level window that a running copy of the class's server executable made.
bool ServerWindowExists(REFCLSID clsid) {
    CString image = desktop_map::ServerImage(clsid);
    if (image.IsEmpty()) return false;
    for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        if (desktop_map::WindowImage(h).CompareNoCase(image) == 0) return true;
    return false;
}

}  // namespace

std::vector<DunlinProduct> DunlinProducts(LPCSTR pszVendorKeyA, LPCSTR pszVendorKeyB) {
    auto key = [](LPCSTR vendor, LPCSTR product) {
        CString k(vendor);
        k += "\\";
        k += product;
        return k;
    };
    return {
        {key(pszVendorKeyA, "DUNLINSV"), "DunlinSV2.Map"},
        {key(pszVendorKeyB, "DUNLINSV"), "DunlinSV.Map"},
        {key(pszVendorKeyB, "DUNLINW3"), "DunlinW3.Map"},
        {key(pszVendorKeyB, "DUNLINW2"), "DunlinW2.Map"},
    };
}

BOOL IsProductInstalled(LPCSTR pszKey) {
    if (!pszKey || !*pszKey) return FALSE;
    CString path("Software\\");
    path += pszKey;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return FALSE;
    char buffer[1024];
    DWORD size = sizeof buffer;
    LONG read = RegQueryValueExA(key, "AppPath", nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS) return FALSE;
    // The text ends at its first NUL within what was read, stored with a NUL or not.
    CString appPath(buffer, static_cast<int>(strnlen(buffer, size < sizeof buffer ? size : sizeof buffer)));
    DWORD attributes = GetFileAttributesA(appPath);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

CString FormatMoveToText(double degrees) {
    double d = std::floor(degrees);
    double m = (degrees - d) * 60;
    double whole = std::floor(m);
    double t = (m - whole) * 60 * 1000;
    CString text;
    text.Format("%.0f", d);
    text.AppendFormat("/%.0f/", whole);
    text.AppendFormat("%.0f", t);
    return text;
}

LONG IDunlin::GetHwndMain() {
    LONG value = 0;
    DISPID id = GetDispIdByName(*this, "HwndMain");
    if (id != -1 && FAILED(GetProperty(id, VT_I4, &value))) value = 0;
    return value;
}

BOOL IDunlin::MoveTo(LPCSTR pszLatitude, LPCSTR pszLongitude) {
    static BYTE params[] = VTS_BSTR VTS_BSTR;
    BOOL result = FALSE;
    DISPID id = GetDispIdByName(*this, "MoveTo");
    if (id != -1) InvokeHelper(id, DISPATCH_METHOD, VT_BOOL, &result, params, pszLatitude, pszLongitude);
    return result;
}

CDunlin::CDunlin(std::vector<DunlinProduct> products) : m_products(std::move(products)) {}

CDunlin::~CDunlin() = default;

BOOL CDunlin::Detect(LPCSTR pszKey, LPCSTR pszProgId) {
    m_strProgId = pszProgId;
    CLSID clsid{};
    return IsProductInstalled(pszKey) && SUCCEEDED(desktop_map::ClsidFromProgId(m_strProgId, &clsid));
}

BOOL CDunlin::DetectAny() {
    for (const DunlinProduct& p : m_products)
        if (Detect(p.strKey, p.strProgId)) return TRUE;
    return FALSE;
}

BOOL CDunlin::IsConnected() {
    return m_lpDispatch && IsWindow(m_hMainWnd) && HasHwndMain();
}

BOOL CDunlin::Connect(LPCSTR pszProgId, LPCSTR pszKey) { return Reach(pszProgId, pszKey) == Reached::Connected; }

CDunlin::Reached CDunlin::Reach(LPCSTR pszProgId, LPCSTR pszKey) {
    if (IsConnected()) return Reached::Connected;
    ReleaseDispatch();
    // While the program's window exists and its program runs, that program is the map: only its own running
    // object will do, and no second copy is started beside it.
    if (IsWindow(m_hMainWnd) && ProgramRuns(m_hMainWnd)) {
        CLSID clsid{};
        if (SUCCEEDED(desktop_map::ClsidFromProgId(m_strProgId, &clsid)) &&
            desktop_map::AttachRunningObject(*this, clsid) == S_OK && WindowOf(GetHwndMain()) == m_hMainWnd)
            return Reached::Connected;
        ReleaseDispatch();  // none, or another copy's
        return Reached::NoMap;
    }
    if (!IsProductInstalled(pszKey)) return Reached::Nothing;
    m_strProgId = pszProgId;
    CLSID clsid{};
    if (FAILED(desktop_map::ClsidFromProgId(m_strProgId, &clsid))) return Reached::Nothing;
    HRESULT attached = desktop_map::AttachRunningObject(*this, clsid);
    if (attached == S_OK) {
        if (!HasHwndMain()) return Reached::Nothing;
        m_hMainWnd = WindowOf(GetHwndMain());
        return HoldsWindow() ? Reached::Connected : Reached::NoMap;
    }
    if (attached != MK_E_UNAVAILABLE) return Reached::Nothing;
    if (ServerWindowExists(clsid)) return Reached::NoMap;  // a copy that registered no object to move it by
    if (!CreateDispatch(m_strProgId)) return Reached::Nothing;
    if (!HasHwndMain()) return Reached::Nothing;
    // The new program may make its main window late: ask for it until it names one, then wait for it to show.
    m_hMainWnd = WindowOf(GetHwndMain());
    long start = platform::ProcessorClock();
    while (!IsWindowVisible(m_hMainWnd) && (platform::ProcessorClock() - start) / 1000.0 < kWaitMs / 1000.0)
        if (!IsWindow(m_hMainWnd)) m_hMainWnd = WindowOf(GetHwndMain());
    return HoldsWindow() ? Reached::Connected : Reached::NoMap;
}

BOOL CDunlin::HasHwndMain() { return GetDispIdByName(*this, "HwndMain") != -1; }

BOOL CDunlin::HoldsWindow() {
    // A program whose window the user closed may run on, its object still naming that window: no one can see a
    // map moved there, so that is no connection.
    if (IsWindow(m_hMainWnd)) return TRUE;
    ReleaseDispatch();
    m_hMainWnd = nullptr;
    return FALSE;
}

BOOL CDunlin::ConnectAny() {
    // A version whose program was reached but gives no map to move ends the search: starting an older one
    // beside it would run two programs.
    for (const DunlinProduct& p : m_products) {
        Reached reached = Reach(p.strProgId, p.strKey);
        if (reached != Reached::Nothing) return reached == Reached::Connected;
    }
    return FALSE;
}

double CDunlin::GetDegrees(LPCSTR pszName) {
    DISPID id = GetDispIdByName(*this, pszName);
    if (id == -1) return 0.0;
    LONG value = 0;
    if (FAILED(GetProperty(id, VT_I4, &value))) value = 0;
    return value / 3600000.0;
}

double CDunlin::GetLatitudeOfMap() { return GetDegrees("LatitudeOfMap"); }

double CDunlin::GetLongitudeOfMap() { return GetDegrees("LongitudeOfMap"); }

}  // namespace Dunlin
