/*
 * Defaulted constructor and destructor of the grid class.
 */
#include "MyGrid.h"

namespace Teak {

CMyGrid::CMyGrid() = default;

CMyGrid::~CMyGrid() = default;

}  // namespace Teak
