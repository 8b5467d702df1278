/*
 * Provides Windows-style millisecond timing over POSIX clocks, with a replaceable source for
 * ProcessorClock.
 */
#include "platform/win_time.h"

#include <time.h>

DWORD WINAPI GetTickCount() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Monotonic milliseconds truncated to 32 bits, so the count wraps to zero after 2^32 ms.
    return static_cast<DWORD>(static_cast<unsigned long long>(ts.tv_sec) * 1000u +
                              static_cast<unsigned long long>(ts.tv_nsec) / 1000000u);
}

void WINAPI Sleep(DWORD dwMilliseconds) {
    timespec ts{static_cast<time_t>(dwMilliseconds / 1000), static_cast<long>(dwMilliseconds % 1000) * 1000000L};
    // nanosleep leaves the unslept time in ts, so an interrupted sleep resumes for only the
    // remainder.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

namespace platform {
namespace {

std::function<long()>& ClockHook() {
    static std::function<long()>* hook = new std::function<long()>;  // read by modules until the very end
    return *hook;
}

}  // namespace

long ProcessorClock() {
    // A set hook replaces clock(), and setting an empty function restores clock().
    if (const auto& hook = ClockHook()) return hook();
    return static_cast<long>(static_cast<long long>(clock()) * 1000 / CLOCKS_PER_SEC);
}

void SetProcessorClock(std::function<long()> clock) { ClockHook() = std::move(clock); }

}  // namespace platform
