/*
 * Keeps the plugin's point limit, which starts at the application default. When the point-limit
 * option is on, the limit is read from and written to a DWORD "PointValue" under the plugin's
 * "\Save" key in HKEY_CURRENT_USER. The base import and export entries do nothing and report
 * failure. SaveSettings also asks the option object to record the display name first.
 */
#include "data_plugin/plugin.h"

#include <platform/registry_key.h>

#include <platform/registry.h>

#include "data_plugin/main_app.h"
#include "data_plugin/option.h"

namespace data_plugin {

namespace {

CString SaveKeyPath(CPlugin& plugin) {
    CString strKey = plugin.GetRegistryRoot();
    // For example, a root of "R" gives "R\Option\DataPlugin\<GUID>\Save".
    return strKey + MakeDataPluginKey() + "\\Save";
}

}  // namespace

CString MakeDataPluginKey() { return CString("\\Option\\DataPlugin\\") + CMainApp::m_strGuid; }

// The limit starts at the default rather than unset, so nothing reads an indeterminate value before Init.
CPlugin::CPlugin() : m_nPointLimit(CMainApp::m_nDefaultPointLimit) {}

CPlugin::~CPlugin() = default;

void CPlugin::Init() {
    // The reset is repeated here because LoadSettings returns early when the option is off.
    m_nPointLimit = CMainApp::m_nDefaultPointLimit;
    LoadSettings();
}

void CPlugin::ResetSession() { m_strSession.Empty(); }

// Without a reader or writer nothing was done, so the base reports failure.
BOOL CPlugin::ImportFile(LPCSTR, UINT) { return FALSE; }

BOOL CPlugin::ExportFile(LPCSTR, int, int, const int*, int) { return FALSE; }

BOOL CPlugin::ExtraOperation(DWORD, DWORD, DWORD) { return CMainApp::m_bCanExtraOperation; }

int CPlugin::GetPointLimit() { return m_nPointLimit; }

void CPlugin::SetPointLimit(int nLimit) { m_nPointLimit = nLimit; }

void CPlugin::LoadSettings() {
    if (!CMainApp::m_bPointLimitOption) return;
    // The default is restored first, so a missing key or value leaves the default rather than an
    // earlier limit.
    m_nPointLimit = CMainApp::m_nDefaultPointLimit;
    platform::RegistryKey key;
    DWORD dwValue = 0;
    if (key.Open(HKEY_CURRENT_USER, SaveKeyPath(*this)) && key.ReadDword("PointValue", dwValue))
        m_nPointLimit = static_cast<int>(dwValue);
}

void CPlugin::SaveSettings() {
    // The display name is written even when the point-limit option is off.
    if (CMainApp::m_pOption != nullptr) CMainApp::m_pOption->WriteDisplayName();
    if (!CMainApp::m_bPointLimitOption) return;
    platform::RegistryKey key;
    if (key.Create(HKEY_CURRENT_USER, SaveKeyPath(*this))) key.WriteDword("PointValue", static_cast<DWORD>(m_nPointLimit));
}

}  // namespace data_plugin
