/*
 * Defines only the grid's default constructor and destructor.
 */
#include "MyGrid.h"

namespace Aspen {

CMyGrid::CMyGrid() = default;

CMyGrid::~CMyGrid() = default;

}  // namespace Aspen
