/*
 * Construction and destruction of Hazel's option object add nothing.
 */
#include "MyOption.h"

namespace Hazel {

CMyOption::CMyOption() = default;

CMyOption::~CMyOption() = default;

}  // namespace Hazel
