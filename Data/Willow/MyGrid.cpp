/*
 * Defaulted constructor and destructor of the grid class.
 */
#include "MyGrid.h"

namespace Willow {

CMyGrid::CMyGrid() = default;

CMyGrid::~CMyGrid() = default;

}  // namespace Willow
