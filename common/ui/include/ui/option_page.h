// Option-page bases shared by the data and map plug-ins: modeless child dialogs that the host embeds in its own
// settings dialog and asks to show defaults, current or stored values, and to apply.
#pragma once

#include "ui/afx_ui.h"

class UI_API CDialogOption : public CDialog {
public:
    using CDialog::CDialog;
    BOOL OnInitDialog() override;

    virtual void OnInitPage() = 0;
    virtual void ShowSettings(BOOL bDefault) = 0;
    virtual void ShowSavedSettings() = 0;
    virtual void ApplySettings(BOOL bSave) = 0;
};

// Base of every Save page.
class UI_API CDialogOptionSave : public CDialogOption {
public:
    using CDialogOption::CDialogOption;
};

// Base of a plug-in's own page.
class UI_API CDialogOptionPlugin : public CDialogOption {
public:
    using CDialogOption::CDialogOption;
};
