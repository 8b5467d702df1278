#include "MyOption.h"

#include <data_plugin/option_pages.h>

namespace Dogwood {

namespace {
// Its own Save page replaces the framework's dialog 365; no group is editable here.
const data_plugin::OptionTemplates kPageTemplates(ui::ThisModule(), 1, 0, nullptr);
}  // namespace

CMyOption::CMyOption() = default;

CMyOption::~CMyOption() = default;

}  // namespace Dogwood
