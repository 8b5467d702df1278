/*
 * The host's calls go to one CDunlin client built from the configured product list. The
 * constructor records once whether any version is installed. Opening, showing and moving connect
 * on demand through ConnectAny, which tries the versions newest first. FillPoint only reads from a
 * connection that already exists, while GotoPoint connects first when needed. Closing releases
 * only the dispatch, so the program and its kept window handle survive, and the next Reach then
 * accepts only that same program's object.
 */
#include "MyPlugin.h"

#include <cstdlib>

#include <map_plugin/main_app.h>
#include <ui/afx_ui.h>

namespace Dunlin {

using map_plugin::CMainApp;

namespace {

const char kNoAnswer[] = "Dunlinからの応答がありません。\nしばらくしてから再度実行してみてください。";
const char kReadFailed[] = "取り込みに失敗しました。";

// An unset variable and an empty one both give the fallback.
const char* FromEnvironment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

}  // namespace

std::vector<DunlinProduct> ConfiguredProducts() {
    return DunlinProducts(FromEnvironment("PINLORE_DUNLIN_VENDOR_KEY_A", kDefaultVendorKeys.pszA),
                          FromEnvironment("PINLORE_DUNLIN_VENDOR_KEY_B", kDefaultVendorKeys.pszB));
}

// DetectAny calls Detect for each product in turn, so m_strProgId is left at the matching ProgID,
// or at the last one tried when none matches.
CMyPlugin::CMyPlugin() : m_dunlin(ConfiguredProducts()) {
    CoInitialize(nullptr);  // the host's thread stays in the apartment as long as the process lives
    m_bInstalled = m_dunlin.DetectAny();
}

CMyPlugin::~CMyPlugin() = default;

void CMyPlugin::Init() {
    LoadIconBitmap(map_plugin::kIconBitmapId);
    CPlugin::Init();
}

HWND CMyPlugin::GetMapWnd() { return m_dunlin.m_hMainWnd; }

BOOL CMyPlugin::IsMapOpen() { return m_dunlin.IsConnected(); }

// Either way the answer is the connection state afterwards, so a close that released the object
// answers FALSE.
BOOL CMyPlugin::OpenMap(BOOL bOpen) {
    if (bOpen) {
        if (!m_dunlin.IsConnected()) m_dunlin.ConnectAny();
    } else if (IsWindow(m_dunlin.m_hMainWnd)) {
        // Reach will then reattach only to the running object whose HwndMain is this same window,
        // and will start no second copy.
        m_dunlin.ReleaseDispatch();  // the window handle stays and the program keeps running
    }
    return m_dunlin.IsConnected();
}

BOOL CMyPlugin::ShowMap() {
    if (m_dunlin.IsConnected() || m_dunlin.ConnectAny()) return TRUE;
    AfxMessageBox(kNoAnswer, MB_OK);
    return FALSE;
}

BOOL CMyPlugin::FillPoint() {
    // When the capability is off, this answers FALSE without a message.
    if (!CMainApp::m_bCanReadPoint) return FALSE;
    if (!m_dunlin.IsConnected()) {
        AfxMessageBox(kReadFailed, MB_OK);
        return FALSE;
    }
    // GetDegrees divides thousandths of an arc-second by 3600000, so 126000000 gives 35.0, and an
    // unresolved name gives 0.
    m_pPointInfo->latitude = m_dunlin.GetLatitudeOfMap();
    m_pPointInfo->longitude = m_dunlin.GetLongitudeOfMap();
    return TRUE;
}

BOOL CMyPlugin::GotoPoint() {
    if (!CMainApp::m_bCanWritePoint) return FALSE;
    if (!m_dunlin.IsConnected() && !m_dunlin.ConnectAny() && !m_dunlin.IsConnected()) {
        AfxMessageBox(kNoAnswer, MB_OK);
        return FALSE;
    }
    // For example, 139.7525 splits into 139 degrees and 45.15 minutes, which gives "139/45/9000".
    CString latitude = FormatMoveToText(m_pPointInfo->latitude);
    CString longitude = FormatMoveToText(m_pPointInfo->longitude);
    m_dunlin.MoveTo(latitude, longitude);
    return TRUE;
}

// This is fixed at construction and never detected again.
BOOL CMyPlugin::IsInstalled() { return m_bInstalled; }

}  // namespace Dunlin
