// Conversions shared by the navigation-device formats: coordinate codes, degree texts, packed decimal
// bytes and the date layouts built on them, the file signature and header, telephone clean-up and
// memo text. Plain functions without state; texts are CP932.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "device_codecs/byte_io.h"
#include "platform/cstring.h"
#include "platform/files.h"
#include "platform/win_types.h"

namespace device_codecs {

// ---- coordinates: unsigned 32-bit little-endian count of 1/256 arc-second --------------------------

double ArcUnitsToDegrees(const BYTE code[4]);
// Rounded half up to the nearest 1/256 second; a negative or NaN value gives 0, a value beyond the code
// gives 0xFFFFFFFF.
void DegreesToArcUnits(double degrees, BYTE code[4]);
// A host number text made readable: LF, TAB, spaces and the two characters "\n" removed.
CString StripNumberText(const char* text);
// The host's coordinate text, stripped as above before it is read.
void DegreesToArcUnits(const char* text, BYTE code[4]);
// The degrees of such a text, as the writers read it.
double CoordinateTextDegrees(const char* text);
// Six decimals, rounded half up; negative or NaN gives "0.000000".
CString FormatDegrees(double degrees);

// ---- packed decimal (BcdToInt is in byte_io.h) -----------------------------------------------------

// n printed in decimal, read back as hexadecimal: the packed decimal byte for 0-99.
BYTE IntToBcd(int n);
// A year: out[0] its last two digits, out[1] its century (2009 gives 09 20).
void IntToBcd(int year, BYTE out[2]);

// ---- point dates -----------------------------------------------------------------------------------

struct PointDateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Hour 24 and 31 February pass: the check knows no month lengths.
BOOL IsValidPointDate(int year, int month, int day, int hour, int minute, int second);
inline BOOL IsValidPointDate(const PointDateTime& d) {
    return IsValidPointDate(d.year, d.month, d.day, d.hour, d.minute, d.second);
}

// The file's last write in local time; when it cannot be converted, the date is 0 and the time −1.
PointDateTime FileModificationDate(const CFileStatus& status);
// The same time for the host's source-file time (milliseconds 0); FALSE when it cannot be expressed.
BOOL SourceFileTime(const CFileStatus& status, SYSTEMTIME& time);
// The open file's last write as the source-file time and, as answered, as a point date; when the file has no
// status, a zero source-file time and the date of a time that cannot be converted.
PointDateTime OpenFileTimes(const CFile& file, SYSTEMTIME& sourceTime);

// Packed decimal date of 4 bytes: day, month, year modulo 100, century.
struct BcdDate4 {
    static constexpr size_t kSize = 4;
    static void Decode(const BYTE* p, PointDateTime& d);
    static void Encode(const PointDateTime& d, BYTE* p);
};

// Packed decimal time of 4 bytes: 0, second, minute, hour (the first byte is never read).
struct BcdTime4 {
    static constexpr size_t kSize = 4;
    static void Decode(const BYTE* p, PointDateTime& d);
    static void Encode(const PointDateTime& d, BYTE* p);
};

// Plain numbers of 7 bytes: day, month, year (u16 little-endian), second, minute, hour; each value
// written as its low byte (the year as its low 16 bits).
struct PlainDateTime7 {
    static constexpr size_t kSize = 7;
    static void Decode(const BYTE* p, PointDateTime& d);
    static void Encode(const PointDateTime& d, BYTE* p);
};

// ---- signature and header --------------------------------------------------------------------------

inline constexpr size_t kNaviSignatureSize = 12;
inline constexpr char kNaviSignatureV01[] = "PONT1.00";
inline constexpr char kNaviSignatureV03[] = "PORC3.20";
inline constexpr char kNaviSignatureV04[] = "PORC1.00";
inline constexpr char kNaviSignatureDat[] = "PORE1.00";

// Four 0x88 bytes and the format's 8 characters.
void NaviSignature(const char* text8, BYTE out[kNaviSignatureSize]);
// FALSE for fewer than 12 available bytes or any byte that differs.
BOOL CheckNaviSignature(const BYTE* head, size_t available, const char* text8);

struct NaviFileHeader {
    static constexpr size_t kSize = 40;
    BYTE signature[kNaviSignatureSize] = {};
    BYTE writeDate[4] = {};  // BcdDate4
    BYTE writeTime[4] = {};  // BcdTime4
    uint32_t dataLength = 0;
    uint32_t dataOffset = 0;
    uint32_t trailerLength = 0;
    uint32_t trailerOffset = 0;
};

NaviFileHeader MakeNaviFileHeader(const char* text8, uint32_t dataLength, uint32_t dataOffset,
                                  uint32_t trailerLength, uint32_t trailerOffset);
void SetNaviFileHeaderWriteTime(NaviFileHeader& header, const PointDateTime& now);
// The header's 40 bytes at the writer's position.
bool WriteNaviFileHeader(ByteWriter& out, const NaviFileHeader& header);
// FALSE when fewer than 40 bytes remain.
bool ReadNaviFileHeader(ByteReader& in, NaviFileHeader& header);
// Now, in local time.
PointDateTime LocalDateTimeNow();

// ---- host text services ----------------------------------------------------------------------------

// What the format code lends from its plug-in's host table: the telephone check and the byte limit.
struct HostTextServices {
    std::function<bool(const CString& tel)> isValidTelNumber;  // absent: no number is accepted
    std::function<void(CString& text, int bytes)> limitBytes;  // absent: cut at whole characters
};

// Shortens text with the host's rule and makes sure it holds at most bytes bytes.
void LimitBytes(const HostTextServices& host, CString& text, int bytes);

// The writers' telephone clean-up; the result is empty when the host rejects the number.
void NormalizePhoneNumber(CString& tel, BOOL keepDashes, int limit, const HostTextServices& host);

// ---- memo text -------------------------------------------------------------------------------------

// Host memo (line breaks as the two characters "\n") to memo-file text (CR LF); empty: no memo.
void EncodeMemoText(CString& memo);
// Memo-file text back to the host's form.
void DecodeMemoText(CString& memo);

}  // namespace device_codecs
