/*
 * Defaulted constructor and destructor of the option class.
 */
#include "MyOption.h"

namespace Yucca {

CMyOption::CMyOption() = default;

CMyOption::~CMyOption() = default;

}  // namespace Yucca
