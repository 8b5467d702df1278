/*
 * Serves the host's option page: it checks page creation, forwards show and apply requests to the
 * page, and on an apply that saves it writes the display name under the plugin's registry key.
 */
#include "map_plugin/option.h"

#include <platform/registry_key.h>
#include <ui/win_ui.h>

#include "map_plugin/main_app.h"
#include "map_plugin/plugin.h"

namespace map_plugin {

// Shared by every COption, so the display name is written at most once per process, and only after
// a write has succeeded.
BOOL COption::m_bDisplayNameWritten = FALSE;

COption::COption() = default;

COption::~COption() {
    delete m_pPage;
    m_pPage = nullptr;
}

void COption::Init() {}

BOOL COption::CreatePage(HWND hParent) {
    // Refuses a second page, and a parent that is null or not a live window.
    if (m_pPage != nullptr || hParent == nullptr || !IsWindow(hParent)) return FALSE;
    return TRUE;
}

void COption::ShowSettings(BOOL bDefault) {
    if (m_pPage != nullptr) m_pPage->ShowSettings(bDefault);
}

void COption::ShowSavedSettings() {
    if (m_pPage != nullptr) m_pPage->ShowSavedSettings();
}

void COption::ApplySettings(BOOL bSave) {
    if (m_pPage == nullptr) return;
    // The display name goes to the registry before the page applies its own settings.
    if (bSave) WriteDisplayName();
    m_pPage->ApplySettings(bSave);
}

HWND COption::GetPageWnd() { return m_pPage != nullptr ? m_pPage->GetSafeHwnd() : nullptr; }

void COption::WriteDisplayName() {
    if (m_bDisplayNameWritten || CMainApp::m_pPlugin == nullptr) return;
    platform::RegistryKey key;
    if (!CMainApp::m_pPlugin->OpenPluginKey(key, nullptr, true)) return;  // tried again at the next save
    key.WriteString("DisplayName", CMainApp::m_strDisplayName);
    m_bDisplayNameWritten = TRUE;
}

}  // namespace map_plugin
