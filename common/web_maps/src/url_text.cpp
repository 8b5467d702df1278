#include "web_maps/url_text.h"

#include <cmath>
#include <cstring>

#include <platform/cp932.h>
#include <platform/numbers.h>

namespace web_maps {

CString Fixed(double value, int decimals) {
    char text[400];
    crt32::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

CString DegreesMinutesSeconds(double degrees) {
    const double d = std::floor(degrees);
    const double minutes = (degrees - d) * 60;
    const double m = std::floor(minutes);
    const double s = (minutes - m) * 60;
    return Fixed(d, 0) + "." + Fixed(m, 0) + "." + Fixed(s, 1);
}

double MillisecondsOfArc(double degrees) { return degrees * 3600000; }

CString TruncatedMilliseconds(double degrees) {
    // A value beyond a 32-bit integer has no position on the map; it is written in full instead of wrapping.
    // + 0.0 turns the -0 of a value just below zero into 0, as an integer has no negative zero.
    return Fixed(std::trunc(MillisecondsOfArc(degrees)) + 0.0, 0);
}

CString TrimmedMilliseconds(double degrees) {
    CString text = Fixed(MillisecondsOfArc(degrees), 6);
    int point = text.Find('.');
    if (point < 0) return text;
    int end = text.GetLength();
    while (end > point + 1 && text[end - 1] == '0') --end;
    if (end == point + 1) end = point;
    return text.Left(end);
}

CString PercentEncode(const CString& text) {
    static const char kHex[] = "0123456789ABCDEF";
    CString out;
    const char* p = text;
    const char* end = p + text.GetLength();
    while (p < end) {
        // A double-byte character is encoded whole, its trail byte too even where it reads as a letter.
        const size_t n = cp932::CharLen(p, end);
        const unsigned char c = static_cast<unsigned char>(*p);
        const bool unreserved = n == 1 && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~');
        for (size_t i = 0; i < n; ++i) {
            const unsigned char b = static_cast<unsigned char>(p[i]);
            if (unreserved) {
                out += static_cast<char>(b);
            } else {
                out += '%';
                out += kHex[b >> 4];
                out += kHex[b & 15];
            }
        }
        p += n;
    }
    return out;
}

CString FillPlaceholders(LPCSTR format, std::initializer_list<CString> values) {
    CString out;
    auto next = values.begin();
    for (const char* p = format; *p != '\0'; ++p) {
        if (p[0] == '%' && (p[1] == 'f' || p[1] == 's' || p[1] == 'd') && next != values.end()) {
            out += *next++;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

CString FillPositionTemplate(LPCSTR pattern, const CString& e, const CString& n, const CString& z) {
    CString out(pattern);
    out.Replace("$E", e);
    out.Replace("$N", n);
    out.Replace("$Z", z);
    return out;
}

CString ServiceUrl(const CString& host, LPCSTR path) { return CString("http://") + host + path; }

}  // namespace web_maps
