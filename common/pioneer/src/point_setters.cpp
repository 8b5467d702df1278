/*
 * Reads and writes fixed-size device record fields. FieldText turns a byte field that may lack a
 * NUL into a CString without splitting a CP932 character. The BCD pair packs and unpacks a
 * seven-byte date and time.
 */
#include "pioneer/point_setters.h"

#include <cstring>

#include <platform/cp932.h>

namespace pioneer {

// Stops at the first NUL or after nMax bytes. It then walks whole characters, and CharLen is
// bounded by the text's end. For example, nMax 4 holding "ABC" plus a lead byte at index 3 gives
// "ABC".
CString FieldText(const BYTE* p, size_t nMax) {
    const char* text = reinterpret_cast<const char*>(p);
    const size_t len = strnlen(text, nMax);
    // A lead byte in the last place of a full field has its trail byte outside: it is left out.
    size_t end = 0;
    while (end < len) {
        const bool bCut = cp932::IsLeadByte(static_cast<unsigned char>(text[end])) && end + 1 == nMax;
        if (bCut) break;
        end += cp932::CharLen(text + end, text + len);
    }
    return CString(text, static_cast<int>(end));
}

// p must hold seven bytes. The year fills two of them from IntToBcd's two-byte result, in swapped
// byte order, and each later part takes one BCD byte.
void EncodeBcdDateTime7(const device_codecs::PointDateTime& d, BYTE* p) {
    BYTE year[2];
    device_codecs::IntToBcd(d.year, year);
    p[0] = year[1];
    p[1] = year[0];
    p[2] = device_codecs::IntToBcd(d.month);
    p[3] = device_codecs::IntToBcd(d.day);
    p[4] = device_codecs::IntToBcd(d.hour);
    p[5] = device_codecs::IntToBcd(d.minute);
    p[6] = device_codecs::IntToBcd(d.second);
}

device_codecs::PointDateTime DecodeBcdDateTime7(const BYTE* p) {
    device_codecs::PointDateTime d;
    // p[0] counts hundreds; for example, 0x12 and 0x34 give 12 * 100 + 34 = 1234.
    d.year = device_codecs::BcdToInt(p[0]) * 100 + device_codecs::BcdToInt(p[1]);
    d.month = device_codecs::BcdToInt(p[2]);
    d.day = device_codecs::BcdToInt(p[3]);
    d.hour = device_codecs::BcdToInt(p[4]);
    d.minute = device_codecs::BcdToInt(p[5]);
    d.second = device_codecs::BcdToInt(p[6]);
    return d;
}

}  // namespace pioneer
