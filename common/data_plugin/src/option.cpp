/*
 * Hosts the option pages of a data plugin as child dialogs under a window the host supplies: up to
 * three pages (save, group, plugin) are owned and deleted here. ShowSettings, ShowSavedSettings
 * and ApplySettings pass each call on to every page that exists, in save, group, plugin order,
 * skipping null ones. WriteDisplayName stores the display name under the plugin's registry key at
 * most once per process, through a flag shared by all COption objects.
 */
#include "data_plugin/option.h"

#include <platform/registry_key.h>
#include <ui/win_ui.h>

#include "data_plugin/main_app.h"
#include "data_plugin/option_pages.h"
#include "data_plugin/plugin.h"

namespace data_plugin {

// Shared by every COption; it is set only after a successful write, so a failed key creation is
// retried on the next call.
BOOL COption::m_bDisplayNameWritten = FALSE;

namespace {
const OptionDescription kNoPages{};
}  // namespace

COption::COption() : m_description(kNoPages) {}

COption::COption(const OptionDescription& description) : m_description(description) {}

// Pages that were never created are still null, and deleting null does nothing.
COption::~COption() {
    delete m_pSavePage;
    m_pSavePage = nullptr;
    delete m_pGroupPage;
    m_pGroupPage = nullptr;
    delete m_pPluginPage;
    m_pPluginPage = nullptr;
}

void COption::Init() {}

BOOL COption::CanCreatePages(HWND hParent) const {
    // Any existing page blocks creation, so a second call cannot replace pages that are already
    // owned.
    if (m_pSavePage != nullptr || m_pGroupPage != nullptr || m_pPluginPage != nullptr) return FALSE;
    if (hParent == nullptr || !IsWindow(hParent)) return FALSE;
    return TRUE;
}

// Without pages of its own the base only tells whether pages could be created under hParent.
BOOL COption::CreatePages(HWND hParent) {
    // A group page is built only together with a save page; without a save page no page is created
    // here.
    if (m_description.bSavePage) return CreateFrameworkPages(hParent, m_description.bGroupPage ? TRUE : FALSE);
    return CanCreatePages(hParent);
}

BOOL COption::CreateFrameworkPages(HWND hParent, BOOL bGroupPage) {
    if (!CanCreatePages(hParent)) return FALSE;
    CWnd* pParent = CWnd::FromHandle(hParent);
    m_pSavePage = new CMyDialogOptionSave(pParent);
    m_pSavePage->Create(kSavePageTemplate, pParent);
    if (bGroupPage) {
        m_pGroupPage = new CMyDialogOptionGroup(pParent);
        m_pGroupPage->Create(kGroupPageTemplate, pParent);
    }
    return TRUE;
}

void COption::ShowSettings(BOOL bDefault) {
    // Pages that were not created stay null and are skipped.
    for (CDialogOption* page : {m_pSavePage, m_pGroupPage, m_pPluginPage})
        if (page != nullptr) page->ShowSettings(bDefault);
}

void COption::ShowSavedSettings() {
    for (CDialogOption* page : {m_pSavePage, m_pGroupPage, m_pPluginPage})
        if (page != nullptr) page->ShowSavedSettings();
}

void COption::ApplySettings(BOOL bSave) {
    for (CDialogOption* page : {m_pSavePage, m_pGroupPage, m_pPluginPage})
        if (page != nullptr) page->ApplySettings(bSave);
}

HWND COption::GetSavePageWnd() { return m_pSavePage != nullptr ? m_pSavePage->GetSafeHwnd() : nullptr; }

HWND COption::GetGroupPageWnd() { return m_pGroupPage != nullptr ? m_pGroupPage->GetSafeHwnd() : nullptr; }

HWND COption::GetPluginPageWnd() { return m_pPluginPage != nullptr ? m_pPluginPage->GetSafeHwnd() : nullptr; }

void COption::WriteDisplayName() {
    // Without a plugin there is no registry root, so nothing is written and the flag stays clear.
    if (m_bDisplayNameWritten || CMainApp::m_pPlugin == nullptr) return;
    CString strKey = CMainApp::m_pPlugin->GetRegistryRoot();
    // The key is the plugin's root followed by "\Option\DataPlugin\" and the GUID, under
    // HKEY_CURRENT_USER.
    strKey += MakeDataPluginKey();
    platform::RegistryKey key;
    if (!key.Create(HKEY_CURRENT_USER, strKey)) return;
    key.WriteString("DisplayName", CMainApp::m_strDisplayName);
    m_bDisplayNameWritten = TRUE;
}

}  // namespace data_plugin
