#include "MyOption.h"

#include <data_plugin/option_pages.h>

namespace Ginkgo {

namespace {
// No group is editable here: every edit of dialog 383 stays disabled.
const data_plugin::OptionTemplates kPageTemplates(ui::ThisModule(), 1, 0);
}  // namespace

CMyOption::CMyOption() = default;

CMyOption::~CMyOption() = default;

}  // namespace Ginkgo
