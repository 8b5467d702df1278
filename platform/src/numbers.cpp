/*
 * Parses and formats numbers as the C runtime does, independent of the process locale. strtol
 * yields 32-bit values over a bounded range. strtod scans the decimal form itself and hands only
 * that to strtod_l in the C locale, and snprintf formats under the same C locale.
 */
#include "platform/numbers.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "text_internal.h"

namespace platform_text {

locale_t CLocale() {
    // Created once, on the first call, and kept for the life of the process.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

}  // namespace platform_text

namespace crt32 {

namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int DigitValue(char c) {
    const unsigned u = static_cast<unsigned char>(c);
    if (u - '0' < 10u) return static_cast<int>(u - '0');
    // Anything that is not a digit or a letter gives 99, which every base rejects.
    const unsigned letter = (u | 0x20u) - 'a';  // 'A'-'Z' fall on 'a'-'z', nothing else does
    return letter < 26u ? static_cast<int>(letter) + 10 : 99;
}

}  // namespace

int32_t strtol(const char* str, char** endptr, int base) {
    const char* after = str;
    // The terminated form bounds the scan at the string's NUL.
    const int32_t value = strtol(str, str ? str + std::strlen(str) : nullptr, &after, base);
    if (endptr) *endptr = const_cast<char*>(after);
    return value;
}

int32_t strtol(const char* str, const char* end, const char** after, int base) {
    // after starts at str, so text without digits leaves it there, before any space or sign.
    if (after) *after = str;
    if (!str || base < 0 || base == 1 || base > 36) return 0;
    auto at = [end](const char* q) { return q < end ? *q : '\0'; };  // NUL past the end
    const char* p = str;
    while (p < end && IsSpace(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    // 0x is taken only when a hex digit follows. In base 0, 0x1G parses as 1 and ends at G, while
    // 0xG parses the 0 in base 8 and ends at x.
    if ((base == 0 || base == 16) && at(p) == '0' && (at(p + 1) == 'x' || at(p + 1) == 'X') &&
        DigitValue(at(p + 2)) < 16) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        base = at(p) == '0' ? 8 : 10;
    }
    // Accumulate the magnitude in 64 bits and stop growing it once it is past the 32-bit range.
    const int64_t limit = negative ? -static_cast<int64_t>(kLongMin) : kLongMax;
    int64_t value = 0;
    const char* const digits = p;
    if (base == 10) {
        for (unsigned d; p < end && (d = static_cast<unsigned char>(*p) - unsigned{'0'}) <= 9u; ++p)
            if (value <= limit) value = value * 10 + d;
    } else {
        for (int d; p < end && (d = DigitValue(*p)) < base; ++p)
            if (value <= limit) value = value * base + d;
    }
    if (p == digits) return 0;
    if (after) *after = p;
    // Past the range, the result is clamped to kLongMin or kLongMax and errno is set to ERANGE;
    // after still points past all the digits.
    if (value > limit) {
        errno = ERANGE;
        return negative ? kLongMin : kLongMax;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

int32_t atol(const char* str) { return strtol(str, nullptr, 10); }

int atoi(const char* str) { return strtol(str, nullptr, 10); }

double strtod(const char* str, char** endptr) {
    if (endptr) *endptr = const_cast<char*>(str);
    if (!str) return 0.0;
    const char* p = str;
    while (IsSpace(*p)) ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    const char* digits = p;
    while (*p >= '0' && *p <= '9') ++p;
    bool intDigits = p > digits;
    bool fracDigits = false;
    if (*p == '.') {
        const char* f = ++p;
        while (*p >= '0' && *p <= '9') ++p;
        fracDigits = p > f;
    }
    // Without a digit before or after the point, nothing is parsed and endptr stays at str.
    if (!intDigits && !fracDigits) return 0.0;
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        // An exponent is taken only when digits follow it, so 2.5e+ parses as 2.5 and ends at e.
        if (*e >= '0' && *e <= '9') {
            while (*e >= '0' && *e <= '9') ++e;
            p = e;
        }
    }
    // Hand only the decimal form found above to the C library, in the "C" locale.
    std::string text(start, p);
    double v = strtod_l(text.c_str(), nullptr, platform_text::CLocale());
    if (endptr) *endptr = const_cast<char*>(p);
    return v;
}

double atof(const char* str) { return strtod(str, nullptr); }

int snprintf(char* buffer, size_t size, const char* format, ...) {
    // uselocale changes only this thread's locale, and the previous locale is put back after
    // formatting.
    locale_t old = uselocale(platform_text::CLocale());
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    uselocale(old);
    return n;
}

}  // namespace crt32
