// The plug-in object of a web-map service as data: its start page, the script expressions that read the map's
// centre (with a fallback where the service has one), their unit and the page's datum, and its hosts.
#pragma once

#include <initializer_list>

#include <map_plugin/main_app.h>
#include <map_plugin/plugin_ie.h>

namespace web_maps {

// One read-back attempt: two expressions, evaluated in this order, whose values must have type vt; a value
// becomes degrees as value / divisor1 / divisor2.
struct ReadBack {
    LPCSTR first = nullptr;  // nullptr: no such attempt
    LPCSTR second = nullptr;
    bool firstIsLatitude = false;
    VARTYPE vt = VT_EMPTY;
    double divisor1 = 1;
    double divisor2 = 1;
};

struct Service {
    LPCSTR homePath = nullptr;  // nullptr: the start page is the host alone
    ReadBack read{};
    ReadBack fallback{};
    bool wgs84 = false;  // the page works in WGS 84: read values are converted to the Tokyo datum
    LPCSTR failureMessage = map_plugin::kReadFailureMessage;
    LPCSTR pointUrl = nullptr;  // path and query of the position URL, where the format is shared
    // Build configuration; the deliverable's registry values ServiceHost and QueryHost replace them.
    LPCSTR host = nullptr;
    LPCSTR queryHost = nullptr;
};

class CServicePlugin : public map_plugin::CPluginIe {
public:
    CServicePlugin(const map_plugin::MapPluginDescription& description, const Service& service);

    // Default zoom, zoom, start page, icon, page variable name, stored settings.
    void Init() override;
    // The first read-back, then the fallback; one message box when both fail.
    BOOL FillPoint() override;

    const CString& Host() const { return m_strHost; }
    const CString& QueryHost() const { return m_strQueryHost; }

protected:
    // A page value in degrees.
    virtual double ToDegrees(bool bLatitude, double value, const ReadBack& read);
    // After a failed first attempt: the service's fallback expressions. The script object is fetched when
    // there is none yet, and released by FillPoint.
    virtual BOOL ReadFallback(IDispatch*& pScript, double* pLatitude, double* pLongitude);
    BOOL ReadAttempt(IDispatch*& pScript, const ReadBack& read, double* pLatitude, double* pLongitude);
    // The zoom as it enters a URL.
    CString UrlZoom() const;
    // The position URL: the service's pointUrl with its placeholders filled in order, on the service's host.
    CString PointUrl(std::initializer_list<CString> values) const;

    const map_plugin::MapPluginDescription& m_description;
    const Service& m_service;
    CString m_strHost;
    CString m_strQueryHost;
};

// Osprey, Lark, Robin and Starling: the position URL carries latitude and longitude converted to WGS 84 with
// six decimals, then the zoom, in the service's pointUrl format.
class CPluginWgs84Centre : public CServicePlugin {
public:
    using CServicePlugin::CServicePlugin;
    CString BuildPointUrl() override;
};

// Heron and Wren: the page answers integer units that the deliverable turns into degrees; the position URL is
// the pointUrl template with $E := longitude and $N := latitude as degree-minute-second text and $Z := zoom.
class CPluginDms : public CServicePlugin {
public:
    using CServicePlugin::CServicePlugin;
    CString BuildPointUrl() override;
    virtual double UnitToLatitude(LONG value) = 0;
    virtual double UnitToLongitude(LONG value) = 0;

protected:
    double ToDegrees(bool bLatitude, double value, const ReadBack& read) override;
    // pattern on the service's host with $E := dLongitude, $N := dLatitude (degree-minute-second texts), $Z := zoom.
    CString DmsUrl(LPCSTR pattern, double dLatitude, double dLongitude, const CString& zoom) const;
};

}  // namespace web_maps
