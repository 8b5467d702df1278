// The web maps' option page on dialog 384: the zoom typed into the edit field of combo box 1203.
#pragma once

#include <ui/option_page.h>

#include "map_plugin/option.h"

namespace map_plugin {

constexpr UINT kZoomPageTemplate = 384;
constexpr UINT kZoomCombo = 1203;

class CDialogOptionPluginIe : public CDialogOptionPlugin {
public:
    using CDialogOptionPlugin::CDialogOptionPlugin;
};

class CMyDialogOptionPlugin : public CDialogOptionPluginIe {
public:
    explicit CMyDialogOptionPlugin(CWnd* pParent = nullptr) : CDialogOptionPluginIe(kZoomPageTemplate, pParent) {}

    void OnInitPage() override;
    void ShowSettings(BOOL bDefault) override;
    // Shows the stored zoom (the current one when none is stored); the plug-in's zoom stays as it was.
    void ShowSavedSettings() override;
    void ApplySettings(BOOL bSave) override;

    virtual BOOL SetZoomText(UINT nId, BOOL bDefault);
    virtual BOOL GetZoomText(UINT nId);
};

// The option object of a web map with a zoom page.
class COptionIe : public COption {
public:
    BOOL CreatePage(HWND hParent) override;
};

}  // namespace map_plugin
