/*
 * Defines only the option object's default constructor and destructor.
 */
#include "MyOption.h"

namespace Alder {

CMyOption::CMyOption() = default;

CMyOption::~CMyOption() = default;

}  // namespace Alder
