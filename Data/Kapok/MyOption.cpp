#include "MyOption.h"

namespace Kapok {

CMyOption::CMyOption() = default;

CMyOption::~CMyOption() = default;

}  // namespace Kapok
