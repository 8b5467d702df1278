// The option object: the plug-in's pages in the host's settings dialog, and the DisplayName registry value.
#pragma once

#include <platform/platform.h>

namespace data_plugin {

class COption {
public:
    COption();
    virtual ~COption();

    virtual void Init();
    virtual BOOL CreatePages(HWND hParent);
    virtual void ShowSettings(BOOL bDefault);
    virtual void ShowSavedSettings();
    virtual void ApplySettings(BOOL bSave);
    virtual HWND GetSavePageWnd();
    virtual HWND GetGroupPageWnd();
    virtual HWND GetPluginPageWnd();
    virtual void WriteDisplayName();

    // Set once DisplayName reached the registry in this load of the module; never reset.
    static BOOL m_bDisplayNameWritten;
};

}  // namespace data_plugin
