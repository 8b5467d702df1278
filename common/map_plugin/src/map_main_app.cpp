/*
 * Holds the module's application object, whose static members carry the identity strings,
 * capability flags, host table and the plugin and option objects that the exports read.
 * InitInstance registers the plugin under module state before the base initialisation,
 * ExitInstance deletes both objects, and the settings calls forward to the plugin.
 */
#include "map_plugin/main_app.h"

#include "map_plugin/option.h"
#include "map_plugin/plugin.h"

namespace map_plugin {

CMainApp::CMainApp() : CWinApp(nullptr) { m_pThis = this; }

CMainApp::~CMainApp() {
    // Clears the static only if it still refers to this object, so destroying another instance
    // leaves the live one registered.
    if (m_pThis == this) m_pThis = nullptr;
}

BOOL CMainApp::InitInstance() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    RegisterPlugin();
    return CWinApp::InitInstance();
}

int CMainApp::ExitInstance() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    // The pointers are nulled after delete so the exports' null checks turn later calls into
    // no-ops.
    if (m_pPlugin != nullptr) {
        delete m_pPlugin;
        m_pPlugin = nullptr;
    }
    if (m_pOption != nullptr) {
        delete m_pOption;
        m_pOption = nullptr;
    }
    return CWinApp::ExitInstance();
}

void CMainApp::LoadSettings() {
    if (m_pPlugin != nullptr) m_pPlugin->LoadSettings();
}

void CMainApp::SaveSettings() {
    if (m_pPlugin != nullptr) m_pPlugin->SaveSettings();
}

void CMainApp::RegisterIdentity(const MapPluginDescription& description) {
    m_strDisplayName = description.pszDisplayName;
    m_strDescription = description.pszDescription;
    m_strGuid = description.pszGuid;
    m_bCanShowMap = description.bCanShowMap;
    m_bCanReadPoint = description.bCanReadPoint;
    m_bCanWritePoint = description.bCanWritePoint;
}

}  // namespace map_plugin
