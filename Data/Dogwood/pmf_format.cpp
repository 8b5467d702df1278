/*
 * Converts the PMF line's fields between text and numbers: sound codes, direction angles, distance
 * steps, DDDMMSSs coordinates, the code checksum and the option page's number texts. All are
 * stateless free functions. The only shared data is the constant sound table, which is indexed by
 * sound number and whose entry 1 is the fallback for unknown codes and out-of-range numbers.
 */
#include "pmf_format.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <platform/numbers.h>

namespace Dogwood {

// The index is the sound number, so the order matters; codes must be upper case, because lookups
// upper-case their input.
const PmfSound PmfSoundCodeTable[kPmfSoundCount] = {
    {"FFFF", ""},
    {"005A", "ご注意ください"},
    {"00C1", "工事中"},
    {"00DC", "路面注意"},
    {"00DD", "段差あり"},
    {"00DE", "事故多し注意"},
    {"00BF", "危険です"},
    {"00DB", "合流注意"},
    {"00E6", "急カーブ注意"},
    {"00C2", "渋滞します"},
    {"00E8", "スピード注意"},
    {"00E9", "車線注意"},
    {"00EA", "対向車注意"},
    {"00E4", "シートベルト注意"},
    {"00D4", "トイレあり"},
    {"00D6", "駐車場あり"},
    {"00D7", "ガソリンスタンドあり"},
    {"00D8", "ラーメン屋あり"},
    {"00D9", "寿司屋あり"},
    {"00DA", "おいしい店あり"},
    {"00D5", "温泉あり"},
    {"00DF", "自宅あり"},
    {"00E0", "友達の家あり"},
    {"00E5", "夜景がきれい"},
    {"00EC", "ここだよ"},
    {"00EB", "登録地点接近"},
    {"0215", "右折レーン"},
    {"0217", "左折レーン"},
    {"021D", "目印"},
    {"0229", "ガソリン補給"},
    {"023D", "業務終了"},
    {"0004", "ベル音"},
    {"01B5", "警告音１"},
    {"01B6", "警告音２"},
    {"01B7", "警告音３"},
    {"01B9", "ゾウの鳴き声"},
    {"01BB", "ネコの鳴き声"},
    {"01CC", "イヌの鳴き声"},
    {"01BD", "ウシの鳴き声"},
    {"01BE", "ウグイスの鳴き声"},
    {"01CD", "にわとりの鳴き声"},
    {"01C9", "ひよこの鳴き声"},
    {"01C1", "セミの鳴き声"},
    {"01D1", "馬の走る音"},
    {"01CE", "笑い声"},
    {"01D0", "拍手喝采"},
    {"01CF", "一本締め"},
    {"01B8", "お寺の鐘"},
    {"01D2", "小川のせせらぎ"},
    {"01BF", "水に飛び込む音"},
    {"01C0", "時代劇"},
    {"01C3", "風鈴"},
    {"01D4", "お化け屋敷"},
    {"01CA", "獅子オドシ"},
    {"01BC", "くしゃみ"},
    {"01BA", "汽笛の音"},
    {"01D5", "チャイム"},
    {"01C5", "ファンファーレム１"},
    {"01C6", "ファンファーレ２"},
    {"01C7", "オルゴール１"},
    {"01C8", "オルゴール２"},
    {"01D3", "ピアノ１"},
    {"01C2", "ピアノ２"},
    {"01CB", "ピアノ３"},
    {"00C4", "マンボ"},
};

// The first match wins on an upper-cased copy, so "ffff" gives 0 and an unlisted code such as
// "1234" gives 1.
int SoundFromCode(const CString& strCode) {
    CString code = strCode;
    code.MakeUpper();
    for (int n = 0; n < kPmfSoundCount; ++n)
        if (code == PmfSoundCodeTable[n].pszCode) return n;
    return 1;
}

const PmfSound& SoundEntry(int nSound) {
    return PmfSoundCodeTable[nSound >= 0 && nSound < kPmfSoundCount ? nSound : 1];
}

LPCSTR DirectionAngleText(int nCode) {
    // Code k is 180 + 45k modulo 360: code 0 is "180", code 4 is "0".
    static const char* const kAngles[8] = {"180", "225", "270", "315", "0", "45", "90", "135"};
    return nCode >= 0 && nCode < 8 ? kAngles[nCode] : nullptr;
}

// Uses 45-degree sectors centred on those angles: 22 gives 4, 23 gives 5, 100 gives 6; negatives
// and anything above 337 give 4.
int DirectionCode(int nAngle) {
    if (nAngle < 23 || nAngle > 337) return 4;
    if (nAngle <= 67) return 5;
    if (nAngle <= 112) return 6;
    if (nAngle <= 157) return 7;
    if (nAngle <= 202) return 0;
    if (nAngle <= 247) return 1;
    if (nAngle <= 292) return 2;
    return 3;
}

// 100..499 is cut down to its hundreds, so 250 gives 200.
int QuantiseDistance(int nDistance) {
    if (nDistance < 50) return 0;
    if (nDistance < 100) return 50;
    if (nDistance < 500) return nDistance / 100 * 100;
    return 500;
}

// For 35.5 degrees: s = 127800, r = 1800, D = 3500000, q = 0, N = 30000 + D = 3530000; the last
// three digits hold the seconds times ten.
int EncodeDddmmss(double dDegrees) {
    const double s = dDegrees * 60 * 60;
    const double r = std::fmod(s, 3600);
    const double D = (s - r) / 3600 * 100000;
    const double q = std::fmod(r, 60);
    const double N = (r - q) / 60 * 1000 + q * 10 + D;
    // A text such as "1e400" reads as infinity: saturate instead of converting what no int holds.
    if (std::isnan(N)) return 0;
    if (N >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (N <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    int n = static_cast<int>(N);
    // Rounds half up for positive codes; negative ones stay truncated, since the cast rounds
    // towards zero and N - n is never positive.
    if (N - n >= 0.5 && n < std::numeric_limits<int>::max()) ++n;
    return n;
}

// The last three digits are tenths of seconds, 600 per minute, so 3530000 gives 35 + 30 / 60 =
// 35.5.
double DecodeDddmmss(int nCode) {
    return nCode / 100000 + ((nCode / 1000) % 100 + (nCode % 1000) / 600.0) / 60;
}

int CodeChecksum(LPCSTR pszCode) {
    // Fixed widths of 3, 2 and 2 digits, then the rest: "135301234" gives 135 + 30 + 12 + 34 =
    // 211, and a shorter text shifts every group.
    const CString code = pszCode;
    return crt32::atoi(code.Mid(0, 3)) + crt32::atoi(code.Mid(3, 2)) + crt32::atoi(code.Mid(5, 2)) +
           crt32::atoi(code.Mid(7));
}

CString CleanNumberText(CString strText) {
    strText.Remove('\n');
    strText.Remove('\t');
    strText.Remove(' ');
    strText.Replace("\\n", "");
    return strText;
}

CString TrimOptionText(CString strText) {
    // Zeros are trimmed only after leading white space: " 0012 " gives "12", and "000" becomes
    // empty.
    strText.TrimLeft();
    strText.TrimLeft('0');
    strText.TrimRight();
    return strText;
}

int AbsDecimal(LPCSTR pszText) {
    const int32_t n = crt32::atol(pszText);
    // The most negative number has no absolute value in an int: it saturates like any text beyond the range.
    if (n == std::numeric_limits<int32_t>::min()) return std::numeric_limits<int>::max();
    return n < 0 ? -n : n;
}

// As the run-time library's unsigned conversion: white space, a sign, an optional "0x", hex digits; a negative
// number wraps, a number beyond 32 bits saturates.
int UnsignedHex(LPCSTR pszText) {
    const char* p = pszText != nullptr ? pszText : "";
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // "0x" is skipped only before a hex digit; "0x" alone stops at 'x' and gives 0.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit(p[2]) >= 0) p += 2;
    uint64_t v = 0;
    bool overflow = false;
    for (; digit(*p) >= 0; ++p) {
        v = v * 16 + static_cast<uint64_t>(digit(*p));
        if (v > 0xFFFFFFFFull) {
            overflow = true;
            v = 0xFFFFFFFFull;
        }
    }
    uint32_t u = overflow ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
    // Negation wraps modulo 2^32, so "-1" gives 0xFFFFFFFF; an overflowed negative text stays
    // 0xFFFFFFFF.
    if (negative && !overflow) u = 0u - u;
    return static_cast<int>(u);
}

}  // namespace Dogwood
