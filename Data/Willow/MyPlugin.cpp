/*
 * Imports a V01 file: a 76-byte header checked for the V01 signature, then 216-byte records read
 * one at a time. Each record becomes one point, built from fields at fixed offsets in the record.
 * Reading ends after 200 records, at a short read, or at a record whose first byte is 0xFF. On
 * success the module's GUID is set as the navi GUID.
 */
#include "MyPlugin.h"

#include <data_plugin/main_app.h>
#include <device_codecs/codecs.h>
#include <pioneer/kana_code.h>
#include <pioneer/point_setters.h>

namespace Willow {

using data_plugin::CMainApp;
using device_codecs::PointDateTime;
using pioneer::SetPointInt;

namespace {

constexpr size_t kHeaderSize = 76;
constexpr size_t kRecordSize = 216;
constexpr int kMaxRecords = 200;
constexpr BYTE kEndMarker = 0xFF;
// A sound byte of 0xFF leaves the point's sound unset.
constexpr BYTE kNoSound = 0xFF;

constexpr size_t kMark3DOffset = 2;
constexpr size_t kMarkOffset = 6;
constexpr size_t kSoundOffset = 8;
constexpr size_t kDateOffset = 12;
constexpr size_t kLongitudeOffset = 28;
constexpr size_t kLatitudeOffset = 32;
constexpr size_t kNameOffset = 36;
constexpr size_t kNameWidth = 24;
constexpr size_t kReadingOffset = 60;
// The reading is 23 kana code bytes at 60 to 82, decoded by DecodeKanaBytes rather than read as
// text.
constexpr size_t kReadingCodes = 23;
constexpr size_t kTelOffset = 84;
constexpr size_t kTelWidth = 24;

}  // namespace

CMyPlugin::CMyPlugin() = default;

CMyPlugin::~CMyPlugin() = default;

BOOL CMyPlugin::ReadV01File(LPCSTR pszPath, UINT nOpenFlags) {
    CFile file;
    PointDateTime fileDate;
    if (!OpenImportFile(file, pszPath, nOpenFlags, fileDate)) return FALSE;
    BYTE header[kHeaderSize];
    const size_t nHeader = file.Read(header, sizeof header);
    // Both the signature, checked on the bytes read, and the full header length must hold. The
    // file is closed on either failure.
    if (!device_codecs::CheckNaviSignature(header, nHeader, device_codecs::kNaviSignatureV01) ||
        nHeader < kHeaderSize) {
        file.Close();
        return FALSE;
    }

    BYTE record[kRecordSize];
    for (int n = 1; n <= kMaxRecords; ++n) {
        // The read comes before the end-marker test, so a partial last record is dropped, not
        // parsed.
        if (file.Read(record, sizeof record) < sizeof record || record[0] == kEndMarker) break;
        SetPointInt(*this, &CPlugin::SetPointId, n);
        SetPointInt(*this, &CPlugin::SetPointSaveFlag, 1);
        SetPointInt(*this, &CPlugin::SetPointMark3D, record[kMark3DOffset]);
        SetPointInt(*this, &CPlugin::SetPointMark, record[kMarkOffset]);
        if (record[kSoundOffset] != kNoSound) SetPointInt(*this, &CPlugin::SetPointSound, record[kSoundOffset]);
        SetPointLongitude(device_codecs::FormatDegrees(device_codecs::ArcUnitsToDegrees(record + kLongitudeOffset)));
        SetPointLatitude(device_codecs::FormatDegrees(device_codecs::ArcUnitsToDegrees(record + kLatitudeOffset)));
        SetPointName(pioneer::FieldText(record + kNameOffset, kNameWidth));
        SetPointReading(pioneer::DecodeKanaBytes(record + kReadingOffset, kReadingCodes));
        SetPointTel(pioneer::FieldText(record + kTelOffset, kTelWidth));
        // The date and time come from the BCD field at offset 12. SetPointDate also gets the
        // file's date.
        SetPointDate(pioneer::DecodeBcdDateTime7(record + kDateOffset), fileDate);
        CommitPoint();
    }
    file.Close();
    SetNaviGuid(CMainApp::m_strGuid);
    return TRUE;
}

}  // namespace Willow
