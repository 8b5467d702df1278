/*
 * Defines only the option object's default constructor and destructor.
 */
#include "MyOption.h"

namespace Cedar {

CMyOption::CMyOption() = default;

CMyOption::~CMyOption() = default;

}  // namespace Cedar
