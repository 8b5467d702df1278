/*
 * Ginkgo's grid adds nothing to base construction or destruction.
 */
#include "MyGrid.h"

namespace Ginkgo {

CMyGrid::CMyGrid() = default;

CMyGrid::~CMyGrid() = default;

}  // namespace Ginkgo
