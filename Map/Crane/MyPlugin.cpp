/*
 * Drives an external map program through m_mapple for the host. It connects and releases it, shows
 * its window with any saved view, reads its position into m_pPointInfo, and moves it to the point
 * held there. Positions pass as integer milliseconds of arc, which is degrees times 3,600,000.
 * FillPoint and GotoPoint first check the host's read and write flags on CMainApp. Whether the
 * program is registered is checked once, at construction.
 */
#include "MyPlugin.h"

#include <cmath>

#include <map_plugin/main_app.h>
#include <ui/afx_ui.h>

namespace Crane {

using map_plugin::CMainApp;

namespace {

const char kNoAnswer[] = "Crane からの応答がありません。\nしばらくしてから再度実行してみてください。";
const char kReadFailed[] = "取り込みに失敗しました。";

// Degrees to milliseconds of arc, truncated toward zero; false when the result is no 32-bit integer.
bool ToMilliseconds(double degrees, LONG* ms) {
    // The range test is negated so that NaN fails too. Example: 181 degrees gives 651,600,000,
    // which fits, while 600 degrees gives 2,160,000,000, which does not.
    double v = std::trunc(degrees * 3600000.0);
    if (!(v >= -2147483648.0 && v <= 2147483647.0)) return false;
    *ms = static_cast<LONG>(v);
    return true;
}

}  // namespace

// IsInstalled answers this cached value.
CMyPlugin::CMyPlugin() { m_bInstalled = m_mapple.IsRegistered(); }

CMyPlugin::~CMyPlugin() = default;

void CMyPlugin::Init() {
    // The icon is loaded before the base class's Init runs.
    LoadIconBitmap(map_plugin::kIconBitmapId);
    CPlugin::Init();
}

HWND CMyPlugin::GetMapWnd() { return m_mapple.m_hMainWnd; }

BOOL CMyPlugin::IsMapOpen() { return m_mapple.IsAlive(); }

BOOL CMyPlugin::OpenMap(BOOL bOpen) {
    if (bOpen) {
        if (!m_mapple.IsAlive()) m_mapple.Connect(CMapple::kProgId);
    } else if (m_mapple.IsAlive()) {
        // Closing releases only the dispatch. The return value then tells whether the connection
        // is still alive.
        m_mapple.ReleaseDispatch();  // the program keeps running
    }
    return m_mapple.IsAlive();
}

void CMyPlugin::ApplySavedView() {
    // Does nothing unless a view was saved. The window rectangle's four members are passed to
    // MoveWindow as they are.
    if (!m_mapple.m_bViewSaved) return;
    m_mapple.SetZoom(m_mapple.m_nZoom);
    m_mapple.SetMapClass(m_mapple.m_nMapClass);
    const RECT& r = m_mapple.m_rcWindow;
    m_mapple.MoveWindow(r.left, r.top, r.right, r.bottom);
}

BOOL CMyPlugin::ShowMap() {
    // Connects when needed. Even when Connect fails, IsAlive is asked once more before the user is
    // told there is no answer.
    if (!m_mapple.IsAlive() && !m_mapple.Connect(CMapple::kProgId) && !m_mapple.IsAlive()) {
        AfxMessageBox(kNoAnswer, MB_OK);
        return FALSE;
    }
    m_mapple.SetVisible(2);
    if (m_mapple.m_bViewSaved) {
        ApplySavedView();
        m_mapple.Move(m_mapple.m_nLonMs, m_mapple.m_nLatMs);
    }
    return TRUE;
}

BOOL CMyPlugin::FillPoint() {
    if (!CMainApp::m_bCanReadPoint) return FALSE;
    if (!m_mapple.IsAlive()) {
        AfxMessageBox(kReadFailed, MB_OK);
        return FALSE;
    }
    // Milliseconds of arc to degrees: 3600000 gives 1.0.
    m_pPointInfo->latitude = static_cast<double>(m_mapple.GetLat()) / 60 / 60 / 1000;
    m_pPointInfo->longitude = static_cast<double>(m_mapple.GetLon()) / 60 / 60 / 1000;
    return TRUE;
}

BOOL CMyPlugin::GotoPoint() {
    if (!CMainApp::m_bCanWritePoint) return FALSE;
    if (!m_mapple.IsAlive() && !m_mapple.Connect(CMapple::kProgId) && !m_mapple.IsAlive()) {
        AfxMessageBox(kNoAnswer, MB_OK);
        return FALSE;
    }
    LONG latMs = 0, lonMs = 0;
    // A position beyond the program's 32-bit milliseconds is not sent at all.
    if (!ToMilliseconds(m_pPointInfo->latitude, &latMs) || !ToMilliseconds(m_pPointInfo->longitude, &lonMs))
        return FALSE;
    m_mapple.SetVisible(2);
    // The saved zoom, map class and window are applied first. The point then replaces the saved
    // position.
    ApplySavedView();
    m_mapple.Move(lonMs, latMs);
    return TRUE;
}

BOOL CMyPlugin::IsInstalled() { return m_bInstalled; }

}  // namespace Crane
