#include "MyOption.h"

namespace Ginkgo {

CMyOption::CMyOption() = default;

CMyOption::~CMyOption() = default;

}  // namespace Ginkgo
