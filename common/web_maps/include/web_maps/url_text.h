// Texts that go into the web maps' URLs. Numbers never follow the process locale; the zoom is percent-encoded
// where it enters a URL, so a zoom can add no parameter of its own.
#pragma once

#include <initializer_list>

#include <platform/cstring.h>

namespace web_maps {

// value with a fixed count of decimals, as "%.*f" does in the "C" locale.
CString Fixed(double value, int decimals);
// "d.m.s" of degrees: whole degrees, whole minutes, seconds with one decimal; the seconds are rounded without
// carrying into the minutes (35.9999999 gives 35.59.60.0).
CString DegreesMinutesSeconds(double degrees);
// degrees × 3600000 (milliseconds of arc).
double MillisecondsOfArc(double degrees);
// Milliseconds of arc as an integer truncated toward zero.
CString TruncatedMilliseconds(double degrees);
// Milliseconds of arc with six decimals, trailing fractional zeros and then a bare point removed.
CString TrimmedMilliseconds(double degrees);
// RFC 3986: unreserved characters (A-Z a-z 0-9 - . _ ~) as they are, every byte of any other character, a
// double-byte one whole, as %XX.
CString PercentEncode(const CString& text);
// format with each "%f", "%s" or "%d" replaced by the next text of values, in order.
CString FillPlaceholders(LPCSTR format, std::initializer_list<CString> values);
// A template with $E, $N and $Z replaced, in that order, wherever they occur.
CString FillPositionTemplate(LPCSTR pattern, const CString& e, const CString& n, const CString& z);
// "http://" + host + path.
CString ServiceUrl(const CString& host, LPCSTR path);

}  // namespace web_maps
