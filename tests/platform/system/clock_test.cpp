// The two clocks the plug-ins wait with: the tick count (wall time) and the processor clock, both in milliseconds.
#include <gtest/gtest.h>

#include <time.h>

#include <ctime>

#include "platform/win_time.h"

namespace {

// Milliseconds of the monotonic clock, read as the tick count's own reference.
long long MonotonicMs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Over a second boundary, so seconds and milliseconds both count. The ticks spent lie between the monotonic
// milliseconds read just inside and just outside the two readings, however long a loaded machine makes the sleep.
TEST(Clocks, TickCountAdvancesAsLongAsASleep) {
    const long long outerStart = MonotonicMs();
    const DWORD start = GetTickCount();
    const long long innerStart = MonotonicMs();
    Sleep(1050);
    const long long innerEnd = MonotonicMs();
    const DWORD spent = GetTickCount() - start;
    const long long outerEnd = MonotonicMs();
    EXPECT_GE(innerEnd - innerStart, 1050);  // the sleep lasted at least as long as asked
    EXPECT_GE(static_cast<long long>(spent), innerEnd - innerStart - 1);  // a millisecond for the readings' rounding
    EXPECT_LE(static_cast<long long>(spent), outerEnd - outerStart + 1);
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
