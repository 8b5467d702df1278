/*
 * Imports a V03 file by reading it whole into one fixed-size image and turning its point slots
 * into points. Each field sits in its own array at a fixed offset, and element k of an array is at
 * offset plus width times k, so point k is gathered from every array with the same index. Import
 * stops at the first slot whose index-table entry ends in 0xFF, or after 200 slots. After the loop
 * the module's GUID is set as the navi GUID.
 */
#include "MyPlugin.h"

#include <cstring>
#include <vector>

#include <data_plugin/main_app.h>
#include <device_codecs/codecs.h>
#include <pioneer/point_setters.h>

namespace Teak {

using data_plugin::CMainApp;
using device_codecs::PointDateTime;
using pioneer::FieldText;
using pioneer::SetPointInt;

namespace {

// The image holds up to 200 points as arrays of one field each.
constexpr size_t kImageSize = 156316;
constexpr int kMaxPoints = 200;

// Element k of an array starts at offset + width * k. The arrays follow one another, for example
// kName ends at 840 + 44 * 200 = 9640, where kCoordinates begins, so k must stay below kMaxPoints.
struct Array {
    size_t offset;
    size_t width;
    const BYTE* At(const BYTE* image, int k) const { return image + offset + width * static_cast<size_t>(k); }
};
constexpr Array kIndexTable{40, 2};
constexpr Array kName{840, 44};
constexpr Array kCoordinates{9640, 8};
constexpr Array kMark{11240, 4};
constexpr Array kReading{12440, 44};
constexpr Array kTel{21240, 28};
constexpr Array kSoundFile{26840, 32};
constexpr Array kDate{39640, 4};
constexpr Array kTime{40440, 4};
constexpr Array kDirection{64040, 2};
constexpr Array kDirectionOn{64440, 2};

// Text bytes per element, fewer than the element width; FieldText reads only these bytes.
constexpr size_t kNameBytes = 40;
constexpr size_t kReadingBytes = 40;
constexpr size_t kTelBytes = 24;
constexpr size_t kSoundFileBytes = 30;

// Slot k is free, and so ends the list, when the second byte of its two-byte index entry is 0xFF.
bool IsEnd(const BYTE* image, int k) { return kIndexTable.At(image, k)[1] == 0xFF; }

// An empty name gives sound 0. A listed name, matched without case, gives its position plus one,
// so "mark.wav" gives 1 and "yomi.wav" gives 5. Any other name gives 1, the same as "mark.wav".
int SoundOfFile(const CString& name) {
    if (name.IsEmpty()) return 0;
    static const char* const kFiles[] = {"mark.wav", "bell.wav", "pin.wav", "warning.wav", "yomi.wav"};
    for (int i = 0; i < 5; ++i)
        if (name.CompareNoCase(kFiles[i]) == 0) return i + 1;
    return 1;
}

}  // namespace

CMyPlugin::CMyPlugin() = default;

CMyPlugin::~CMyPlugin() = default;

BOOL CMyPlugin::ImportFile(LPCSTR pszPath, UINT nOpenFlags) { return ReadV03File(pszPath, nOpenFlags); }

BOOL CMyPlugin::ReadV03File(LPCSTR pszPath, UINT nOpenFlags) {
    CFile file;
    PointDateTime fileDate;
    if (!OpenImportFile(file, pszPath, nOpenFlags, fileDate)) return FALSE;
    std::vector<BYTE> image(kImageSize);
    // The file is closed before parsing. The signature is checked on the bytes actually read, and
    // a short file is then refused, so every array element lies inside the image.
    const size_t nRead = file.Read(image.data(), static_cast<UINT>(kImageSize));
    file.Close();
    if (!device_codecs::CheckNaviSignature(image.data(), nRead, device_codecs::kNaviSignatureV03)) return FALSE;
    if (nRead < kImageSize) return FALSE;

    const BYTE* p = image.data();
    for (int k = 0; k < kMaxPoints && !IsEnd(p, k); ++k) {
        // Ids count from 1 in slot order.
        SetPointInt(*this, &CPlugin::SetPointId, k + 1);
        SetPointInt(*this, &CPlugin::SetPointSaveFlag, 1);
        SetPointName(FieldText(kName.At(p, k), kNameBytes));
        const BYTE* coordinates = kCoordinates.At(p, k);
        // The 8-byte coordinate element holds longitude in its first 4 bytes and latitude in the
        // next 4.
        SetPointLongitude(device_codecs::FormatDegrees(device_codecs::ArcUnitsToDegrees(coordinates)));
        SetPointLatitude(device_codecs::FormatDegrees(device_codecs::ArcUnitsToDegrees(coordinates + 4)));
        SetPointInt(*this, &CPlugin::SetPointMark, kMark.At(p, k)[0]);
        SetPointReading(FieldText(kReading.At(p, k), kReadingBytes));
        SetPointTel(FieldText(kTel.At(p, k), kTelBytes));
        SetPointInt(*this, &CPlugin::SetPointSound, SoundOfFile(FieldText(kSoundFile.At(p, k), kSoundFileBytes)));
        PointDateTime date;
        // Date and time decode into the same PointDateTime. SetPointDate also gets the file's date
        // from OpenImportFile.
        device_codecs::BcdDate4::Decode(kDate.At(p, k), date);
        device_codecs::BcdTime4::Decode(kTime.At(p, k), date);
        SetPointDate(date, fileDate);
        CString angle;
        angle.Format("%d", DecodeDirection(kDirection.At(p, k)));
        SetPointDirectionAngle(angle);
        // The direction flag is set only when the second byte of its element is non-zero.
        if (kDirectionOn.At(p, k)[1] != 0) SetPointInt(*this, &CPlugin::SetPointDirection, 1);
        CommitPoint();
    }
    // Reached only after a successful read.
    SetNaviGuid(CMainApp::m_strGuid);
    return TRUE;
}

}  // namespace Teak
