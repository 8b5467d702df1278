// Umbrella header of the platform stand-in: what plug-in code includes instead of the Windows and MFC headers.
#pragma once
#include "platform/win_types.h"
#include "platform/cp932.h"
#include "platform/cstring.h"
#include "platform/collections.h"
#include "platform/mbstring.h"
#include "platform/nls.h"
#include "platform/numbers.h"
