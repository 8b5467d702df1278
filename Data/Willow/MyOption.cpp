/*
 * Defaulted constructor and destructor of the option class.
 */
#include "MyOption.h"

namespace Willow {

CMyOption::CMyOption() = default;

CMyOption::~CMyOption() = default;

}  // namespace Willow
