/*
 * Default constructor and destructor of the Olive grid class.
 */
#include "MyGrid.h"

namespace Olive {

CMyGrid::CMyGrid() = default;

CMyGrid::~CMyGrid() = default;

}  // namespace Olive
