/*
 * Default constructor and destructor of the Larch grid class.
 */
#include "MyGrid.h"

namespace Larch {

CMyGrid::CMyGrid() = default;

CMyGrid::~CMyGrid() = default;

}  // namespace Larch
