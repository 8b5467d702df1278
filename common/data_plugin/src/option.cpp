#include "data_plugin/option.h"

#include <platform/registry.h>
#include <ui/win_ui.h>

#include "data_plugin/main_app.h"
#include "data_plugin/plugin.h"

namespace data_plugin {

BOOL COption::m_bDisplayNameWritten = FALSE;

COption::COption() = default;

COption::~COption() = default;

void COption::Init() {}

// The base offers no page; it only tells whether pages could be created under hParent.
BOOL COption::CreatePages(HWND hParent) {
    if (GetSavePageWnd() != nullptr || GetGroupPageWnd() != nullptr || GetPluginPageWnd() != nullptr) return FALSE;
    if (hParent == nullptr || !IsWindow(hParent)) return FALSE;
    return TRUE;
}

void COption::ShowSettings(BOOL) {}

void COption::ShowSavedSettings() {}

void COption::ApplySettings(BOOL) {}

HWND COption::GetSavePageWnd() { return nullptr; }

HWND COption::GetGroupPageWnd() { return nullptr; }

HWND COption::GetPluginPageWnd() { return nullptr; }

void COption::WriteDisplayName() {
    if (m_bDisplayNameWritten || CMainApp::m_pPlugin == nullptr) return;
    CString strKey = CMainApp::m_pPlugin->GetRegistryRoot();
    strKey += MakeDataPluginKey();
    HKEY hKey = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, strKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &hKey, nullptr) != ERROR_SUCCESS)
        return;
    const CString& strName = CMainApp::m_strDisplayName;
    RegSetValueExA(hKey, "DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>(static_cast<LPCSTR>(strName)),
                   static_cast<DWORD>(strName.GetLength() + 1));
    RegCloseKey(hKey);
    m_bDisplayNameWritten = TRUE;
}

}  // namespace data_plugin
