/*
 * Defaulted constructor and destructor of the option class.
 */
#include "MyOption.h"

namespace Teak {

CMyOption::CMyOption() = default;

CMyOption::~CMyOption() = default;

}  // namespace Teak
