/*
 * Runs base dialog setup first, then the page's OnInitPage hook.
 */
#include "ui/option_page.h"

BOOL CDialogOption::OnInitDialog() {
    CDialog::OnInitDialog();
    OnInitPage();
    return TRUE;
}
