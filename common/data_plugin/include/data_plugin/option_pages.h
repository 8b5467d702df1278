// The framework's option pages (Save page on dialog 365, Group page on dialog 383) and the page templates every
// data deliverable but PinloreMapmaker carries.
#pragma once

#include <array>
#include <vector>

#include <platform/platform.h>
#include <ui/option_page.h>

namespace data_plugin {

constexpr UINT kSavePageTemplate = 365;
constexpr UINT kGroupPageTemplate = 383;
constexpr UINT kPluginPageTemplate = 384;
constexpr UINT kPointLimitCombo = 1203;
constexpr UINT kFirstGroupEdit = 1500;
constexpr int kGroupRows = 31;
// Style and font of every option page: a hidden child dialog of 257 x 266 dialog units.
constexpr DWORD kPageStyle = WS_CHILD | DS_CONTROL | DS_SETFONT;
constexpr const char* kPageFont = "MS UI Gothic";

// The framework's dialog 365.
extern const ui::DialogTemplate kFrameworkSavePage;

// Registers a module's option-page templates: its Save page (the framework's unless it has its own; NULL for none),
// the Group page with exactly the edits of groups nFirst to nLast enabled, and the plug-in page (the empty one
// unless it has its own).
class OptionTemplates {
public:
    OptionTemplates(HINSTANCE hModule, int nFirstEnabledGroup, int nLastEnabledGroup,
                    const ui::DialogTemplate* pSavePage = &kFrameworkSavePage,
                    const ui::DialogTemplate* pPluginPage = nullptr);

private:
    std::array<char[6], kGroupRows> m_labels{};
    std::vector<ui::DialogControl> m_controls;
    ui::DialogTemplate m_groupPage{};
    ui::ModuleResources m_resources;
};

class CDialogOptionGroup : public CDialogOption {
public:
    using CDialogOption::CDialogOption;
    virtual BOOL SetGroupNames(UINT nFirstID, BOOL bDefault);
    virtual BOOL GetGroupNames(UINT nFirstID);
    void ShowSavedSettings() override;
};

class CMyDialogOptionSave : public CDialogOptionSave {
public:
    explicit CMyDialogOptionSave(CWnd* pParent = nullptr) : CDialogOptionSave(kSavePageTemplate, pParent) {}
    void OnInitPage() override;
    void ShowSettings(BOOL bDefault) override;
    void ShowSavedSettings() override;
    void ApplySettings(BOOL bSave) override;
};

class CMyDialogOptionGroup : public CDialogOptionGroup {
public:
    explicit CMyDialogOptionGroup(CWnd* pParent = nullptr) : CDialogOptionGroup(kGroupPageTemplate, pParent) {}
    void OnInitPage() override;
    void ShowSettings(BOOL bDefault) override;
    void ShowSavedSettings() override;
    void ApplySettings(BOOL bSave) override;
};

}  // namespace data_plugin
