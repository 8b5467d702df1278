/*
 * Converts one BMP code point to one or two CP932 bytes with WideCharToMultiByte, rejecting
 * characters the conversion replaces with a default.
 */
#include "unicode_to_cp932.h"

#include "platform/nls.h"

bool UnicodeToCp932(unsigned long codePoint, char bytes[2], int& count) {
    if (codePoint == 0 || codePoint > 0xFFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return false;
    const WCHAR wide = static_cast<WCHAR>(codePoint);
    char out[4];
    BOOL usedDefault = FALSE;
    const int n = WideCharToMultiByte(932, 0, &wide, 1, out, sizeof out, nullptr, &usedDefault);
    // Only one or two bytes are copied; a one-byte result leaves bytes[1] unchanged.
    if (n < 1 || n > 2 || usedDefault) return false;
    bytes[0] = out[0];
    if (n == 2) bytes[1] = out[1];
    count = n;
    return true;
}
