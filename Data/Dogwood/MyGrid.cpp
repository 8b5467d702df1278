#include "MyGrid.h"

namespace Dogwood {

CMyGrid::CMyGrid() = default;

CMyGrid::~CMyGrid() = default;

}  // namespace Dogwood
