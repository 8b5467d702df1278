// The map family's option object: the plug-in's page in the host's settings dialog and the DisplayName value.
#pragma once

#include <platform/platform.h>
#include <ui/option_page.h>

namespace map_plugin {

class COption {
public:
    COption();
    virtual ~COption();
    COption(const COption&) = delete;
    COption& operator=(const COption&) = delete;

    virtual void Init();
    // The base creates no page: 1 when one could be created under hParent (none yet, a live window), else 0.
    virtual BOOL CreatePage(HWND hParent);
    virtual void ShowSettings(BOOL bDefault);
    virtual void ShowSavedSettings();
    virtual void ApplySettings(BOOL bSave);
    virtual HWND GetPageWnd();
    virtual void WriteDisplayName();

    // Set once DisplayName reached the registry in this load of the module; a failed key leaves it clear.
    static BOOL m_bDisplayNameWritten;

protected:
    CDialogOption* m_pPage = nullptr;
};

}  // namespace map_plugin
