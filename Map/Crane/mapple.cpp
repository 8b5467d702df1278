#include "mapple.h"

#include <desktop_map/desktop_map.h>
#include <platform/win_time.h>

#include <vector>

namespace Crane {

using desktop_map::GetDispIdByName;
using desktop_map::ProcessImage;
using desktop_map::WindowImage;

namespace {

BYTE kNone[] = VTS_NONE;

}  // namespace

void IMapple::SetVisible(LONG nVisible) {
    DISPID id = GetDispIdByName(*this, "Visible");
    if (id != -1) SetProperty(id, VT_I4, nVisible);
}

BOOL IMapple::Move(LONG nLonMs, LONG nLatMs) {
    static BYTE params[] = VTS_I4 VTS_I4;
    BOOL result = FALSE;
    DISPID id = GetDispIdByName(*this, "Move");
    if (id != -1) InvokeHelper(id, DISPATCH_METHOD, VT_BOOL, &result, params, nLonMs, nLatMs);
    return result;
}

BOOL IMapple::MoveWindow(LONG nLeft, LONG nTop, LONG nRight, LONG nBottom) {
    static BYTE params[] = VTS_I4 VTS_I4 VTS_I4 VTS_I4;
    BOOL result = FALSE;
    DISPID id = GetDispIdByName(*this, "MoveWindow");
    if (id != -1) InvokeHelper(id, DISPATCH_METHOD, VT_BOOL, &result, params, nLeft, nTop, nRight, nBottom);
    return result;
}

BOOL IMapple::SetZoom(LONG nZoom) {
    static BYTE params[] = VTS_I4;
    BOOL result = FALSE;
    DISPID id = GetDispIdByName(*this, "SetZoom");
    if (id != -1) InvokeHelper(id, DISPATCH_METHOD, VT_BOOL, &result, params, nZoom);
    return result;
}

BOOL IMapple::SetMapClass(short nMapClass) {
    static BYTE params[] = VTS_I2;
    BOOL result = FALSE;
    DISPID id = GetDispIdByName(*this, "SetMapClass");
    if (id != -1) InvokeHelper(id, DISPATCH_METHOD, VT_BOOL, &result, params, nMapClass);
    return result;
}

LONG IMapple::GetLat() { return GetLong("GetLat"); }

LONG IMapple::GetLon() { return GetLong("GetLon"); }

LONG IMapple::GetLong(LPCSTR pszName) {
    LONG value = 0;
    DISPID id = GetDispIdByName(*this, pszName);
    if (id != -1 && FAILED(InvokeHelper(id, DISPATCH_PROPERTYGET, VT_I4, &value, kNone))) value = 0;
    return value;
}

short IMapple::GetShort(LPCSTR pszName) {
    short value = 0;
    DISPID id = GetDispIdByName(*this, pszName);
    if (id != -1 && FAILED(InvokeHelper(id, DISPATCH_PROPERTYGET, VT_I2, &value, kNone))) value = 0;
    return value;
}

CMapple::CMapple() : m_strTitle("Crane") {
    CoInitialize(nullptr);  // the host's thread stays in the apartment as long as the process lives
}

CMapple::~CMapple() = default;

BOOL CMapple::IsAlive() { return GetDispIdByName(*this, "Visible") != -1; }

BOOL CMapple::IsRegistered() {
    m_strProgId = kProgId;
    CLSID clsid{};
    return SUCCEEDED(desktop_map::ClsidFromProgId(m_strProgId, &clsid));
}

CMapple::Owner CMapple::OwnerOf(HWND hWnd) const {
    // Another program's window may carry the name in its title too (a document named after the map).
    if (m_strServerImage.IsEmpty()) return Owner::Unknown;
    CString image = WindowImage(hWnd);
    if (image.IsEmpty()) return Owner::Unknown;
    return image.CompareNoCase(m_strServerImage) == 0 ? Owner::Program : Owner::Other;
}

BOOL CMapple::TitleMatches(HWND hWnd) const {
    char text[1000];
    GetWindowTextA(hWnd, text, sizeof text);
    CString title(text);
    CString wanted(m_strTitle);
    title.MakeUpper();
    wanted.MakeUpper();
    return title.Find(wanted) >= 0;
}

BOOL CMapple::Connect(LPCSTR pszProgId) {
    if (IsAlive()) {
        ReadViewState();
        return TRUE;
    }
    ReleaseDispatch();
    m_windows.clear();
    for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        if (TitleMatches(h)) m_windows.insert(h);

    m_strProgId = pszProgId;
    CLSID clsid{};
    if (FAILED(desktop_map::ClsidFromProgId(m_strProgId, &clsid))) return FALSE;
    m_strServerImage = desktop_map::ServerImage(clsid);
    HRESULT attached = desktop_map::AttachRunningObject(*this, clsid);
    if (attached == S_OK) {
        FindMainWindow(TRUE);
        return TRUE;
    }
    if (attached != MK_E_UNAVAILABLE) return FALSE;
    if (!CreateDispatch(m_strProgId)) return FALSE;
    FindMainWindow();
    ReadViewState();
    return TRUE;
}

int CMapple::RunningCopies() const {
    if (m_strServerImage.IsEmpty()) return 0;
    std::vector<DWORD> ids(64);
    DWORD bytes = 0;
    for (;;) {
        const DWORD room = static_cast<DWORD>(ids.size() * sizeof(DWORD));
        if (!EnumProcesses(ids.data(), room, &bytes)) return 0;
        if (bytes < room) break;  // a full buffer may have left some out
        ids.resize(ids.size() * 2);
    }
    int copies = 0;
    for (size_t k = 0; k < bytes / sizeof(DWORD); ++k)
        if (ProcessImage(ids[k]).CompareNoCase(m_strServerImage) == 0) ++copies;
    return copies;
}

void CMapple::FindMainWindow(BOOL bAttached) {
    m_hMainWnd = nullptr;
    // Copies of the program share its title and executable and open at the same place, so after attaching a
    // window is the attached copy's own only while that copy is the only one running; with two, none is.
    if (bAttached) {
        if (RunningCopies() != 1) return;  // none either when the program's executable cannot be told
        // A program that already ran has its window among those seen before connecting: take it rather than wait
        // for a new one that never comes.
        for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
            if (m_windows.count(h) && OwnerOf(h) == Owner::Program) {
                m_hMainWnd = h;
                return;
            }
        }
    }
    // A new window: the program's own, or, after starting it, one whose owner cannot be told, where the title
    // alone has to decide; never one that another program made, and after attaching never an undecided one.
    long start = platform::ProcessorClock();
    while (platform::ProcessorClock() - start < kWaitMs) {
        for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
            if (m_windows.count(h) || !TitleMatches(h)) continue;
            const Owner owner = OwnerOf(h);
            if (owner == Owner::Other || (bAttached && owner == Owner::Unknown)) continue;
            // A copy started meanwhile may have made it.
            if (bAttached && RunningCopies() != 1) return;
            m_hMainWnd = h;
            return;
        }
    }
}

void CMapple::ReadViewState() {
    LONG zoom = GetLong("GetZoom");
    short mapClass = GetShort("GetMapClass");
    LONG left = GetLong("GetWindowLeft");
    LONG top = GetLong("GetWindowTop");
    LONG right = GetLong("GetWindowRight");
    LONG bottom = GetLong("GetWindowBottom");
    LONG lat = GetLat();
    LONG lon = GetLon();
    if (!zoom || !mapClass || !left || !top || !right || !bottom || !lat || !lon) return;
    m_nZoom = zoom;
    m_nMapClass = mapClass;
    m_rcWindow = {left, top, right, bottom};
    m_nLatMs = lat;
    m_nLonMs = lon;
    m_bViewSaved = TRUE;
}

}  // namespace Crane
