// The map plug-in module's application object and its process-wide state.
#pragma once

#include <type_traits>

#include <platform/module_startup.h>
#include <platform/module_state.h>
#include <platform/platform.h>
#include <platform/version.h>
#include <ui/resources.h>

#include <pinlore_abi/map_plugin.h>

namespace map_plugin {

class CPlugin;
class COption;

// The plug-in icon every deliverable hands to the host: 16 x 16 pixels.
constexpr UINT kIconBitmapId = 1000;
// Dialog 384, the zoom page, carried by every deliverable.
extern const ui::DialogTemplate kZoomPageDialog;

// One deliverable as data: identity, capabilities, default zoom and the background of its icon.
struct MapPluginDescription {
    const char* pszDisplayName = "";
    const char* pszDescription = "";
    const char* pszGuid = "";  // 36 upper-case hex characters, no braces; also the name of its registry key
    BOOL bCanShowMap = FALSE;
    BOOL bCanReadPoint = FALSE;
    BOOL bCanWritePoint = FALSE;
    const char* pszDefaultZoom = nullptr;  // nullptr: keeps no zoom; "": a zoom without an option page
    COLORREF crIcon = 0;
    platform::VersionResource version = {};
};

// The version resource of a map deliverable: only the file name (InternalName and OriginalFilename) and the
// product name differ between them.
constexpr platform::VersionResource Version(const char* pszFileName, const char* pszProductName) {
    return platform::ModuleVersion(0x0411, 1200, {1, 0, 91, 1}, "PinloreMapmaker Plugin", pszFileName, pszProductName);
}

class CMainApp : public CWinApp {
public:
    CMainApp();
    ~CMainApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    virtual void RegisterPlugin() = 0;
    virtual void LoadSettings();
    virtual void SaveSettings();

    // Registration steps shared by every deliverable: identity and flags, then the plug-in object (given the
    // description when it takes one) and the option object.
    template <class TPlugin, class TOption>
    static void Register(const MapPluginDescription& description) {
        RegisterIdentity(description);
        TPlugin* plugin;
        if constexpr (std::is_constructible_v<TPlugin, const MapPluginDescription&>)
            plugin = new TPlugin(description);
        else
            plugin = new TPlugin;
        m_pPlugin = plugin;
        m_pOption = new TOption;
        // A desktop-map plug-in shows its map only when its program is installed.
        if constexpr (requires { plugin->IsInstalled(); }) m_bCanShowMap = plugin->IsInstalled();
    }
    static void RegisterIdentity(const MapPluginDescription& description);

    // The module's state: defined in the deliverable's translation unit by PINLORE_MAP_PLUGIN_STATE(), so that
    // it is constructed before theApp and destroyed after it.
    static CMainApp* m_pThis;
    static MapPlrFunction m_HostFunction;
    static CPlugin* m_pPlugin;
    static COption* m_pOption;
    static DWORD m_dwHostData;
    static BOOL m_bInitialized;
    static BOOL m_bCanShowMap;
    static BOOL m_bCanReadPoint;
    static BOOL m_bCanWritePoint;
    static CString m_strDisplayName;
    static CString m_strDescription;
    static CString m_strGuid;
};

}  // namespace map_plugin

#define PINLORE_MAP_PLUGIN_STATE()                                  \
    map_plugin::CMainApp* map_plugin::CMainApp::m_pThis = nullptr;  \
    MapPlrFunction map_plugin::CMainApp::m_HostFunction = {};       \
    map_plugin::CPlugin* map_plugin::CMainApp::m_pPlugin = nullptr; \
    map_plugin::COption* map_plugin::CMainApp::m_pOption = nullptr; \
    DWORD map_plugin::CMainApp::m_dwHostData = 0;                   \
    BOOL map_plugin::CMainApp::m_bInitialized = FALSE;              \
    BOOL map_plugin::CMainApp::m_bCanShowMap = FALSE;               \
    BOOL map_plugin::CMainApp::m_bCanReadPoint = FALSE;             \
    BOOL map_plugin::CMainApp::m_bCanWritePoint = FALSE;            \
    CString map_plugin::CMainApp::m_strDisplayName;                 \
    CString map_plugin::CMainApp::m_strDescription;                 \
    CString map_plugin::CMainApp::m_strGuid

// The module's state, its version resource, its application object theApp in namespace ns, whose registration
// creates TPlugin and TOption from description, and its start-up object.
#define PINLORE_MAP_PLUGIN_APP(ns, description, TPlugin, TOption)                   \
    PINLORE_MAP_PLUGIN_STATE();                                                     \
    namespace ns {                                                                  \
    PLATFORM_VERSION_RESOURCE((description).version);                               \
    class CMyMainApp : public map_plugin::CMainApp {                                \
    public:                                                                         \
        void RegisterPlugin() override { Register<TPlugin, TOption>(description); } \
    };                                                                              \
    CMyMainApp theApp;                                                              \
    }                                                                               \
    static platform::CModuleStartup s_moduleStartup(ns::theApp)

// A deliverable: its icon bitmap (a placeholder picture on the description's colour) and its application.
#define PINLORE_MAP_PLUGIN_MODULE(ns, description, TPlugin, TOption)  \
    static const ui::ModuleResources s_mapPluginResources(            \
        ui::ThisModule(), {&map_plugin::kZoomPageDialog},             \
        {{map_plugin::kIconBitmapId, 16, 16, (description).crIcon}}); \
    PINLORE_MAP_PLUGIN_APP(ns, description, TPlugin, TOption)
