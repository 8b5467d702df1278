/*
 * Kapok's grid keeps default construction and destruction of Juniper's class.
 */
#include "MyGrid.h"

namespace Kapok {

CMyGrid::CMyGrid() = default;

CMyGrid::~CMyGrid() = default;

}  // namespace Kapok
