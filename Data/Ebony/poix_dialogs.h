// The car-mode question shown during an import, Ebony's option page and its option object.
#pragma once

#include <platform/platform.h>
#include <ui/option_page.h>
#include <ui/resources.h>

#include <data_plugin/option.h>

namespace Ebony {

constexpr UINT kAskTemplate = 309;
constexpr int kIconStatic = 1065;
constexpr int kModeList = 2740;
constexpr int kAskRadio = 3054;
constexpr int kFixedRadio = 3055;

extern const ui::DialogTemplate kAskDialog;
extern const ui::DialogTemplate kOptionPage;

// Which car mode a POIX file with a direction angle was made for. It cannot be cancelled: Esc does nothing.
class CPoixModeAskDlg : public CDialog {
public:
    explicit CPoixModeAskDlg(CWnd* pParent = nullptr);
    ~CPoixModeAskDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    LOGFONTA m_lf{};
    HFONT m_hFont = nullptr;  // created when the system's menu font has another face than the dialog's
    HICON m_hIcon = nullptr;
    CString m_strMode;  // shown selected, and the answer
};

// The policy (ask, or a fixed mode) as radio buttons 3054/3055 and the fixed mode in list 2740.
class CMyDialogOptionPlugin : public CDialogOptionPlugin {
public:
    explicit CMyDialogOptionPlugin(CWnd* pParent = nullptr);

    void DoDataExchange(CDataExchange* pDX) override;
    void OnInitPage() override;
    void ShowSettings(BOOL bDefault) override;
    void ShowSavedSettings() override;
    void ApplySettings(BOOL bSave) override;
    void OnNaviSubModeRadio(UINT nId);

    int m_nNaviSubModeValue = 0;  // index of the checked radio button

private:
    void EnableModeList();
};

class CMyOption : public data_plugin::COption {
public:
    using data_plugin::COption::COption;
    BOOL CreatePages(HWND hParent) override;
};

}  // namespace Ebony
