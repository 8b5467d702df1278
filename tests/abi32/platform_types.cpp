/*
 * Checks that the platform's basic Windows-style types have their 32-bit sizes.
 */
#include "platform/win_types.h"

static_assert(sizeof(DWORD) == 4 && sizeof(BOOL) == 4 && sizeof(WORD) == 2);
static_assert(sizeof(SYSTEMTIME) == 16);
static_assert(sizeof(void*) == 4, "this file is compiled with -m32");
