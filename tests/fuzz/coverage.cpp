// Edge coverage for libFuzzer from GCC's -fsanitize-coverage=trace-pc: the fuzz targets link with
// --wrap=__sanitizer_cov_trace_pc, so the instrumented code calls this hook (libFuzzer's own runtime defines the
// plain name), which counts each call site in an 8-bit counter table that libFuzzer watches.
#include <cstddef>
#include <cstdint>

extern "C" void __sanitizer_cov_8bit_counters_init(uint8_t* start, uint8_t* stop);
extern "C" void __sanitizer_cov_pcs_init(const uintptr_t* begin, const uintptr_t* end);

namespace {

constexpr size_t kSlots = size_t{1} << 16;
uint8_t counters[kSlots];
uintptr_t pcTable[kSlots * 2];  // pairs of (pc, flags) as libFuzzer expects; the slot number stands in for the pc

struct Register {
    Register() {
        for (size_t i = 0; i < kSlots; ++i) pcTable[2 * i] = i + 1;
        __sanitizer_cov_8bit_counters_init(counters, counters + kSlots);
        __sanitizer_cov_pcs_init(pcTable, pcTable + 2 * kSlots);
    }
} registerCounters;

}  // namespace

extern "C" void __wrap___sanitizer_cov_trace_pc() {
    const auto pc = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    ++counters[(pc ^ (pc >> 15)) & (kSlots - 1)];
}
