/*
 * Defaulted constructor and destructor of the grid class.
 */
#include "MyGrid.h"

namespace Yucca {

CMyGrid::CMyGrid() = default;

CMyGrid::~CMyGrid() = default;

}  // namespace Yucca
