#include "MyGrid.h"

namespace Ebony {

CMyGrid::CMyGrid() = default;

CMyGrid::~CMyGrid() = default;

}  // namespace Ebony
