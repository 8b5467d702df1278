/*
 * Reads and writes the fixed PNT image in one memory buffer. Import checks the first 8 bytes
 * against this object's version text. It then commits one host point per record until the first
 * record marked unused. Export pre-marks all 100 records unused and fills them in order from the
 * host's exported points. It then writes the record count and the file title into both header
 * title blocks, plus the write time. Coordinates are packed as whole arc-seconds plus sixtieths,
 * dates as 7-byte packed decimal, readings with the kana code.
 */
#include "pioneer/plugin_pioneer_pnt.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <data_plugin/export_loop.h>
#include <data_plugin/main_app.h>
#include <device_codecs/byte_io.h>
#include <platform/paths.h>

#include "pioneer/kana_code.h"
#include "pioneer/point_setters.h"

namespace pioneer {

using data_plugin::CMainApp;
using device_codecs::PointDateTime;

namespace {

// Header fields.
constexpr size_t kWriteTimeOffset = 12;
// Six 32-bit words and 4 fill bytes run from here: 20 + 24 + 4 = 48, where the first title block
// starts.
constexpr size_t kLayoutOffset = 20;
constexpr size_t kTitleBlockOffset = 48;
// Two blocks at 48 and 80, each a 4-byte record count and a 28-byte title; 80 + 32 = 112 ends the
// header.
constexpr size_t kTitleBlockSize = 32;
constexpr size_t kTitleWidth = 28;
// The title is cut to 20 bytes, so the rest of its 28-byte field keeps the image's zeros.
constexpr int kTitleLimitBytes = 20;

// Record fields.
constexpr size_t kMark3DOffset = 2;
constexpr size_t kMarkOffset = 3;
constexpr size_t kSoundOffset = 5;
constexpr size_t kDateOffset = 8;
constexpr size_t kLongitudeOffset = 24;
constexpr size_t kLatitudeOffset = 28;
constexpr size_t kNameOffset = 32;
// The name field is 21 bytes but the name is limited to 20, so the field is followed by a 0 from
// the zeroed image; bytes 53 and 75 lie between the fields.
constexpr size_t kNameWidth = 21;
constexpr int kNameLimitBytes = 20;
constexpr size_t kReadingOffset = 54;
constexpr size_t kReadingCodes = 21;
constexpr size_t kTelOffset = 76;
constexpr size_t kTelWidth = 16;
// The number is cut to 12 bytes inside a 16-byte field.
constexpr int kTelLimitBytes = 12;

constexpr int kMaxMark3D = 34;
constexpr int kMaxMark = 49;
constexpr int kMaxSound = 5;
// The device's "no sound"; the host stores that as sound 0.
constexpr BYTE kNoSound = 0xFF;

// These head bytes mark a record as unused. Reading stops at the first such record, and the writer
// puts them into every slot first.
constexpr BYTE kUnusedRecordHead[6] = {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF};

// The lambdas hold the plug-in by reference, so the returned services must not outlive it.
device_codecs::HostTextServices HostServices(data_plugin::CPlugin& plugin) {
    return {[&plugin](const CString& tel) { return plugin.IsValidTelNumber(tel) != FALSE; },
            [&plugin](CString& text, int nBytes) { plugin.LimitBytes(text, nBytes); }};
}

}  // namespace

double DecodePntCoordinate(const BYTE code[4]) {
    const unsigned whole = static_cast<unsigned>(code[0]) << 16 | static_cast<unsigned>(code[1]) << 8 | code[2];
    // For example, {0x07, 0x6A, 0x70, 30} is 486000 + 0.5 seconds, which is about 135.000139
    // degrees.
    return (whole + code[3] / 60.0) / 3600.0;
}

void EncodePntCoordinate(const char* text, BYTE code[4]) {
    const double s = device_codecs::CoordinateTextDegrees(text) * 3600;
    // No sign and 24 bits of whole seconds: what lies outside is stored as the nearest end.
    double whole = 0;
    double fraction = 0;
    if (s >= 16777216.0) {
        whole = 16777215.0;
    } else if (s > 0) {
        whole = std::floor(s);
        fraction = s - whole;
    }
    const unsigned w = static_cast<unsigned>(whole);
    code[0] = static_cast<BYTE>(w >> 16);
    code[1] = static_cast<BYTE>(w >> 8);
    code[2] = static_cast<BYTE>(w);
    // Rounding is not carried into the whole seconds: 0.995 s gives floor(59.7 + 0.5) = 60.
    code[3] = static_cast<BYTE>(std::floor(fraction * 60 + 0.5));
}

// Only the pointer is kept, so the version text must outlive the object; its first 8 bytes are
// compared on import and written on export.
CPluginPioneerPnt::CPluginPioneerPnt(const char* pszVersion) : m_pszVersion(pszVersion) {}

CPluginPioneerPnt::~CPluginPioneerPnt() = default;

BOOL CPluginPioneerPnt::ImportFile(LPCSTR pszPath, UINT nOpenFlags) {
    return ReadPntFile(pszPath, nOpenFlags) ? TRUE : FALSE;
}

BOOL CPluginPioneerPnt::ExportFile(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount) {
    return WritePntFile(pszPath, nFirst, nEnd, pnIndex, nIndexCount) ? TRUE : FALSE;
}

// ---- Reading ----------------------------------------------------------------------------------------------

BOOL CPluginPioneerPnt::ReadPntFile(LPCSTR pszPath, UINT nOpenFlags) {
    CFile file;
    PointDateTime fileDate;
    // fileDate is the date that replaces a record's invalid one.
    if (!OpenImportFile(file, pszPath, nOpenFlags, fileDate)) return FALSE;

    // Nothing past the 100th record is ever read.
    std::vector<BYTE> image(kPntImageSize);
    // A short file reads fewer bytes, and the loop below takes only whole records within nRead.
    const size_t nRead = file.Read(image.data(), static_cast<UINT>(image.size()));
    file.Close();
    // Fewer than 112 bytes, or a different version text (a 1.01 file given to the 1.02 object, for
    // example), is refused.
    if (nRead < kPntHeaderSize || std::memcmp(image.data(), m_pszVersion, 8) != 0) return FALSE;

    // Point ids follow the record position, starting at 1.
    int nId = 1;
    for (size_t pos = kPntHeaderSize; pos + kPntRecordSize <= nRead; pos += kPntRecordSize, ++nId) {
        const BYTE* record = image.data() + pos;
        if (std::memcmp(record, kUnusedRecordHead, sizeof kUnusedRecordHead) == 0) break;
        ReadRecord(record, nId, fileDate);
    }
    // Reached for every accepted file, even one with no records.
    SetNaviGuid(CMainApp::m_strGuid);
    return TRUE;
}

void CPluginPioneerPnt::ReadRecord(const BYTE* record, int nId, const PointDateTime& fileDate) {
    SetPointInt(*this, &CPlugin::SetPointId, nId);
    SetPointInt(*this, &CPlugin::SetPointSaveFlag, 1);
    const int nMark3D = record[kMark3DOffset];
    // A 3D mark above 34 is read as 0, "no 3D mark".
    SetPointInt(*this, &CPlugin::SetPointMark3D, nMark3D > kMaxMark3D ? 0 : nMark3D);
    SetPointInt(*this, &CPlugin::SetPointMark, record[kMarkOffset]);
    const int nSound = record[kSoundOffset];
    SetPointInt(*this, &CPlugin::SetPointSound, nSound == kNoSound ? 0 : nSound);

    const PointDateTime date = DecodeBcdDateTime7(record + kDateOffset);
    const bool bValidDate = device_codecs::IsValidPointDate(date) != FALSE;
    if (bValidDate) SetPointDate(date);

    SetPointLongitude(device_codecs::FormatDegrees(DecodePntCoordinate(record + kLongitudeOffset)));
    SetPointLatitude(device_codecs::FormatDegrees(DecodePntCoordinate(record + kLatitudeOffset)));
    SetPointName(FieldText(record + kNameOffset, kNameLimitBytes));
    SetPointReading(DecodeKanaBytes(record + kReadingOffset, kReadingCodes));
    SetPointTel(FieldText(record + kTelOffset, kTelLimitBytes));
    // Only a record with an invalid date gets the file's date.
    if (!bValidDate) SetPointDate(fileDate);
    CommitPoint();
}

// ---- Writing ----------------------------------------------------------------------------------------------

BOOL CPluginPioneerPnt::WritePntFile(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount) {
    CFile file;
    if (!OpenExportFile(file, pszPath)) return FALSE;

    // Zero-filled, so every field the writer skips reads back as 0 or empty.
    std::vector<BYTE> image(kPntImageSize, 0);
    device_codecs::ByteWriter header(image.data(), kPntHeaderSize);
    header.WriteBytes(m_pszVersion, 8);
    header.Seek(kLayoutOffset);
    // The words match the layout: 2 title blocks of 32 bytes at 48, then 100 records of 92 bytes
    // after a 112-byte header.
    for (uint32_t v : {2u, 32u, 48u, 100u, 92u, 112u}) header.WriteU32Be(v);
    header.WriteFill(0x88, 4);
    for (int k = 0; k < kPntRecordCount; ++k)
        std::memcpy(image.data() + kPntHeaderSize + kPntRecordSize * k, kUnusedRecordHead, sizeof kUnusedRecordHead);

    int nRecords = 0;
    // At most 100 points are exported, with points not flagged for saving skipped. nRecords counts
    // the written records and is also the next slot's index.
    data_plugin::ForEachExportPoint(*this, {nFirst, nEnd, pnIndex, nIndexCount}, data_plugin::SaveFlagRule::Skip,
                                    kPntRecordCount, [&](const int* pn) {
                                        WriteRecord(*pn, nRecords,
                                                    image.data() + kPntHeaderSize + kPntRecordSize * nRecords);
                                        ++nRecords;
                                        return true;
                                    });

    // For example, "C:\data\trip.pnt" gives the title "trip".
    CString title = PathFindFileNameA(pszPath);
    PathRemoveExtensionA(title.GetBuffer(title.GetLength() + 1));
    title.ReleaseBuffer();
    device_codecs::LimitBytes(HostServices(*this), title, kTitleLimitBytes);
    // Both title blocks get the same count and title.
    for (size_t block = 0; block < 2; ++block) {
        header.Seek(kTitleBlockOffset + kTitleBlockSize * block);
        header.WriteU32Be(static_cast<uint32_t>(nRecords));
        header.WriteText(title, kTitleWidth);
    }
    // The write time goes at 12 and fills 7 bytes, up to byte 18.
    EncodeBcdDateTime7(device_codecs::LocalDateTimeNow(), image.data() + kWriteTimeOffset);

    file.Write(image.data(), static_cast<UINT>(kPntHeaderSize));
    file.Write(image.data() + kPntHeaderSize, static_cast<UINT>(kPntImageSize - kPntHeaderSize));
    file.Flush();
    // A full disk or a failed close is a failed export, not a written file.
    const bool bWritten = file.GetErrorCode() == 0;
    file.Close();
    // The close is checked as well as the earlier write and flush.
    return bWritten && file.GetErrorCode() == 0;
}

void CPluginPioneerPnt::WriteRecord(int nIndex, int nRecord, BYTE* record) {
    const device_codecs::HostTextServices host = HostServices(*this);
    const int* pn = &nIndex;
    // The record number is 16 bits big-endian from 0, for example 99 as 0x00 0x63.
    record[0] = static_cast<BYTE>(nRecord >> 8);
    record[1] = static_cast<BYTE>(nRecord);

    int nMark3D = 0, nMark = 0, nSound = 0;
    GetPointMark3D(pn, &nMark3D);
    GetPointMark(pn, &nMark);
    GetPointSound(pn, &nSound);
    // The unsigned cast makes negative values large, so -1 is stored as 0 like any value above 34.
    record[kMark3DOffset] = static_cast<BYTE>(static_cast<unsigned>(nMark3D) > kMaxMark3D ? 0 : nMark3D);
    record[kMarkOffset] = static_cast<BYTE>(static_cast<unsigned>(nMark) > kMaxMark ? 0 : nMark);
    // Host sound 0 becomes 0xFF, sounds 1 to 5 are stored as they stand, and any other value, such
    // as 7 or -2, becomes 1.
    record[kSoundOffset] = nSound == 0 ? kNoSound : static_cast<BYTE>(nSound >= 1 && nSound <= kMaxSound ? nSound : 1);

    PointDateTime d;
    GetPointDateTime(pn, &d.year, &d.month, &d.day, &d.hour, &d.minute, &d.second);
    EncodeBcdDateTime7(d, record + kDateOffset);

    CString text;
    GetPointLongitude(pn, text);
    EncodePntCoordinate(text, record + kLongitudeOffset);
    GetPointLatitude(pn, text);
    EncodePntCoordinate(text, record + kLatitudeOffset);

    GetPointName(pn, text);
    text.Trim();
    text.Remove('\n');
    text.Remove('\t');
    if (text.IsEmpty()) text = "無題";
    device_codecs::LimitBytes(host, text, kNameLimitBytes);
    device_codecs::ByteWriter(record + kNameOffset, kNameWidth).WriteText(text, kNameWidth);

    GetPointReading(pn, text);
    // An empty reading leaves the field zero. Otherwise at most 20 codes fill the 21-byte field,
    // so its last byte stays 0 and ends the reading.
    ConvertReading(text);
    if (!text.IsEmpty()) EncodeKanaBytes(text, record + kReadingOffset, host);

    GetPointTel(pn, text);
    // The number is normalized and cut to 12 bytes; when nothing remains, the field stays zero.
    device_codecs::NormalizePhoneNumber(text, FALSE, kTelLimitBytes, host);
    if (!text.IsEmpty()) device_codecs::ByteWriter(record + kTelOffset, kTelWidth).WriteText(text, kTelWidth);
}

}  // namespace pioneer
