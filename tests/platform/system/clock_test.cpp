// The two clocks the plug-ins wait with: the tick count (wall time) and the processor clock, both in milliseconds.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/win_time.h"

namespace {

// Over a second boundary, so seconds and milliseconds both count.
TEST(Clocks, TickCountAdvancesAsLongAsASleep) {
    const DWORD start = GetTickCount();
    Sleep(1050);
    const DWORD spent = GetTickCount() - start;
    EXPECT_GE(spent, 1050u);
    EXPECT_LT(spent, 3050u);
}

// The processor clock counts this process's processor time, as clock() does, in milliseconds.
TEST(Clocks, ProcessorClockCountsProcessorMilliseconds) {
    const long start = platform::ProcessorClock();
    const std::clock_t begin = std::clock();
    volatile unsigned long spin = 0;
    while (std::clock() - begin < CLOCKS_PER_SEC / 4) spin = spin + 1;  // a quarter of a second of processor time
    const long spent = platform::ProcessorClock() - start;
    EXPECT_GE(spent, 240);
    EXPECT_LT(spent, 60000);
}

}  // namespace
