#include "MyGrid.h"

namespace Juniper {

CMyGrid::CMyGrid() = default;

CMyGrid::~CMyGrid() = default;

}  // namespace Juniper
