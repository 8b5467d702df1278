// Dogwood's Save page: the point limit and the PMF writer's 19 options.
#pragma once

#include <data_plugin/option.h>
#include <ui/option_page.h>

namespace Dogwood {

struct PmfSettings;

extern const ui::DialogTemplate kPmfSavePage;

class CMyDialogOptionSave : public CDialogOptionSave {
public:
    explicit CMyDialogOptionSave(CWnd* pParent = nullptr);

    void DoDataExchange(CDataExchange* pDX) override;
    void OnInitPage() override;
    void ShowSettings(BOOL bDefault) override;
    void ShowSavedSettings() override;
    void ApplySettings(BOOL bSave) override;
    void OnCheckSumAuto();

    // The units of the name, the address and the two memos: 0 characters, 1 bytes.
    int m_nNameUnit = 0;
    int m_nAddressUnit = 0;
    int m_nComment1Unit = 0;
    int m_nComment2Unit = 0;

private:
    void Show(int nPointLimit, const PmfSettings& settings);
};

// Dogwood's pages: its own Save page, nothing else.
class CMyOptionPages : public data_plugin::COption {
public:
    explicit CMyOptionPages(const data_plugin::OptionDescription& description) : COption(description) {}
    BOOL CreatePages(HWND hParent) override;
};

}  // namespace Dogwood
