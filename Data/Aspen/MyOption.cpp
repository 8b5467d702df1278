/*
 * Defines only the option object's default constructor and destructor.
 */
#include "MyOption.h"

namespace Aspen {

CMyOption::CMyOption() = default;

CMyOption::~CMyOption() = default;

}  // namespace Aspen
