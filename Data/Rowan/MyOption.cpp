/*
 * Rowan's option object only constructs and destroys; nothing is added.
 */
#include "MyOption.h"

namespace Rowan {

CMyOption::CMyOption() = default;

CMyOption::~CMyOption() = default;

}  // namespace Rowan
