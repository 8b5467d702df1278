/*
 * Shows the plug-in's zoom text in a dialog control, takes it back from the control, and creates
 * that page once for a parent window. Each step reaches the plug-in through a dynamic_cast of
 * CMainApp::m_pPlugin and does nothing to it when that cast yields null. ShowSavedSettings reloads
 * the stored settings only to display them, then restores the zoom that was live before.
 * ApplySettings copies the control's text into the plug-in and saves only when asked.
 */
#include "map_plugin/zoom_page.h"

#include <ui/win_ui.h>

#include "map_plugin/main_app.h"
#include "map_plugin/plugin_ie.h"

namespace map_plugin {

namespace {

// Null when no plug-in is set or it is not a CPluginIe; every caller below checks for that.
CPluginIe* Plugin() { return dynamic_cast<CPluginIe*>(CMainApp::m_pPlugin); }

}  // namespace

void CMyDialogOptionPlugin::OnInitPage() {}

void CMyDialogOptionPlugin::ShowSettings(BOOL bDefault) { SetZoomText(kZoomCombo, bDefault); }

void CMyDialogOptionPlugin::ShowSavedSettings() {
    CPluginIe* plugin = Plugin();
    if (plugin == nullptr) return;
    // The live zoom is kept across LoadSettings, so showing the saved value leaves the plug-in's
    // current zoom as it was until ApplySettings takes the control's text.
    const CString kept = plugin->GetZoom();
    plugin->LoadSettings();
    ShowSettings(FALSE);
    plugin->SetZoom(kept);
}

void CMyDialogOptionPlugin::ApplySettings(BOOL bSave) {
    // The text goes into the plug-in before SaveSettings, so a save stores the edited zoom.
    GetZoomText(kZoomCombo);
    CPluginIe* plugin = Plugin();
    if (bSave && plugin != nullptr) plugin->SaveSettings();
}

BOOL CMyDialogOptionPlugin::SetZoomText(UINT nId, BOOL bDefault) {
    CPluginIe* plugin = Plugin();
    HWND control = ::GetDlgItem(m_hWnd, static_cast<int>(nId));
    if (plugin != nullptr && control != nullptr)
        ::SetWindowTextA(control, bDefault ? plugin->GetDefaultZoom() : plugin->GetZoom());
    return TRUE;
}

BOOL CMyDialogOptionPlugin::GetZoomText(UINT nId) {
    CPluginIe* plugin = Plugin();
    HWND control = ::GetDlgItem(m_hWnd, static_cast<int>(nId));
    if (plugin != nullptr && control != nullptr) {
        CString text;
        CWnd::FromHandle(control)->GetWindowText(text);
        plugin->SetZoom(text);
    }
    return TRUE;
}

BOOL COptionIe::CreatePage(HWND hParent) {
    // One page per object: a second call, or a null or destroyed parent, answers FALSE and creates
    // nothing.
    if (m_pPage != nullptr || hParent == nullptr || !IsWindow(hParent)) return FALSE;
    auto* page = new CMyDialogOptionPlugin(CWnd::FromHandle(hParent));
    m_pPage = page;
    page->Create(kZoomPageTemplate, CWnd::FromHandle(hParent));
    return TRUE;
}

}  // namespace map_plugin
