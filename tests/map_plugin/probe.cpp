// A map plug-in on the framework whose map is a position kept in memory, so the framework's record handling,
// settings and page paths can be driven through a real module. It has no bitmap 1000.
//   GotoPoint: fails for a latitude outside [-90, 90], else opens the map and moves it there.
//   FillPoint: the map's position; fails while the map is closed.
//   LoadSettings / SaveSettings: count themselves in the DWORDs "Loads" / "Saves" of the plug-in's key.
//   The option page (dialog 384, one edit 1203) counts ApplySettings in "Applies".
#include <map_plugin/main_app.h>
#include <map_plugin/option.h>
#include <map_plugin/plugin.h>
#include <ui/resources.h>

#include <iterator>

namespace MapProbe {
namespace {

struct Map {
    BOOL open = FALSE;
    double latitude = 0;
    double longitude = 0;
} g_map;

void Count(map_plugin::CPlugin& plugin, LPCSTR pszName) {
    platform::RegistryKey key;
    if (!plugin.OpenPluginKey(key, nullptr, true)) return;
    DWORD n = 0;
    key.ReadDword(pszName, n);
    key.WriteDword(pszName, n + 1);
}

const ui::DialogControl kPageControls[] = {
    {ui::ControlKind::Edit, 1203, "", 35, 20, 50, 12, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0},
};
const ui::DialogTemplate kPage = {384, 0x0411, WS_CHILD | DS_CONTROL, WS_EX_CONTROLPARENT, 0, 0, 257, 266, nullptr,
                                  "MS UI Gothic", 9, kPageControls, std::size(kPageControls)};
const ui::ModuleResources kResources(ui::ThisModule(), {&kPage}, {});

}  // namespace

class CMyPlugin : public map_plugin::CPlugin {
public:
    void Init() override {
        LoadIconBitmap(map_plugin::kIconBitmapId);
        CPlugin::Init();
    }
    HWND GetMapWnd() override { return nullptr; }
    BOOL IsMapOpen() override { return g_map.open; }
    BOOL OpenMap(BOOL bOpen) override {
        g_map.open = bOpen;
        return TRUE;
    }
    BOOL ShowMap() override { return g_map.open = TRUE; }
    BOOL FillPoint() override {
        if (!g_map.open) return FALSE;
        m_pPointInfo->latitude = g_map.latitude;
        m_pPointInfo->longitude = g_map.longitude;
        return TRUE;
    }
    BOOL GotoPoint() override {
        const double lat = m_pPointInfo->latitude;
        if (!(lat >= -90 && lat <= 90)) return FALSE;
        g_map = {TRUE, lat, m_pPointInfo->longitude};
        return TRUE;
    }
#ifdef PROBE_FLAGS_OFF
    // A plug-in object that never looks at the capability flags itself: only the entries guard them.
    PointInfo* ReadPoint() override {
        static PointInfo record{};
        record.latitude = g_map.latitude;
        record.longitude = g_map.longitude;
        return &record;
    }
    BOOL WritePoint(PointInfo* pPoint) override {
        g_map = {TRUE, pPoint ? pPoint->latitude : 0, pPoint ? pPoint->longitude : 0};
        return TRUE;
    }
#endif
    void LoadSettings() override { Count(*this, "Loads"); }
    void SaveSettings() override { Count(*this, "Saves"); }
};

class CProbePage : public CDialogOption {
public:
    using CDialogOption::CDialogOption;
    void OnInitPage() override {}
    void ShowSettings(BOOL) override {}
    void ShowSavedSettings() override {}
    void ApplySettings(BOOL) override {
        if (map_plugin::CMainApp::m_pPlugin != nullptr) Count(*map_plugin::CMainApp::m_pPlugin, "Applies");
    }
};

class CMyOption : public map_plugin::COption {
public:
    BOOL CreatePage(HWND hParent) override {
        if (!COption::CreatePage(hParent)) return FALSE;
        CWnd* pParent = CWnd::FromHandle(hParent);
        m_pPage = new CProbePage(kPage.id, pParent);
        m_pPage->Create(kPage.id, pParent);
        return TRUE;
    }
};

// PROBE_NO_SHOW_WRITE builds the variant that may only read; PROBE_FLAGS_OFF one that may only show.
#ifdef PROBE_NO_SHOW_WRITE
constexpr BOOL kShowWrite = FALSE;
#else
constexpr BOOL kShowWrite = TRUE;
#endif
#ifdef PROBE_FLAGS_OFF
constexpr BOOL kReadWrite = FALSE;
#else
constexpr BOOL kReadWrite = TRUE;
#endif

constexpr map_plugin::MapPluginDescription kDeliverable{
    .pszDisplayName = "Probe",
    .pszDescription = "Probe Plugin",
    .pszGuid = "00000000-0000-4000-8000-0000000000AA",
    .bCanShowMap = kShowWrite,
    .bCanReadPoint = kReadWrite,
    .bCanWritePoint = kShowWrite && kReadWrite,
};

}  // namespace MapProbe

PINLORE_MAP_PLUGIN_APP(MapProbe, MapProbe::kDeliverable, MapProbe::CMyPlugin, MapProbe::CMyOption);
