// Tick count, the processor clock and sleeping of the calling thread.
#pragma once
#include "platform/win_types.h"

#include <functional>

#ifdef _WIN32
#include <windows.h>
#else

// Milliseconds since an arbitrary start (monotonic), wrapping at 2^32 as on Windows.
DWORD WINAPI GetTickCount();
void WINAPI Sleep(DWORD dwMilliseconds);

#endif  // _WIN32

namespace platform {

// The run-time library's processor clock as the plug-ins were built against it: clock() with CLOCKS_PER_SEC
// 1000, so one unit is a millisecond of processor time of the process.
long ProcessorClock();
// Replaces the processor clock of the whole process (an empty function restores the real one), so that a test
// or the command-line host can run a wait that polls it in a few readings.
void SetProcessorClock(std::function<long()> clock);

}  // namespace platform
