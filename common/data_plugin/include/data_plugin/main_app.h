// The data plug-in module's application object and its process-wide state.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include <platform/module_startup.h>
#include <platform/module_state.h>
#include <platform/platform.h>

#include <pinlore_abi/data_plugin.h>

#include "data_plugin/grid.h"
#include "data_plugin/option.h"
#include "data_plugin/plugin.h"
#include "data_plugin/description.h"

namespace data_plugin {

// Declared ahead so that the static pointers and the template below can name these classes.
class CPlugin;
class CGrid;
class COption;

// Module-wide state lives in static members, so the one application object and every other object
// of the module share a single copy.
class CMainApp : public CWinApp {
public:
    CMainApp();
    ~CMainApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    // Left to each deliverable: the CMyMainApp that PINLORE_DATA_PLUGIN_CLASSES defines overrides
    // it with Register<CMyPlugin, CMyGrid, CMyOption>(description).
    virtual void RegisterPlugin() = 0;
    virtual void LoadSettings();
    virtual void SaveSettings();

    // Registration steps shared by every deliverable; the deliverable names its own object classes.
    template <class TPlugin, class TGrid, class TOption>
    static void Register(const DeliverableDescription& description) {
        // The identity is registered first; then the plug-in, grid and option objects are created
        // in that order and stored in the static pointers below.
        RegisterIdentity(description);
        m_pPlugin = new TPlugin;
        // TGrid is built by its default constructor. The macro's CMyGrid passes description.grid,
        // and the namespace-scope description outlives the object, which is what CGrid requires.
        m_pGrid = new TGrid;
        m_pOption = new TOption;
    }
    static void RegisterIdentity(const DeliverableDescription& description);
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
    // -1 means no limit, the same convention the description uses; the state macro starts both at
    // -1.
    static int m_nDefaultPointLimit;
    static int m_nMaxPointLimit;
    static std::vector<_FOLDERINFO> m_aFolderInfo;
    static std::vector<int> m_anPointLimitChoices;
    static DataPlrFunction m_HostFunction;
};

// Only declared here, so this header need not include the option pages.
class OptionTemplates;

// The resources a description names, registered for the module: the mark strips and the option-page templates.
class DeliverableResources {
public:
    // Registers, for hModule, the mark strips and option-page templates that the description
    // names. The macro keeps the object as the const theResources at namespace scope.
    DeliverableResources(HINSTANCE hModule, const DeliverableDescription& description);
    // Declared here and defined where OptionTemplates is complete, because the destructor of a
    // unique_ptr needs the full type.
    ~DeliverableResources();
    // Copying is deleted because the object owns its registrations through unique_ptrs.
    DeliverableResources(const DeliverableResources&) = delete;
    DeliverableResources& operator=(const DeliverableResources&) = delete;

private:
    std::unique_ptr<OptionTemplates> m_pTemplates;
    std::unique_ptr<ui::ModuleResources> m_pBitmaps;
};

}  // namespace data_plugin

// Defines every static member of CMainApp with its starting value. It must expand in exactly one
// translation unit of the module. The macros below place it ahead of theApp, so within that unit
// the state is constructed before theApp and destroyed after it.
#define PINLORE_DATA_PLUGIN_STATE()                                   \
    data_plugin::CMainApp* data_plugin::CMainApp::m_pThis = nullptr;  \
    data_plugin::CPlugin* data_plugin::CMainApp::m_pPlugin = nullptr; \
    data_plugin::CGrid* data_plugin::CMainApp::m_pGrid = nullptr;     \
    data_plugin::COption* data_plugin::CMainApp::m_pOption = nullptr; \
    DWORD data_plugin::CMainApp::m_dwHostData = 0;                    \
    BOOL data_plugin::CMainApp::m_bInitialized = FALSE;               \
    BOOL data_plugin::CMainApp::m_bExportTarget = FALSE;              \
    BOOL data_plugin::CMainApp::m_bCanImport = FALSE;                 \
    BOOL data_plugin::CMainApp::m_bCanExport = FALSE;                 \
    BOOL data_plugin::CMainApp::m_bCanExtraOperation = FALSE;         \
    BOOL data_plugin::CMainApp::m_bPointLimitOption = FALSE;          \
    CString data_plugin::CMainApp::m_strDisplayName;                  \
    CString data_plugin::CMainApp::m_strDescription;                  \
    CString data_plugin::CMainApp::m_strGuid;                         \
    CStringArray data_plugin::CMainApp::m_astrModes;                  \
    CStringArray data_plugin::CMainApp::m_astrExtensions;             \
    CString data_plugin::CMainApp::m_strFilter;                       \
    int data_plugin::CMainApp::m_nDefaultPointLimit = -1;             \
    int data_plugin::CMainApp::m_nMaxPointLimit = -1;                 \
    std::vector<_FOLDERINFO> data_plugin::CMainApp::m_aFolderInfo;    \
    std::vector<int> data_plugin::CMainApp::m_anPointLimitChoices;    \
    DataPlrFunction data_plugin::CMainApp::m_HostFunction = {}

// A file-scope static. Expanded after theApp in the same translation unit, it is constructed after
// the application object it refers to.
#define PINLORE_DATA_PLUGIN_STARTUP(app) static platform::CModuleStartup s_moduleStartup(app)

// The module of one deliverable described by `description` (a constexpr DeliverableDescription in namespace ns):
// its state, its resources (the version resource among them), its application object theApp, whose registration creates ns::CMyPlugin, ns::CMyGrid
// and ns::CMyOption, and its start-up object. PINLORE_DATA_PLUGIN also defines CMyGrid and CMyOption as the
// description's grid and pages; PINLORE_DATA_PLUGIN_CLASSES takes all three from the deliverable.
#define PINLORE_DATA_PLUGIN_CLASSES(ns, description)                                             \
    PINLORE_DATA_PLUGIN_STATE();                                                                 \
    namespace ns {                                                                               \
    PLATFORM_VERSION_RESOURCE(description.version);                                              \
    const data_plugin::DeliverableResources theResources(ui::ThisModule(), description);         \
    class CMyMainApp : public data_plugin::CMainApp {                                            \
    public:                                                                                      \
        void RegisterPlugin() override { Register<CMyPlugin, CMyGrid, CMyOption>(description); } \
    };                                                                                           \
    CMyMainApp theApp;                                                                           \
    }                                                                                            \
    PINLORE_DATA_PLUGIN_STARTUP(ns::theApp)

// Defines CMyGrid and CMyOption in ns before PINLORE_DATA_PLUGIN_CLASSES expands, because that
// macro's RegisterPlugin names them. The deliverable must already have declared ns::CMyPlugin and
// the description. Example: with namespace foo, the expansion yields foo::CMyGrid built from
// description.grid, foo::CMyOption built from description.options, and foo::theApp.
#define PINLORE_DATA_PLUGIN(ns, description)          \
    namespace ns {                                    \
    class CMyGrid : public data_plugin::CGrid {       \
    public:                                           \
        CMyGrid() : CGrid(description.grid) {}        \
    };                                                \
    class CMyOption : public data_plugin::COption {   \
    public:                                           \
        CMyOption() : COption(description.options) {} \
    };                                                \
    }                                                 \
    PINLORE_DATA_PLUGIN_CLASSES(ns, description)
