/*
 * Construction and destruction of Juniper's option object add nothing.
 */
#include "MyOption.h"

namespace Juniper {

CMyOption::CMyOption() = default;

CMyOption::~CMyOption() = default;

}  // namespace Juniper
