/*
 * Default constructor and destructor of the Larch option class.
 */
#include "MyOption.h"

namespace Larch {

CMyOption::CMyOption() = default;

CMyOption::~CMyOption() = default;

}  // namespace Larch
