/*
 * Only the option object's defaulted constructor and destructor live here.
 */
#include "MyOption.h"

namespace Ebony {

CMyOption::CMyOption() = default;

CMyOption::~CMyOption() = default;

}  // namespace Ebony
