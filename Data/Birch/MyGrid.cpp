/*
 * Defines only the grid's default constructor and destructor.
 */
#include "MyGrid.h"

namespace Birch {

CMyGrid::CMyGrid() = default;

CMyGrid::~CMyGrid() = default;

}  // namespace Birch
