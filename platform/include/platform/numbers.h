// Number reading and writing as a 32-bit Windows program's run-time library does it.
//
// Plug-in code calls these by their crt32:: names wherever the original calls strtol, atol, atoi,
// atof, strtod or sprintf; the C library's own names keep their 64-bit, locale-following behaviour.
//   crt32::strtol / crt32::atol / crt32::atoi: a long of 32 bits; a value beyond its range is clamped
//     to LONG_MIN or LONG_MAX (errno ERANGE), never wrapped. strtol takes bases 0 and 2-36 ("0x" with 16).
//   crt32::atof / crt32::strtod: decimal text only (sign, digits, '.', exponent) after leading white
//     space; no hexadecimal, "inf" or "nan" forms; '.' is the decimal point whatever the locale is.
//   crt32::snprintf: printf formatting with the "C" number conventions (CString::Format uses the same).
#pragma once

#include <cstddef>
#include <cstdint>

namespace crt32 {

inline constexpr int32_t kLongMax = INT32_MAX;
inline constexpr int32_t kLongMin = INT32_MIN;

int32_t strtol(const char* str, char** endptr, int base);
// strtol of the bytes [str, end) as if a NUL followed them, read in place: a reader takes its numbers where
// they stand in its text. after (when given) is set where the reading stopped, str when nothing was read.
int32_t strtol(const char* str, const char* end, const char** after, int base);
int32_t atol(const char* str);
int atoi(const char* str);
double strtod(const char* str, char** endptr);
double atof(const char* str);
int snprintf(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

}  // namespace crt32
