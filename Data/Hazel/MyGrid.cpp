#include "MyGrid.h"

namespace Hazel {

CMyGrid::CMyGrid() = default;

CMyGrid::~CMyGrid() = default;

}  // namespace Hazel
