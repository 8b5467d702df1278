#include "MyOption.h"

namespace Sequoia {

CMyOption::CMyOption() = default;

CMyOption::~CMyOption() = default;

}  // namespace Sequoia
