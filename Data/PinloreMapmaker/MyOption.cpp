/*
 * Default constructor and destructor of this module's option class.
 */
#include "MyOption.h"

namespace PinloreMapmaker {

CMyOption::CMyOption() = default;

CMyOption::~CMyOption() = default;

}  // namespace PinloreMapmaker
