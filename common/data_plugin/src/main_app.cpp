/*
 * CMainApp is the module's application object, and its static members hold everything the exports
 * read: identity, file extensions, capabilities, point limits and the plug-in, grid and option
 * objects. InitInstance registers the deliverable, and ExitInstance deletes the three objects,
 * grid first, and frees the folder records. DeliverableResources builds the option dialog
 * templates and mark bitmap resources from the same description.
 */
#include "data_plugin/main_app.h"

#include <cstdlib>
#include <cstring>

#include <device_codecs/memo_files.h>
#include <platform/files.h>
#include <platform/paths.h>

#include "data_plugin/grid.h"
#include "data_plugin/option.h"
#include "data_plugin/option_pages.h"
#include "data_plugin/plugin.h"


namespace data_plugin {

// m_pThis lets the LoadSettings and SaveSettings exports reach the one instance.
CMainApp::CMainApp() : CWinApp(nullptr) { m_pThis = this; }

CMainApp::~CMainApp() {
    // Clears the pointer only if it still names this instance.
    if (m_pThis == this) m_pThis = nullptr;
}

BOOL CMainApp::InitInstance() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    // Registration comes before the base class's InitInstance.
    RegisterPlugin();
    return CWinApp::InitInstance();
}

int CMainApp::ExitInstance() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    // The grid goes first: releasing its lists still asks the plug-in object for the host's counts.
    if (m_pGrid != nullptr) {
        delete m_pGrid;
        m_pGrid = nullptr;
    }
    if (m_pPlugin != nullptr) {
        delete m_pPlugin;
        m_pPlugin = nullptr;
    }
    if (m_pOption != nullptr) {
        delete m_pOption;
        m_pOption = nullptr;
    }
    for (_FOLDERINFO& info : m_aFolderInfo) {
        // These strings were made with strdup in RegisterIdentity, so they are released with free.
        free(info.pszName);
        free(info.pszPath);
    }
    m_aFolderInfo.clear();
    m_aFolderInfo.shrink_to_fit();
    return CWinApp::ExitInstance();
}

void CMainApp::LoadSettings() {
    if (m_pPlugin != nullptr) m_pPlugin->LoadSettings();
    if (m_pGrid != nullptr) m_pGrid->LoadGroupNames();
}

void CMainApp::SaveSettings() {
    if (m_pPlugin != nullptr) m_pPlugin->SaveSettings();
    if (m_pGrid != nullptr) m_pGrid->SaveGroupNames();
}

// For a display name X and extensions ".a" and ".b", this gives "X ドキュメント(*.a;*.b)|*.a;*.b|". Each
// extension is put after "*" exactly as given.
CString CMainApp::MakeFilter(const CString& strDisplayName, const CStringArray& astrExtensions) {
    CString strPatterns;
    for (INT_PTR i = 0; i < astrExtensions.GetSize(); ++i) {
        if (i > 0) strPatterns += ";";
        strPatterns += "*";
        strPatterns += astrExtensions[i];
    }
    return strDisplayName + " ドキュメント(" + strPatterns + ")|" + strPatterns + "|";
}

void CMainApp::RegisterIdentity(const DeliverableDescription& id) {
    m_strDisplayName = id.pszDisplayName;
    m_strDescription = id.pszDescription;
    m_strGuid = id.pszGuid;
    // The modes are resized and overwritten, but extensions are appended with Add, so a second
    // call adds the extensions again.
    m_astrModes.SetSize(static_cast<INT_PTR>(id.modes.size()));
    INT_PTR nMode = 0;
    for (const char* pszMode : id.modes) m_astrModes[nMode++] = pszMode;
    for (const char* pszExtension : id.extensions) m_astrExtensions.Add(pszExtension);
    // Without the user's folder the path would name a folder at the drive's root.
    const CString strAppData = id.pszAppDataFolder != nullptr ? platform::AppDataFolder() : CString();
    if (!strAppData.IsEmpty()) {
        CString strPath = strAppData + "\\" + id.pszAppDataFolder;
        // A folder record is kept only when the directory already exists, and otherwise no record
        // is kept.
        if (device_codecs::DirectoryExists(strPath)) {
            _FOLDERINFO info{};
            info.cbSize = sizeof(_FOLDERINFO);
            // A missing label becomes an empty name.
            info.pszName = strdup(id.pszFolderLabel != nullptr ? id.pszFolderLabel : "");
            info.pszPath = strdup(strPath);
            m_aFolderInfo.push_back(info);
        }
    }
    m_bExportTarget = id.bExportTarget;
    m_bCanImport = id.bCanImport;
    m_bCanExport = id.bCanExport;
    m_bCanExtraOperation = id.bCanExtraOperation;
    m_strFilter = MakeFilter(m_strDisplayName, m_astrExtensions);
    m_nDefaultPointLimit = id.nDefaultPointLimit;
    m_anPointLimitChoices.assign(id.pointLimitChoices.begin(), id.pointLimitChoices.end());
    m_nMaxPointLimit = id.nMaxPointLimit;
    m_bPointLimitOption = id.bPointLimitOption;
}

DeliverableResources::DeliverableResources(HINSTANCE hModule, const DeliverableDescription& description) {
    const OptionDescription& options = description.options;
    if (options.bTemplates) {
        // Without a Group page every edit of dialog 383 stays disabled.
        const int nFirst = options.bGroupPage ? description.grid.nFirstEditableGroup : 1;
        const int nLast = options.bGroupPage ? description.grid.nLastEditableGroup : 0;
        // Without a template of its own, the framework's save page is used.
        const ui::DialogTemplate* pSave = options.pSaveTemplate != nullptr ? options.pSaveTemplate : &kFrameworkSavePage;
        m_pTemplates = std::make_unique<OptionTemplates>(hModule, nFirst, nLast, pSave, options.pPluginTemplate);
    }
    std::vector<ui::BitmapResource> bitmaps;
    for (const MarkStrip& strip : description.grid.markStrips)
        bitmaps.push_back({strip.nBitmapId, strip.nWidth, strip.nHeight, description.grid.crMarkMask});
    // Bitmap resources are made only when the grid names mark strips.
    if (!bitmaps.empty()) m_pBitmaps = std::make_unique<ui::ModuleResources>(hModule, std::vector<const ui::DialogTemplate*>{}, std::move(bitmaps));
}

DeliverableResources::~DeliverableResources() = default;

}  // namespace data_plugin
