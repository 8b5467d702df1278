#include "MyOption.h"

#include <data_plugin/option_pages.h>

namespace Sequoia {

namespace {
// No group is editable here: every edit of dialog 383 stays disabled.
const data_plugin::OptionTemplates kPageTemplates(ui::ThisModule(), 1, 0);
}  // namespace

CMyOption::CMyOption() = default;

CMyOption::~CMyOption() = default;

BOOL CMyOption::CreatePages(HWND hParent) {
    return CreateFrameworkPages(hParent, FALSE);
}

}  // namespace Sequoia
