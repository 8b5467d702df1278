/*
 * Base plugin behaviour: it owns the icon bitmap and the single point record handed to the host,
 * reaches the host table for the registry root and host entries, converts coordinates between the
 * Tokyo datum and WGS84, and builds the plugin's registry key path. ReadPoint and WritePoint set
 * m_pPointInfo around FillPoint and GotoPoint, where derived plugins read or write the position.
 * The base versions of those two only answer the capability flags.
 */
#include "map_plugin/plugin.h"

#include <ui/resources.h>

#include "map_plugin/main_app.h"
#include "map_plugin/point_info.h"

namespace map_plugin {

using App = CMainApp;

CPlugin::CPlugin() = default;

CPlugin::~CPlugin() {
    FreePointInfo(m_pPointInfo);
    m_pPointInfo = nullptr;
    FreeIconBitmap();
}

void CPlugin::Init() { LoadSettings(); }

HBITMAP CPlugin::GetIconBitmap() { return m_hIconBitmap; }

BOOL CPlugin::LoadIconBitmap(UINT nId) {
    // Any previous bitmap is freed first, so a failed load leaves the plugin with no icon rather
    // than the old one.
    FreeIconBitmap();
    // The module that holds the bitmap: the resource module first, then the module itself.
    HINSTANCE hModule = nullptr;
    for (HINSTANCE hCandidate : {AfxGetResourceHandle(), AfxGetInstanceHandle()}) {
        if (hCandidate != nullptr && ui::FindBitmapResource(hCandidate, nId) != nullptr) {
            hModule = hCandidate;
            break;
        }
    }
    if (hModule == nullptr) return FALSE;
    HBITMAP hBitmap = LoadBitmapA(hModule, MAKEINTRESOURCEA(nId));
    if (hBitmap == nullptr) return FALSE;
    m_hIconBitmap = hBitmap;
    return TRUE;
}

void CPlugin::FreeIconBitmap() {
    if (m_hIconBitmap != nullptr) DeleteObject(m_hIconBitmap);
    m_hIconBitmap = nullptr;
}

BOOL CPlugin::ShowMap() { return App::m_bCanShowMap; }

PointInfo* CPlugin::ReadPoint() {
    if (!App::m_bCanReadPoint) return nullptr;
    // Freeing the previous record here invalidates any pointer the host kept from an earlier
    // ReadPoint.
    FreePointInfo(m_pPointInfo);
    m_pPointInfo = AllocPointInfo();
    if (m_pPointInfo == nullptr) return nullptr;
    // On failure the new record is freed and null returned; on success the plugin keeps ownership
    // until the next ReadPoint, WritePoint or its destruction.
    if (!FillPoint()) {
        FreePointInfo(m_pPointInfo);
        m_pPointInfo = nullptr;
    }
    return m_pPointInfo;
}

BOOL CPlugin::WritePoint(PointInfo* pPoint) {
    if (!App::m_bCanWritePoint || pPoint == nullptr) return FALSE;
    // The host may hand back the record ReadPoint gave it: its position is taken before that record goes.
    PointInfo own{};
    if (pPoint == m_pPointInfo) {
        InitPointInfo(&own);
        own.latitude = pPoint->latitude;
        own.longitude = pPoint->longitude;
        pPoint = &own;
    }
    // Apart from the case above, pPoint stays the host's: m_pPointInfo points at it only while
    // GotoPoint runs and is reset on both the normal and the exception path, so the plugin never
    // frees it.
    FreePointInfo(m_pPointInfo);
    m_pPointInfo = pPoint;
    BOOL bResult = FALSE;
    try {
        bResult = GotoPoint();
    } catch (...) {
        m_pPointInfo = nullptr;
        throw;
    }
    m_pPointInfo = nullptr;
    return bResult;
}

BOOL CPlugin::FillPoint() { return App::m_bCanReadPoint; }

BOOL CPlugin::GotoPoint() { return App::m_bCanWritePoint; }

void CPlugin::LoadSettings() {}

void CPlugin::SaveSettings() {}

LPCSTR CPlugin::GetRegistryRoot() {
    // Null when the host table has no registry-root entry.
    if (App::m_HostFunction.GetRegistryRoot == nullptr) return nullptr;
    return App::m_HostFunction.GetRegistryRoot();
}

#define PINLORE_MAP_HOST_FORWARD_(n)                                                    \
    void CPlugin::HostEntry##n() {                                                       \
        if (App::m_HostFunction.HostEntry##n != nullptr) App::m_HostFunction.HostEntry##n(); \
    }
// Defines HostEntry1 to HostEntry6, each calling the host's entry of that number only when the
// host supplied it.
PINLORE_MAP_HOST_FORWARD_(1)
PINLORE_MAP_HOST_FORWARD_(2)
PINLORE_MAP_HOST_FORWARD_(3)
PINLORE_MAP_HOST_FORWARD_(4)
PINLORE_MAP_HOST_FORWARD_(5)
PINLORE_MAP_HOST_FORWARD_(6)
#undef PINLORE_MAP_HOST_FORWARD_

// Both results come from the values as passed in; the terms are added from left to right.
void CPlugin::TokyoToWgs84(double* pLat, double* pLon) {
    // A null pointer leaves both values unchanged; for example (35, 135) becomes about (35.003216,
    // 134.997218).
    if (pLat == nullptr || pLon == nullptr) return;
    const double lat = *pLat;
    const double lon = *pLon;
    *pLat = lat - 0.00010695 * lat + 0.000017464 * lon + 0.0046017;
    *pLon = lon - 0.000046038 * lat - 0.000083043 * lon + 0.01004;
}

// Uses its own coefficients, so it only approximately reverses TokyoToWgs84; a null pointer leaves
// both values unchanged.
void CPlugin::Wgs84ToTokyo(double* pLat, double* pLon) {
    if (pLat == nullptr || pLon == nullptr) return;
    const double lat = *pLat;
    const double lon = *pLon;
    *pLat = lat + 0.00010696 * lat - 0.000017467 * lon - 0.004602;
    *pLon = lon + 0.000046047 * lat + 0.000083049 * lon - 0.010041;
}

bool CPlugin::OpenPluginKey(platform::RegistryKey& key, LPCSTR pszSubKey, bool bCreate) {
    // Closing first means a failed open leaves the key closed rather than still holding an earlier
    // key.
    key.Close();
    LPCSTR pszRoot = GetRegistryRoot();
    if (pszRoot == nullptr) return false;
    // With root R, GUID G and sub-key SetPosition, the path is R\Option\MapPlugin\G\SetPosition
    // under HKEY_CURRENT_USER; bCreate chooses creating over opening an existing key.
    CString strPath = CString(pszRoot) + "\\Option\\MapPlugin\\" + App::m_strGuid;
    if (pszSubKey != nullptr) strPath += CString("\\") + pszSubKey;
    return bCreate ? key.Create(HKEY_CURRENT_USER, strPath) : key.Open(HKEY_CURRENT_USER, strPath);
}

}  // namespace map_plugin
