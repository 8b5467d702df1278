#include "MyGrid.h"

namespace Alder {

CMyGrid::CMyGrid() = default;

CMyGrid::~CMyGrid() = default;

}  // namespace Alder
