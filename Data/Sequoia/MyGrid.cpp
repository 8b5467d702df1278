#include "MyGrid.h"

namespace Sequoia {

CMyGrid::CMyGrid() = default;

CMyGrid::~CMyGrid() = default;

}  // namespace Sequoia
