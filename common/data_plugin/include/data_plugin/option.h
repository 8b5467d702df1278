// The option object: the plug-in's pages in the host's settings dialog, and the DisplayName registry value.
#pragma once

#include <platform/platform.h>
#include <ui/option_page.h>

#include "data_plugin/description.h"

namespace data_plugin {

class COption {
public:
    // Pages as the description says: none (the base only checks the parent), the Save page, or the Save and Group
    // pages.
    COption();
    explicit COption(const OptionDescription& description);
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

protected:
    // Whether pages may be created under hParent: a live parent and no pages yet.
    BOOL CanCreatePages(HWND hParent) const;
    // The framework's pages as a deliverable's CreatePages makes them: the Save page on 365 and, when asked, the
    // Group page on 383, each a hidden modeless child of hParent. 0 when the base test fails.
    BOOL CreateFrameworkPages(HWND hParent, BOOL bGroupPage);

    const OptionDescription& m_description;
    CDialogOption* m_pSavePage = nullptr;
    CDialogOption* m_pGroupPage = nullptr;
    CDialogOption* m_pPluginPage = nullptr;
};

}  // namespace data_plugin
