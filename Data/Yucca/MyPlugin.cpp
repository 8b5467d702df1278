/*
 * Imports MEM files. The record layout is chosen from the exact file length: 100 records of 108
 * bytes plus 4 bytes (10804), or 100 of 96 bytes plus 4 (9604); any other length is refused. The
 * whole file is read into one buffer, and ReadRecord turns records into points in order until one
 * is marked unused. Only long records carry a direction and a date; every other point takes the
 * file's date. DecodeBcdPhone and DirectionFromCode are free functions that ReadRecord uses for
 * the phone and direction fields.
 */
#include "MyPlugin.h"

#include <cstring>

#include <device_codecs/byte_io.h>
#include <device_codecs/codecs.h>
#include <device_codecs/direction_texts.h>

#include <data_plugin/main_app.h>

namespace Yucca {

using data_plugin::CMainApp;

namespace {

// The two layouts, told apart by the file's length: 100 records and 4 further bytes.
constexpr size_t kLongRecord = 108;
constexpr size_t kShortRecord = 96;
constexpr size_t kRecordsPerFile = 100;
constexpr size_t kTrailer = 4;

// Offsets within a record. kDate, kDirectionOn and kDirection lie at 96 or beyond, so they exist
// only in long records.
constexpr size_t kInUse = 4;
constexpr size_t kMark = 5;
constexpr size_t kCheck = 12;
constexpr size_t kLongitude = 20;
constexpr size_t kLatitude = 24;
constexpr size_t kName = 28;
constexpr size_t kReading = 56;
constexpr size_t kTextWidth = 16;
constexpr size_t kPhone = 74;
constexpr size_t kDate = 96;
constexpr size_t kDirectionOn = 101;
constexpr size_t kDirection = 103;

// u32 big-endian count of 1/1024 arc-second.
CString DegreesAt(const BYTE* p) {
    // Example: 3686400 units / 1024 = 3600 arc-seconds = 1 degree. The value is unsigned, so no
    // negative degrees come out.
    uint32_t u = 0;
    device_codecs::ByteReader(p, 4).ReadU32Be(u);
    return device_codecs::FormatDegrees(u / 1024.0 / 3600.0);
}

// Up to the first NUL, whole characters only.
CString TextAt(const BYTE* p) {
    const char* s = reinterpret_cast<const char*>(p);
    // The text ends at the first NUL within 16 bytes, else it takes all 16.
    const void* nul = std::memchr(s, 0, kTextWidth);
    const size_t len = nul ? static_cast<size_t>(static_cast<const char*>(nul) - s) : kTextWidth;
    size_t fit = 0;
    // A lead byte whose trail byte would pass the end is dropped. For example, 15 single bytes
    // then a lead byte at index 15 keep 15 bytes.
    while (fit < len) {
        const size_t n = cp932::IsLeadByte(static_cast<unsigned char>(s[fit])) ? 2 : 1;
        if (fit + n > len) break;
        fit += n;
    }
    return CString(s, static_cast<int>(fit));
}

}  // namespace

// Each kept byte prints as two hex digits, so BCD bytes 0x03 0x12 0x34 give "031234". A 0xFF byte
// is skipped wherever it occurs.
CString DecodeBcdPhone(const BYTE phone[8]) {
    CString text;
    for (int i = 0; i < 8; ++i)
        if (phone[i] != 0xFF) text.AppendFormat("%02X", phone[i]);
    return text;
}

// 0x40 - code wraps to a byte before the division. 0x40 gives 0, 0x38 gives 1, 0x00 gives 8, and
// 0x48 gives 248 / 8 = 31.
const char* DirectionFromCode(BYTE code) {
    if (code % 8 != 0) return "";
    return device_codecs::DirectionText(static_cast<BYTE>(0x40 - code) / 8);
}

CMyPlugin::CMyPlugin() = default;

CMyPlugin::~CMyPlugin() = default;

BOOL CMyPlugin::ImportFile(LPCSTR pszPath, UINT nOpenFlags) { return ReadMemFile(pszPath, nOpenFlags); }

// Export is refused for every input.
BOOL CMyPlugin::ExportFile(LPCSTR, int, int, const int*, int) { return FALSE; }

BOOL CMyPlugin::ReadMemFile(LPCSTR pszPath, UINT nOpenFlags) {
    CFile file;
    device_codecs::PointDateTime fileDate;
    if (!OpenImportFile(file, pszPath, nOpenFlags, fileDate)) return FALSE;

    const ULONGLONG nLength = file.GetLength();
    size_t nSize = 0;
    if (nLength == kLongRecord * kRecordsPerFile + kTrailer) nSize = kLongRecord;
    else if (nLength == kShortRecord * kRecordsPerFile + kTrailer) nSize = kShortRecord;
    else return FALSE;

    // Sized for the long layout. nLength is one of the two accepted sizes, so the read always
    // fits.
    BYTE image[kLongRecord * kRecordsPerFile + kTrailer];
    const size_t nRead = file.Read(image, static_cast<UINT>(nLength));
    file.Close();

    // A full read gives 10804 / 108 = 100 or 9604 / 96 = 100 records; the 4 trailer bytes fall
    // away.
    const size_t nRecords = nRead / nSize;
    // A first record whose check byte differs holds no point, and neither does the rest of the file.
    if (nRecords > 0 && image[kCheck] == image[kLongitude]) {
        // Records are read in order and stop at the first unused one, since ReadRecord then
        // returns false.
        for (size_t k = 0; k < nRecords; ++k)
            if (!ReadRecord(image + k * nSize, nSize, static_cast<int>(k) + 1, fileDate)) break;
    }
    SetNaviGuid(CMainApp::m_strGuid);
    return TRUE;
}

// An unused record sets nothing and returns false. Otherwise every setter runs before CommitPoint.
bool CMyPlugin::ReadRecord(const BYTE* pRecord, size_t nSize, int nId, const device_codecs::PointDateTime& fileDate) {
    if (pRecord[kInUse] == 0) return false;
    SetPointId(&nId);
    const int one = 1;
    SetPointSaveFlag(&one);
    // The stored mark is one less than the byte, so byte 1 gives mark 0 and byte 0 gives -1.
    const int mark = pRecord[kMark] - 1;
    SetPointMark(&mark);
    SetPointLongitude(DegreesAt(pRecord + kLongitude));
    SetPointLatitude(DegreesAt(pRecord + kLatitude));
    SetPointName(TextAt(pRecord + kName));
    SetPointReading(TextAt(pRecord + kReading));
    SetPointTel(DecodeBcdPhone(pRecord + kPhone));

    bool bDated = false;
    if (nSize == kLongRecord) {
        SetPointDirectionAngle(DirectionFromCode(pRecord[kDirection]));
        if (pRecord[kDirectionOn] != 0) SetPointDirection(&one);
        using device_codecs::BcdToInt;
        // The year is two BCD bytes, century then year, so 0x20 0x24 gives 20 * 100 + 24 = 2024.
        // The time is always zero.
        const int date[6] = {BcdToInt(pRecord[kDate]) * 100 + BcdToInt(pRecord[kDate + 1]),
                             BcdToInt(pRecord[kDate + 2]), BcdToInt(pRecord[kDate + 3]), 0, 0, 0};
        // A date that fails the check falls back to the file's date below.
        if (device_codecs::IsValidPointDate(date[0], date[1], date[2], 0, 0, 0)) {
            SetPointDateTime(&date[0], &date[1], &date[2], &date[3], &date[4], &date[5]);
            bDated = true;
        }
    }
    if (!bDated) SetPointDate(fileDate);
    CommitPoint();
    return true;
}

}  // namespace Yucca
