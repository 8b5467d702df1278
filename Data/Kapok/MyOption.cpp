/*
 * Kapok's option pages: the templates enable editing for Juniper's editable group range, and the
 * framework builds the pages.
 */
#include "MyOption.h"

#include <data_plugin/option_pages.h>

#include "MyGrid.h"

namespace Kapok {

namespace {
const data_plugin::OptionTemplates kPageTemplates(ui::ThisModule(), kFirstEditableGroup, kLastEditableGroup);
}  // namespace

CMyOption::CMyOption() = default;

CMyOption::~CMyOption() = default;

BOOL CMyOption::CreatePages(HWND hParent) {
    return CreateFrameworkPages(hParent, TRUE);
}

}  // namespace Kapok
