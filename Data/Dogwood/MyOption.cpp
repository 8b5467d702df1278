#include "MyOption.h"

namespace Dogwood {

CMyOption::CMyOption() = default;

CMyOption::~CMyOption() = default;

}  // namespace Dogwood
