// The map family's plug-in object: the operations behind the map entries, the point record, the icon, the
// host-table forwarders and the datum conversion. A deliverable's CMyPlugin derives it.
#pragma once

#include <platform/platform.h>
#include <platform/registry_key.h>
#include <ui/win_ui.h>

#include <pinlore_abi/map_plugin.h>

namespace map_plugin {

class CPlugin {
public:
    CPlugin();
    virtual ~CPlugin();
    CPlugin(const CPlugin&) = delete;
    CPlugin& operator=(const CPlugin&) = delete;

    virtual void Init();
    virtual HBITMAP GetIconBitmap();
    virtual BOOL LoadIconBitmap(UINT nId);
    virtual void FreeIconBitmap();
    virtual HWND GetMapWnd() = 0;
    virtual BOOL IsMapOpen() = 0;
    virtual BOOL OpenMap(BOOL bOpen) = 0;
    virtual BOOL ShowMap();
    virtual PointInfo* ReadPoint();
    virtual BOOL WritePoint(PointInfo* pPoint);
    virtual BOOL FillPoint();
    virtual BOOL GotoPoint();
    virtual void LoadSettings();
    virtual void SaveSettings();
    // NULL while the host's table holds no entry (before Initialize) or the host answers none.
    virtual LPCSTR GetRegistryRoot();
    virtual void HostEntry1();
    virtual void HostEntry2();
    virtual void HostEntry3();
    virtual void HostEntry4();
    virtual void HostEntry5();
    virtual void HostEntry6();
    virtual void TokyoToWgs84(double* pLat, double* pLon);
    virtual void Wgs84ToTokyo(double* pLat, double* pLon);

    // The plug-in's key under HKEY_CURRENT_USER: root + "\Option\MapPlugin\" + GUID, and "\" + pszSubKey when
    // given; opened, or created when bCreate, with full access. False, and nothing touched, without a root.
    bool OpenPluginKey(platform::RegistryKey& key, LPCSTR pszSubKey, bool bCreate);

protected:
    HBITMAP m_hIconBitmap = nullptr;
    PointInfo* m_pPointInfo = nullptr;
};

}  // namespace map_plugin
