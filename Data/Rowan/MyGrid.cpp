#include "MyGrid.h"

namespace Rowan {

CMyGrid::CMyGrid() = default;

CMyGrid::~CMyGrid() = default;

}  // namespace Rowan
