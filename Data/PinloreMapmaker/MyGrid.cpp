/*
 * Default constructor and destructor of this module's grid class.
 */
#include "MyGrid.h"

namespace PinloreMapmaker {

CMyGrid::CMyGrid() = default;

CMyGrid::~CMyGrid() = default;

}  // namespace PinloreMapmaker
