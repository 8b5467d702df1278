/*
 * Turns a Service description into a map plug-in: Init picks the hosts and start page, FillPoint
 * reads the page's centre through script expressions, and the BuildPointUrl overrides write a
 * stored point into a position URL. A read tries the service's read expressions, then its
 * fallback, sharing one script object that FillPoint releases afterwards. Every read value passes
 * through ToDegrees, which CPluginDms overrides to hand integer units to its subclass.
 */
#include "web_maps/service_plugin.h"

#include <platform/registry_key.h>

#include "web_maps/url_text.h"

namespace web_maps {

using map_plugin::CMainApp;

CServicePlugin::CServicePlugin(const map_plugin::MapPluginDescription& description, const Service& service)
    : m_description(description), m_service(service), m_strHost(service.host ? service.host : ""),
      m_strQueryHost(service.queryHost ? service.queryHost : "") {}

void CServicePlugin::Init() {
    platform::RegistryKey key;
    // The registry's ServiceHost and QueryHost replace the build configuration only when the
    // plug-in key opens.
    if (OpenPluginKey(key, nullptr, false)) {
        key.ReadString("ServiceHost", m_strHost);
        key.ReadString("QueryHost", m_strQueryHost);
    }
    m_strDefaultZoom = m_description.pszDefaultZoom ? m_description.pszDefaultZoom : "";
    m_strZoom = m_strDefaultZoom;
    m_strHomeUrl = ServiceUrl(m_strHost, m_service.homePath ? m_service.homePath : "");
    LoadIconBitmap(map_plugin::kIconBitmapId);
    m_strJsonName = CMainApp::m_strGuid.Left(8) + "_json_";
    LoadSettings();
}

double CServicePlugin::ToDegrees(bool, double value, const ReadBack& read) {
    return value / read.divisor1 / read.divisor2;
}

BOOL CServicePlugin::ReadAttempt(IDispatch*& pScript, const ReadBack& read, double* pLatitude,
                                 double* pLongitude) {
    // An absent attempt fails before any script is fetched, so FillPoint moves on to the fallback.
    if (read.first == nullptr) return FALSE;
    // The fetched script object goes back through pScript, so the fallback reuses it and FillPoint
    // releases it once.
    if (pScript == nullptr) pScript = m_ie.GetScript();
    if (pScript == nullptr) return FALSE;
    double first = 0, second = 0;
    if (!EvaluateNumber(pScript, read.first, read.vt, &first)) return FALSE;
    // Outputs are written only after both values succeed, so a failed attempt leaves latitude and
    // longitude untouched.
    first = ToDegrees(read.firstIsLatitude, first, read);
    if (!EvaluateNumber(pScript, read.second, read.vt, &second)) return FALSE;
    second = ToDegrees(!read.firstIsLatitude, second, read);
    *pLatitude = read.firstIsLatitude ? first : second;
    *pLongitude = read.firstIsLatitude ? second : first;
    return TRUE;
}

BOOL CServicePlugin::ReadFallback(IDispatch*& pScript, double* pLatitude, double* pLongitude) {
    return ReadAttempt(pScript, m_service.fallback, pLatitude, pLongitude);
}

BOOL CServicePlugin::FillPoint() {
    if (!CanReadPoint()) return FALSE;
    IDispatch* script = nullptr;
    double latitude = 0, longitude = 0;
    // || runs the fallback only when the first attempt fails.
    BOOL ok = ReadAttempt(script, m_service.read, &latitude, &longitude) ||
              ReadFallback(script, &latitude, &longitude);
    if (script != nullptr) script->Release();
    if (!ok) return ReadFailed(m_service.failureMessage);
    // Read values stay in the page's datum until both attempts are done, then become Tokyo datum
    // before storing.
    if (m_service.wgs84) Wgs84ToTokyo(&latitude, &longitude);
    return StorePoint(latitude, longitude);
}

CString CServicePlugin::UrlZoom() const { return PercentEncode(m_strZoom); }

CString CServicePlugin::PointUrl(std::initializer_list<CString> values) const {
    return ServiceUrl(m_strHost, FillPlaceholders(m_service.pointUrl, values));
}

CString CPluginWgs84Centre::BuildPointUrl() {
    if (m_pPointInfo == nullptr) return CString();
    double latitude = m_pPointInfo->latitude, longitude = m_pPointInfo->longitude;
    // The stored point is in the Tokyo datum; the URL wants WGS 84, e.g. Fixed(35.5, 6) gives
    // "35.500000".
    TokyoToWgs84(&latitude, &longitude);
    return PointUrl({Fixed(latitude, 6), Fixed(longitude, 6), UrlZoom()});
}

CString CPluginDms::BuildPointUrl() {
    if (m_pPointInfo == nullptr) return CString();
    return DmsUrl(m_service.pointUrl, m_pPointInfo->latitude, m_pPointInfo->longitude, UrlZoom());
}

double CPluginDms::ToDegrees(bool bLatitude, double value, const ReadBack&) {
    const LONG unit = static_cast<LONG>(value);  // the page's values are VT_I4
    return bLatitude ? UnitToLatitude(unit) : UnitToLongitude(unit);
}

CString CPluginDms::DmsUrl(LPCSTR pattern, double dLatitude, double dLongitude, const CString& zoom) const {
    return ServiceUrl(m_strHost, FillPositionTemplate(pattern, DegreesMinutesSeconds(dLongitude),
                                                      DegreesMinutesSeconds(dLatitude), zoom));
}

}  // namespace web_maps
