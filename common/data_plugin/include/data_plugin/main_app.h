// The data plug-in module's application object and its process-wide state.
#pragma once

#include <initializer_list>
#include <vector>

#include <platform/module_startup.h>
#include <platform/module_state.h>
#include <platform/platform.h>

#include <pinlore_abi/data_plugin.h>

namespace data_plugin {

class CPlugin;
class CGrid;
class COption;

// One deliverable's registration data: identity, capabilities, limits and extras.
struct PluginIdentity {
    const char* pszDisplayName;
    const char* pszDescription;
    const char* pszGuid;                         // 36 upper-case hex characters, no braces
    std::initializer_list<const char*> extensions;  // with their dots, in filter order
    BOOL bExportTarget;                          // flag A
    BOOL bCanImport;                             // flag R
    BOOL bCanExport;                             // flag W
    BOOL bCanExtraOperation;                     // flag T
    BOOL bPointLimitOption;                      // flag O
    int nDefaultPointLimit;                      // -1: none
    int nMaxPointLimit;                          // -1: none
    std::initializer_list<int> pointLimitChoices = {};
    std::initializer_list<const char*> modes = {};
    // Offered as a folder record when this folder exists inside the user's application-data folder.
    const char* pszAppDataFolder = nullptr;
    const char* pszFolderLabel = nullptr;
};

class CMainApp : public CWinApp {
public:
    CMainApp();
    ~CMainApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    virtual void RegisterPlugin() = 0;
    virtual void LoadSettings();
    virtual void SaveSettings();

    // Registration steps shared by every deliverable; the deliverable names its own object classes.
    template <class TPlugin, class TGrid, class TOption>
    static void Register(const PluginIdentity& id) {
        RegisterIdentity(id);
        m_pPlugin = new TPlugin;
        m_pGrid = new TGrid;
        m_pOption = new TOption;
    }
    static void RegisterIdentity(const PluginIdentity& id);
    static CString MakeFilter(const CString& strDisplayName, const CStringArray& astrExtensions);

    // The module's state: defined in the deliverable's MainApp.cpp by PINLORE_DATA_PLUGIN_STATE(),
    // so that it is constructed before theApp and destroyed after it.
    static CMainApp* m_pThis;
    static CPlugin* m_pPlugin;
    static CGrid* m_pGrid;
    static COption* m_pOption;
    static DWORD m_dwHostData;
    static BOOL m_bInitialized;
    static BOOL m_bExportTarget;
    static BOOL m_bCanImport;
    static BOOL m_bCanExport;
    static BOOL m_bCanExtraOperation;
    static BOOL m_bPointLimitOption;
    static CString m_strDisplayName;
    static CString m_strDescription;
    static CString m_strGuid;
    static CStringArray m_astrModes;
    static CStringArray m_astrExtensions;
    static CString m_strFilter;
    static int m_nDefaultPointLimit;
    static int m_nMaxPointLimit;
    static std::vector<_FOLDERINFO> m_aFolderInfo;
    static std::vector<int> m_anPointLimitChoices;
    static DataPlrFunction m_HostFunction;
};

// True when pszPath (with a backslash appended if it has none) names an existing directory.
BOOL DirectoryExists(LPCSTR pszPath);

}  // namespace data_plugin

#define PINLORE_DATA_PLUGIN_STATE()                                                   \
    data_plugin::CMainApp* data_plugin::CMainApp::m_pThis = nullptr;                  \
    data_plugin::CPlugin* data_plugin::CMainApp::m_pPlugin = nullptr;                 \
    data_plugin::CGrid* data_plugin::CMainApp::m_pGrid = nullptr;                     \
    data_plugin::COption* data_plugin::CMainApp::m_pOption = nullptr;                 \
    DWORD data_plugin::CMainApp::m_dwHostData = 0;                                    \
    BOOL data_plugin::CMainApp::m_bInitialized = FALSE;                               \
    BOOL data_plugin::CMainApp::m_bExportTarget = FALSE;                              \
    BOOL data_plugin::CMainApp::m_bCanImport = FALSE;                                 \
    BOOL data_plugin::CMainApp::m_bCanExport = FALSE;                                 \
    BOOL data_plugin::CMainApp::m_bCanExtraOperation = FALSE;                         \
    BOOL data_plugin::CMainApp::m_bPointLimitOption = FALSE;                          \
    CString data_plugin::CMainApp::m_strDisplayName;                                  \
    CString data_plugin::CMainApp::m_strDescription;                                  \
    CString data_plugin::CMainApp::m_strGuid;                                         \
    CStringArray data_plugin::CMainApp::m_astrModes;                                  \
    CStringArray data_plugin::CMainApp::m_astrExtensions;                             \
    CString data_plugin::CMainApp::m_strFilter;                                       \
    int data_plugin::CMainApp::m_nDefaultPointLimit = -1;                             \
    int data_plugin::CMainApp::m_nMaxPointLimit = -1;                                 \
    std::vector<_FOLDERINFO> data_plugin::CMainApp::m_aFolderInfo;                    \
    std::vector<int> data_plugin::CMainApp::m_anPointLimitChoices;                    \
    DataPlrFunction data_plugin::CMainApp::m_HostFunction = {}

#define PINLORE_DATA_PLUGIN_STARTUP(app) static platform::CModuleStartup s_moduleStartup(app)

// The module of one deliverable: its state, its application object theApp in namespace ns, whose registration
// creates the deliverable's CMyPlugin, CMyGrid and CMyOption, and its start-up object. identity is the
// parenthesised list of PluginIdentity's fields.
#define PINLORE_DATA_PLUGIN_FIELDS_(...) __VA_ARGS__
#define PINLORE_DATA_PLUGIN_MODULE(ns, identity)                                                   \
    PINLORE_DATA_PLUGIN_STATE();                                                                   \
    namespace ns {                                                                                 \
    class CMyMainApp : public data_plugin::CMainApp {                                              \
    public:                                                                                        \
        void RegisterPlugin() override {                                                           \
            Register<CMyPlugin, CMyGrid, CMyOption>(                                               \
                data_plugin::PluginIdentity{PINLORE_DATA_PLUGIN_FIELDS_ identity});                \
        }                                                                                          \
    };                                                                                             \
    CMyMainApp theApp;                                                                             \
    }                                                                                              \
    PINLORE_DATA_PLUGIN_STARTUP(ns::theApp)
