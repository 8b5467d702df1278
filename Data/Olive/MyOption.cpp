/*
 * Default constructor and destructor of the Olive option class.
 */
#include "MyOption.h"

namespace Olive {

CMyOption::CMyOption() = default;

CMyOption::~CMyOption() = default;

}  // namespace Olive
