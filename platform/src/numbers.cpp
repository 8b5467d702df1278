#include "platform/numbers.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "text_internal.h"

namespace platform_text {

locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

}  // namespace platform_text

namespace crt32 {

namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

}  // namespace

int32_t strtol(const char* str, char** endptr, int base) {
    const char* p = str;
    if (endptr) *endptr = const_cast<char*>(str);
    if (!str || base < 0 || base == 1 || base > 36) return 0;
    while (IsSpace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2]) < 16) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        base = p[0] == '0' ? 8 : 10;
    }
    // Accumulate the magnitude in 64 bits and stop growing it once it is past the 32-bit range.
    const int64_t limit = negative ? -static_cast<int64_t>(kLongMin) : kLongMax;
    int64_t value = 0;
    bool any = false, overflow = false;
    for (int d; (d = DigitValue(*p)) < base; ++p) {
        any = true;
        if (!overflow) {
            value = value * base + d;
            if (value > limit) overflow = true;
        }
    }
    if (!any) return 0;
    if (endptr) *endptr = const_cast<char*>(p);
    if (overflow) {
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
    if (!intDigits && !fracDigits) return 0.0;
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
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
    locale_t old = uselocale(platform_text::CLocale());
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    uselocale(old);
    return n;
}

}  // namespace crt32
