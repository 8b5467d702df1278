#include "MyGrid.h"

namespace Cedar {

CMyGrid::CMyGrid() = default;

CMyGrid::~CMyGrid() = default;

}  // namespace Cedar
