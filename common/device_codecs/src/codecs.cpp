/*
 * Converts between host values and the device formats' byte layouts: little-endian coordinate
 * codes, degree texts, packed decimal bytes, the date and time layouts built on them, and the
 * 40-byte file header that carries the signature and a write stamp. Every function works on its
 * arguments alone and keeps no state. Texts are handled byte by byte as CP932, so the CString
 * replacements below match double-byte characters only because the literals themselves are CP932.
 */
#include "device_codecs/codecs.h"

#include <cmath>
#include <cstring>
#include <ctime>

#include "platform/numbers.h"

// "ソ" is a double-byte CP932 character; with its terminator it takes 3 bytes only when literals
// are compiled as CP932.
static_assert(sizeof("ソ") == 3, "narrow literals must be CP932 (-fexec-charset=CP932)");

namespace device_codecs {

namespace {

// One degree is 921600 units, so 35.5 degrees is 127800 seconds, or 32716800 units.
constexpr double kArcUnitsPerDegree = 921600.0;  // 256 × 3600

uint32_t GetLe32(const BYTE* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void PutLe32(uint32_t v, BYTE* p) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

// strtol of n's decimal digits in base 16: the packed decimal form of n.
int32_t DecimalAsHex(int n) {
    char text[16];
    crt32::snprintf(text, sizeof text, "%d", n);
    return crt32::strtol(text, nullptr, 16);
}

BYTE LowByte(int n) { return static_cast<BYTE>(static_cast<unsigned>(n) & 0xFF); }

}  // namespace

double ArcUnitsToDegrees(const BYTE code[4]) { return GetLe32(code) / kArcUnitsPerDegree; }

void DegreesToArcUnits(double degrees, BYTE code[4]) {
    const double seconds = degrees * 3600;
    // Adding 0.5 before the floor rounds half up.
    const double units = std::floor(seconds * 256 + 0.5);
    uint32_t u = 0;
    // A NaN fails both comparisons and leaves u at 0.
    if (units >= 4294967295.0) u = 0xFFFFFFFFu;
    else if (units > 0) u = static_cast<uint32_t>(units);  // NaN and negatives stay 0
    PutLe32(u, code);
}

CString StripNumberText(const char* text) {
    CString clean = text;
    // Single characters go first, then the two-character sequence backslash n.
    clean.Remove('\n');
    clean.Remove('\t');
    clean.Remove(' ');
    clean.Replace("\\n", "");
    return clean;
}

double CoordinateTextDegrees(const char* text) { return crt32::atof(StripNumberText(text)); }

void DegreesToArcUnits(const char* text, BYTE code[4]) { DegreesToArcUnits(CoordinateTextDegrees(text), code); }

CString FormatDegrees(double degrees) {
    const double scaled = degrees * 1000000.0;
    uint64_t n = 0;
    // 64 bits hold every code's millionths; beyond 2^53 no double has a fraction to round anyway.
    if (scaled >= 9007199254740992.0) {
        n = 9007199254740992ull;
    } else if (scaled > 0) {
        n = static_cast<uint64_t>(scaled);
        // Truncation then a comparison of the remainder rounds half up; for example, 139.75 gives
        // n = 139750000 and prints "139.750000".
        if (scaled - static_cast<double>(n) >= 0.5) ++n;
    }
    // n / 1e6 printed with six decimals is exactly n's digits with the point inserted.
    char text[32];
    crt32::snprintf(text, sizeof text, "%llu.%06llu", static_cast<unsigned long long>(n / 1000000),
                    static_cast<unsigned long long>(n % 1000000));
    return CString(text);
}

BYTE IntToBcd(int n) { return LowByte(DecimalAsHex(n)); }

// For 2009, the text "2009" read as hexadecimal is 0x2009, so out[0] = 0x09 and out[1] = 0x20.
void IntToBcd(int year, BYTE out[2]) {
    const uint32_t v = static_cast<uint32_t>(DecimalAsHex(year));
    out[0] = static_cast<BYTE>(v & 0xFF);
    out[1] = static_cast<BYTE>((v >> 8) & 0xFF);
}

BOOL IsValidPointDate(int year, int month, int day, int hour, int minute, int second) {
    if (year < 1970) return FALSE;
    if (month < 1 || month > 12) return FALSE;
    if (day < 1 || day > 31) return FALSE;
    // The unsigned casts turn negative fields into large values, so one comparison also rejects
    // them.
    if (static_cast<unsigned>(hour) > 24u || static_cast<unsigned>(minute) > 59u ||
        static_cast<unsigned>(second) > 59u)
        return FALSE;
    return TRUE;
}

PointDateTime FileModificationDate(const CFileStatus& status) {
    PointDateTime d;
    SYSTEMTIME st;
    // When the conversion fails, the date stays 0 and the time fields become -1.
    if (!status.m_mtime.GetAsSystemTime(st)) {
        d.hour = d.minute = d.second = -1;
        return d;
    }
    d.year = st.wYear;
    d.month = st.wMonth;
    d.day = st.wDay;
    d.hour = st.wHour;
    d.minute = st.wMinute;
    d.second = st.wSecond;
    return d;
}

BOOL SourceFileTime(const CFileStatus& status, SYSTEMTIME& time) {
    // The time is zeroed first so that its milliseconds, and any field a failed conversion leaves
    // alone, read 0.
    std::memset(&time, 0, sizeof time);
    return status.m_mtime.GetAsSystemTime(time);
}

PointDateTime OpenFileTimes(const CFile& file, SYSTEMTIME& sourceTime) {
    CFileStatus status;
    if (file.GetStatus(status)) {
        SourceFileTime(status, sourceTime);
        return FileModificationDate(status);
    }
    // No time at all rather than the clock's zero.
    std::memset(&sourceTime, 0, sizeof sourceTime);
    PointDateTime d;
    d.hour = d.minute = d.second = -1;
    return d;
}

void BcdDate4::Decode(const BYTE* p, PointDateTime& d) {
    d.day = BcdToInt(p[0]);
    d.month = BcdToInt(p[1]);
    d.year = BcdToInt(p[2]) + 100 * BcdToInt(p[3]);
}

void BcdDate4::Encode(const PointDateTime& d, BYTE* p) {
    p[0] = IntToBcd(d.day);
    p[1] = IntToBcd(d.month);
    IntToBcd(d.year, p + 2);
}

void BcdTime4::Decode(const BYTE* p, PointDateTime& d) {
    d.hour = BcdToInt(p[3]);
    d.minute = BcdToInt(p[2]);
    d.second = BcdToInt(p[1]);
}

// The first byte is written as 0 and Decode never reads it.
void BcdTime4::Encode(const PointDateTime& d, BYTE* p) {
    p[0] = 0;
    p[1] = IntToBcd(d.second);
    p[2] = IntToBcd(d.minute);
    p[3] = IntToBcd(d.hour);
}

void PlainDateTime7::Decode(const BYTE* p, PointDateTime& d) {
    d.day = p[0];
    d.month = p[1];
    // The year is a little-endian 16-bit value, for example 0xD9 0x07 for 2009.
    d.year = p[2] | p[3] << 8;
    d.second = p[4];
    d.minute = p[5];
    d.hour = p[6];
}

void PlainDateTime7::Encode(const PointDateTime& d, BYTE* p) {
    p[0] = LowByte(d.day);
    p[1] = LowByte(d.month);
    p[2] = LowByte(d.year);
    p[3] = LowByte(d.year >> 8);
    p[4] = LowByte(d.second);
    p[5] = LowByte(d.minute);
    p[6] = LowByte(d.hour);
}

void NaviSignature(const char* text8, BYTE out[kNaviSignatureSize]) {
    std::memset(out, 0x88, 4);
    std::memset(out + 4, 0, 8);
    // A text shorter than 8 bytes leaves zero padding, and CheckNaviSignature compares against the
    // same padding.
    if (text8) std::memcpy(out + 4, text8, strnlen(text8, 8));
}

BOOL CheckNaviSignature(const BYTE* head, size_t available, const char* text8) {
    if (!head || !text8 || available < kNaviSignatureSize) return FALSE;
    BYTE expected[kNaviSignatureSize];
    NaviSignature(text8, expected);
    return std::memcmp(head, expected, kNaviSignatureSize) == 0 ? TRUE : FALSE;
}

NaviFileHeader MakeNaviFileHeader(const char* text8, uint32_t dataLength, uint32_t dataOffset,
                                  uint32_t trailerLength, uint32_t trailerOffset) {
    NaviFileHeader h;
    NaviSignature(text8, h.signature);
    h.dataLength = dataLength;
    h.dataOffset = dataOffset;
    h.trailerLength = trailerLength;
    h.trailerOffset = trailerOffset;
    return h;
}

void SetNaviFileHeaderWriteTime(NaviFileHeader& header, const PointDateTime& now) {
    BcdDate4::Encode(now, header.writeDate);
    BcdTime4::Encode(now, header.writeTime);
}

bool WriteNaviFileHeader(ByteWriter& out, const NaviFileHeader& h) {
    // The 40 bytes (12 signature, 4 zero, 4 date, 4 time, four 32-bit fields) are built first, so
    // out receives the header in one write.
    BYTE image[NaviFileHeader::kSize] = {};
    ByteWriter w(image, sizeof image);
    w.WriteBytes(h.signature, sizeof h.signature);
    w.WriteU32Le(0);
    w.WriteBytes(h.writeDate, sizeof h.writeDate);
    w.WriteBytes(h.writeTime, sizeof h.writeTime);
    w.WriteU32Le(h.dataLength);
    w.WriteU32Le(h.dataOffset);
    w.WriteU32Le(h.trailerLength);
    w.WriteU32Le(h.trailerOffset);
    return out.WriteBytes(image, sizeof image);
}

bool ReadNaviFileHeader(ByteReader& in, NaviFileHeader& h) {
    // Peek comes before any read, so a short input consumes nothing and leaves the header
    // unchanged.
    const uint8_t* p = in.Peek(NaviFileHeader::kSize);
    if (!p) return false;
    ByteReader r(p, NaviFileHeader::kSize);
    NaviFileHeader got;
    r.ReadBytes(got.signature, sizeof got.signature);
    // These 4 bytes are written as 0 and ignored on reading.
    r.Skip(4);
    r.ReadBytes(got.writeDate, sizeof got.writeDate);
    r.ReadBytes(got.writeTime, sizeof got.writeTime);
    r.ReadU32Le(got.dataLength);
    r.ReadU32Le(got.dataOffset);
    r.ReadU32Le(got.trailerLength);
    r.ReadU32Le(got.trailerOffset);
    in.Skip(NaviFileHeader::kSize);
    h = got;
    return true;
}

PointDateTime LocalDateTimeNow() {
    PointDateTime d;
    const time_t now = std::time(nullptr);
    struct tm t;
    // If the local-time conversion fails, every field of the date stays 0.
    if (!localtime_r(&now, &t)) return d;
    d.year = t.tm_year + 1900;
    d.month = t.tm_mon + 1;
    d.day = t.tm_mday;
    d.hour = t.tm_hour;
    d.minute = t.tm_min;
    d.second = t.tm_sec;
    return d;
}

void LimitBytes(const HostTextServices& host, CString& text, int bytes) {
    // The host's rule runs first; afterwards, any text still longer than bytes (a negative limit
    // counts as 0) is cut by FitCp932.
    if (host.limitBytes) host.limitBytes(text, bytes);
    const size_t limit = bytes > 0 ? static_cast<size_t>(bytes) : 0;
    if (static_cast<size_t>(text.GetLength()) > limit)
        text = text.Left(static_cast<int>(FitCp932(text.GetString(), text.GetLength(), limit)));
}

void NormalizePhoneNumber(CString& tel, BOOL keepDashes, int limit, const HostTextServices& host) {
    // Full-width digits, the ideographic space, the full-width minus and the long vowel mark are
    // matched as CP932 byte sequences.
    static const char* const kFullWidthDigits[10] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
    tel.Remove('\n');
    tel.Remove('\t');
    tel.Replace("\\n", "");
    for (int d = 0; d < 10; ++d) {
        const char digit[2] = {static_cast<char>('0' + d), '\0'};
        tel.Replace(kFullWidthDigits[d], digit);
    }
    tel.Replace("　", "");
    tel.Remove(' ');
    if (keepDashes) {
        tel.Replace("－", "-");
        tel.Replace("ー", "-");
    } else {
        tel.Replace("－", "");
        tel.Replace("ー", "");
        tel.Remove('-');
    }
    // Without a host check, no number is accepted; only an accepted number is limited to limit
    // bytes.
    if (host.isValidTelNumber && host.isValidTelNumber(tel)) LimitBytes(host, tel, limit);
    else tel.Empty();
}

void EncodeMemoText(CString& memo) {
    memo.Trim();
    // Tabs are removed first so that a tab can mark an escaped break: "\\n" in the host text
    // survives as the two characters "\n", while "\n" becomes CR LF.
    memo.Remove('\t');
    memo.Replace("\\\\n", "\t");
    memo.Replace("\\n", "\r\n");
    memo.Replace("\t", "\\n");
}

void DecodeMemoText(CString& memo) {
    // CR LF is replaced before a lone LF; the other order would leave each CR behind.
    memo.Replace("\r\n", "\\n");
    memo.Replace("\n", "\\n");
}

}  // namespace device_codecs
