/*
 * Fails a 32-bit build when a platform COM type has a different size, or when VARIANT's lVal and
 * dblVal are not both at byte 8.
 */
#include <cstddef>

#include "platform/com.h"
#include "platform/exdisp.h"
#include "platform/mshtml.h"
#include "platform/msxml.h"

static_assert(sizeof(void*) == 4, "this file is compiled with -m32");
static_assert(sizeof(VARIANT) == 16 && offsetof(VARIANT, lVal) == 8 && offsetof(VARIANT, dblVal) == 8);
static_assert(sizeof(GUID) == 16);
static_assert(sizeof(DISPPARAMS) == 16);
static_assert(sizeof(EXCEPINFO) == 32);
static_assert(sizeof(SAFEARRAYBOUND) == 8 && sizeof(SAFEARRAY) == 24);
static_assert(sizeof(VARIANT_BOOL) == 2 && sizeof(OLECHAR) == 2);
