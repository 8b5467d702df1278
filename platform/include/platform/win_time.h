// Tick count and sleeping of the calling thread.
#pragma once
#include "platform/win_types.h"

#ifdef _WIN32
#include <windows.h>
#else

// Milliseconds since an arbitrary start (monotonic), wrapping at 2^32 as on Windows.
DWORD WINAPI GetTickCount();
void WINAPI Sleep(DWORD dwMilliseconds);

#endif  // _WIN32
