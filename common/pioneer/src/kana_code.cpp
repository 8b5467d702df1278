/*
 * Converts readings between CP932 text and the one-byte kana code. Decoding puts back the lead
 * byte 0x82 for codes below 101 and 0x83 from 101 on. Encoding maps the reading to full-width
 * hiragana, cuts it with the host's byte rule, and keeps each double-byte character's trail byte
 * plus 101.
 */
#include "pioneer/kana_code.h"

#include <platform/cp932.h>
#include <platform/nls.h>

#include <string>

namespace pioneer {

namespace {

constexpr int kCodeOffset = 101;
constexpr BYTE kHiraganaLead = 0x82;
constexpr BYTE kKatakanaLead = 0x83;
// At two bytes a character, 40 bytes hold 20 kana, the same as kMaxKanaCodes.
constexpr int kMappedLimitBytes = 40;

}  // namespace

CString DecodeKanaBytes(const BYTE* p, size_t nMax) {
    std::string text;
    text.reserve(2 * nMax);
    for (size_t i = 0; i < nMax && p[i] != 0; ++i) {
        const int s = p[i];
        if (s < kCodeOffset) {
            text += static_cast<char>(kHiraganaLead);
            // For example, code 5 gives (5 + 256 - 101) & 0xFF = 160, so the character 0x82 0xA0,
            // whose trail 0xA0 encodes back to (160 + 101) & 0xFF = 5.
            text += static_cast<char>((s + 256 - kCodeOffset) & 0xFF);
        } else {
            // Code 101 would stand for a trail byte 0, which ends the text anyway; no lead byte is left dangling.
            if (s == kCodeOffset) break;
            text += static_cast<char>(kKatakanaLead);
            text += static_cast<char>(s - kCodeOffset);
        }
    }
    return CString(text);
}

size_t EncodeKanaBytes(const CString& strReading, BYTE* field, const device_codecs::HostTextServices& host) {
    const int nLength = strReading.GetLength();
    if (nLength == 0) return 0;
    // Leaves room for every input byte to widen to two when half-width text becomes full-width.
    std::string mapped(2 * static_cast<size_t>(nLength) + 1, '\0');
    const int nMapped = LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_FULLWIDTH | LCMAP_HIRAGANA, strReading.GetString(),
                                     nLength, mapped.data(), static_cast<int>(mapped.size()));
    // LCMapStringA answers 0 on failure, which leaves the text empty, so no codes are written.
    CString text(mapped.data(), nMapped);
    device_codecs::LimitBytes(host, text, kMappedLimitBytes);

    size_t nCodes = 0;
    const char* q = text.GetString();
    const char* end = q + text.GetLength();
    while (q < end && nCodes < kMaxKanaCodes) {
        const size_t n = cp932::CharLen(q, end);
        if (n == 2) {
            const BYTE code = static_cast<BYTE>((static_cast<unsigned char>(q[1]) + kCodeOffset) & 0xFF);
            // The trail byte 0x9B would give (155 + 101) & 0xFF = 0.
            if (code != 0) field[nCodes++] = code;
        }
        q += n;
    }
    return nCodes;
}

}  // namespace pioneer
