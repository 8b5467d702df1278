// The V04 image: 79 108 bytes, a 40-byte header, then one array of 200 entries per field, then a trailer.
#include <cerrno>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <data_plugin/export_loop.h>
#include <data_plugin/main_app.h>
#include <device_codecs/byte_io.h>
#include <device_codecs/codecs.h>
#include <device_codecs/memo_files.h>
#include <platform/file_identity.h>
#include <platform/files.h>
#include <platform/numbers.h>
#include <platform/paths.h>
#include <pioneer/v04_dat_fields.h>

#include "MyPlugin.h"

namespace Aspen {

namespace {

using data_plugin::CMainApp;
namespace dc = device_codecs;

constexpr size_t kImageSize = 79108;
constexpr int kPoints = 200;
constexpr uint32_t kDataOffset = 40;
constexpr uint32_t kDataLength = 78400;
constexpr uint32_t kTrailerOffset = 78440;
constexpr uint32_t kTrailerLength = 668;

// One array: its offset and the width of an entry.
struct Array {
    size_t offset;
    size_t width;
    constexpr size_t At(int k) const { return offset + static_cast<size_t>(k) * width; }
};

constexpr Array kIndex{40, 2};
constexpr Array kGroup{440, 2};
constexpr Array kName{840, 44};
constexpr Array kPosition{9640, 8};
constexpr Array kMark{11240, 4};
constexpr Array kMark3D{12040, 2};
constexpr Array kMark3DSize{12440, 2};
constexpr Array kMark3DAngle{12840, 2};
constexpr Array kTurnpike{13240, 2};
constexpr Array kReading{13640, 44};
constexpr Array kPhone{22440, 28};
constexpr Array kSound{28040, 32};
constexpr Array kImage{34440, 32};
constexpr Array kDate{40840, 4};
constexpr Array kTime{41640, 4};
constexpr Array kDateCopy{42440, 4};
constexpr Array kTimeCopy{43240, 4};
constexpr Array kOne44040{44040, 2};
constexpr Array kPositionCopy{44440, 64};
constexpr Array kFill57240{57240, 32};
constexpr Array kFill63640{63640, 4};
constexpr Array kFill64440{64440, 2};
constexpr Array kDirection{64840, 2};
constexpr Array kDirectionOn{65240, 2};
constexpr Array kDirectionFlag{65640, 2};
constexpr Array kMemo{66040, 32};
constexpr Array kOne72840{72840, 2};
constexpr Array kConst74040{74040, 4};
constexpr Array kFill75040{75040, 15};

static_assert(kFill75040.At(kPoints) + 400 == kTrailerOffset && kTrailerOffset + kTrailerLength == kImageSize);

constexpr size_t kNameBytes = 40;
constexpr size_t kReadingBytes = 40;
constexpr size_t kPhoneBytes = 24;
constexpr size_t kSoundNameBytes = 30;
constexpr size_t kImageReadBytes = 30;
constexpr int kImageWriteBytes = 28;
constexpr size_t kMemoReadBytes = 30;
constexpr size_t kMemoWriteBytes = 29;
constexpr int kMarkOffset = 38;

// A writer placed at one entry of the image.
dc::ByteWriter At(std::vector<uint8_t>& image, size_t offset) {
    dc::ByteWriter w(image.data(), image.size());
    w.Seek(offset);
    return w;
}

CString TextAt(const std::vector<uint8_t>& image, size_t offset, size_t width) {
    dc::ByteReader r(image.data(), image.size());
    CString text;
    if (r.Seek(offset)) r.ReadText(text, width);
    return text;
}

// The points an image holds: up to the first index entry whose high byte is 0xFF.
int StoredPoints(const std::vector<uint8_t>& image) {
    int k = 0;
    while (k < kPoints && image[kIndex.At(k) + 1] != 0xFF) ++k;
    return k;
}

// The memo names that the V04 file at an OS path gives its points, as its reader takes them; none when it is no V04
// file: 0, or the errno of a read that failed, for then what it names is unknown. What is no regular file (a pipe, a
// device) is never read: reading it could wait or never end.
int MemoNamesOf(const std::string& osPath, std::vector<CString>& names) {
    names.clear();
    std::string bytes;
    const int err = platform::ReadRegularFile(osPath, kImageSize, bytes);
    if (err == ENOENT || err == ENOTDIR || err == EISDIR || err == EINVAL) return 0;
    if (err != 0) return err;
    const std::vector<uint8_t> image(bytes.begin(), bytes.end());
    if (image.size() < kImageSize || !dc::CheckNaviSignature(image.data(), image.size(), dc::kNaviSignatureV04))
        return 0;
    const int points = StoredPoints(image);
    for (int k = 0; k < points; ++k) {
        CString name = TextAt(image, kMemo.At(k), kMemoReadBytes);
        if (!name.IsEmpty()) names.push_back(name);
    }
    return 0;
}

// The memo files that replacing the V04 file pointFile (links followed) may take again or remove: those it names,
// less those that another V04 file in its folder names. Files are told apart by what they are, not by their names: a
// symbolic link to the file is the file, and a name that differs only in case is another file. So is a hard link:
// the save puts a new file in place under the one name, and the other keeps the old file, which would otherwise read
// the new memos. false, noted, when a file that may name them cannot be read or the folder cannot be listed: its
// memos would be taken over.
bool ReplaceableMemoNames(const CString& pointFile, std::vector<CString>& names) {
    names.clear();
    const std::string osFile = platform::ResolveOsPath(pointFile);
    platform::FileIdentity self;
    int err = platform::IdentifyFile(osFile, &self);
    if (err == 0 && self.kind == platform::FileIdentity::Regular) err = MemoNamesOf(osFile, names);
    if (err != 0) {
        platform::NoteFileError(pointFile, err);
        return false;
    }
    if (names.empty()) return true;
    const LPCSTR fileName = PathFindFileNameA(pointFile);
    const CString folder = pointFile.Left(static_cast<int>(fileName - pointFile.GetString()));
    std::set<std::string> named;
    WIN32_FIND_DATAA found;
    errno = 0;
    const HANDLE search = FindFirstFileA(folder + "*.V04", &found);
    if (search == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND) return true;  // no V04 file but perhaps this one
        err = errno != 0 ? errno : EIO;
        platform::NoteFileError(folder.IsEmpty() ? CString(".") : folder, err);
        return false;
    }
    std::vector<CString> others;
    const std::string ownName = osFile.substr(osFile.rfind('/') + 1);
    do {
        const CString path = folder + found.cFileName;
        const std::string osPath = platform::ResolveOsPath(path);
        platform::FileIdentity id;
        err = platform::IdentifyFile(osPath, &id);
        const bool other = id.kind == platform::FileIdentity::Regular &&
                           !(id.Same(self) && (id.link || found.cFileName == ownName));
        if (err == 0 && other) err = MemoNamesOf(osPath, others);
        if (err != 0) {
            FindClose(search);
            platform::NoteFileError(path, err);
            return false;
        }
        if (other)
            for (const CString& name : others) named.insert(dc::FoldedMemoName(name));
    } while (FindNextFileA(search, &found));
    FindClose(search);
    std::erase_if(names, [&](const CString& name) { return named.count(dc::FoldedMemoName(name)) != 0; });
    return true;
}

}  // namespace

BOOL CMyPlugin::ReadV04File(LPCSTR pszPath, UINT nOpenFlags) {
    pioneer::NaviInput in;
    if (!pioneer::ReadNaviInput(*this, pszPath, nOpenFlags, kImageSize, in)) return FALSE;
    const std::vector<uint8_t>& image = in.bytes;
    if (!dc::CheckNaviSignature(image.data(), image.size(), dc::kNaviSignatureV04)) return FALSE;
    if (image.size() < kImageSize) return FALSE;

    const dc::MemoFiles memos(pszPath, dc::MemoFormat::V04);
    const int points = StoredPoints(image);
    for (int k = 0; k < points; ++k) {
        const int id = k + 1;
        const int save = 1;
        SetPointId(&id);
        SetPointSaveFlag(&save);
        const int group = image[kGroup.At(k)];
        SetPointGroup(&group);
        SetPointName(TextAt(image, kName.At(k), kNameBytes));
        SetPointLongitude(dc::FormatDegrees(dc::ArcUnitsToDegrees(&image[kPosition.At(k)])));
        SetPointLatitude(dc::FormatDegrees(dc::ArcUnitsToDegrees(&image[kPosition.At(k) + 4])));
        // Passed on as the file has it, also below zero.
        const int mark = image[kMark.At(k)] - kMarkOffset;
        SetPointMark(&mark);
        const int mark3d = image[kMark3D.At(k)] > 53 ? 0 : image[kMark3D.At(k)];
        SetPointMark3D(&mark3d);
        const int size = image[kMark3DSize.At(k)] > 4 ? 2 : image[kMark3DSize.At(k)];
        SetPointMark3DSize(&size);
        // The writer puts the host's angle code in the entry's first byte.
        const int angle = DecodeMark3DAngle(&image[kMark3DAngle.At(k)]);
        SetPointMark3DAngle(&angle);
        if (image[kTurnpike.At(k)] != 0) {
            const int toll = 1;
            SetPointTollRoad(&toll);
        }
        SetPointReading(TextAt(image, kReading.At(k), kReadingBytes));
        SetPointTel(TextAt(image, kPhone.At(k), kPhoneBytes));
        const int soundBytes = static_cast<int>(kSoundNameBytes);
        const int sound = DecodeSound(reinterpret_cast<const char*>(&image[kSound.At(k)]), &soundBytes);
        SetPointSound(&sound);
        SetPointImageFile(TextAt(image, kImage.At(k), kImageReadBytes));
        dc::PointDateTime date;
        dc::BcdDate4::Decode(&image[kDate.At(k)], date);
        dc::BcdTime4::Decode(&image[kTime.At(k)], date);
        SetPointDate(date, in.fileDate);
        CString angleText;
        angleText.Format("%d", DecodeDirection(&image[kDirection.At(k)]));
        SetPointDirectionAngle(angleText);
        if (image[kDirectionOn.At(k)] == 0) {
            const int on = 1;
            SetPointDirection(&on);
        }
        const CString memoFile = TextAt(image, kMemo.At(k), kMemoReadBytes);
        if (!memoFile.IsEmpty()) {
            const CString memo = memos.Read(memoFile);
            if (!memo.IsEmpty()) SetPointComment(memo);
        }
        CommitPoint();
    }
    SetNaviGuid(CMainApp::m_strGuid);
    return TRUE;
}

BOOL CMyPlugin::WriteV04File(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount) {
    // Replacing a V04 file replaces its memo files: read before the open for writing makes the file new.
    dc::MemoFiles memos(pszPath, dc::MemoFormat::V04);
    std::vector<CString> replaceable;
    if (!ReplaceableMemoNames(memos.PointFile(), replaceable)) return FALSE;
    memos.SetReplaceable(replaceable);
    CFile file;
    if (!OpenExportFile(file, pszPath)) return FALSE;

    std::vector<uint8_t> image(kImageSize, 0);
    for (int k = 0; k < kPoints; ++k) At(image, kIndex.At(k)).WriteU16Le(0xFFFF);
    const dc::HostTextServices host = pioneer::HostServices(*this);

    int k = 0;
    data_plugin::ForEachExportPoint(
        *this, {nFirst, nEnd, pnIndex, nIndexCount}, data_plugin::SaveFlagRule::Skip, kPoints, [&](const int* pn) {
            const int i = *pn;
            At(image, kIndex.At(k)).WriteU16Le(static_cast<uint16_t>(k));

            int group = 0;
            GetPointGroup(&i, &group);
            image[kGroup.At(k)] = static_cast<uint8_t>(pioneer::InRangeOr(group, 0, 10, 0));

            At(image, kName.At(k)).WriteText(pioneer::NaviPointName(*this, i, kNameBytes), kNameBytes);

            CString lon, lat;
            GetPointLongitude(&i, lon);
            GetPointLatitude(&i, lat);
            dc::DegreesToArcUnits(lon, &image[kPosition.At(k)]);
            dc::DegreesToArcUnits(lat, &image[kPosition.At(k) + 4]);
            At(image, kPositionCopy.At(k)).WriteBytes(&image[kPosition.At(k)], 8);

            int mark = 0;
            GetPointMark(&i, &mark);
            const uint8_t markBytes[4] = {static_cast<uint8_t>(pioneer::InRangeOr(mark, 0, 54, 0) + kMarkOffset), 18,
                                          0xFF, 0xFF};
            At(image, kMark.At(k)).WriteBytes(markBytes, 4);

            int mark3d = 0;
            GetPointMark3D(&i, &mark3d);
            if (mark3d != 0) {
                image[kMark3D.At(k)] = static_cast<uint8_t>(mark3d);
                int size = 0;
                GetPointMark3DSize(&i, &size);
                image[kMark3DSize.At(k)] = static_cast<uint8_t>(pioneer::InRangeOr(size, 0, 4, 2));
                int angle = 0;
                GetPointMark3DAngle(&i, &angle);
                EncodeMark3DAngle(&image[kMark3DAngle.At(k)], &angle);
            } else {
                At(image, kMark3D.At(k)).WriteU16Le(0xFFFF);
                At(image, kMark3DSize.At(k)).WriteU16Le(0xFFFF);
                At(image, kMark3DAngle.At(k)).WriteU16Le(0xFFFF);
            }

            At(image, kReading.At(k)).WriteText(pioneer::NaviReading(*this, i, kReadingBytes), kReadingBytes);

            CString tel;
            GetPointTel(&i, tel);
            dc::NormalizePhoneNumber(tel, TRUE, kPhoneBytes, host);
            At(image, kPhone.At(k)).WriteText(tel, kPhoneBytes);

            int sound = 0;
            GetPointSound(&i, &sound);
            sound = pioneer::InRangeOr(sound, 0, 10, 1);
            EncodeSound(reinterpret_cast<char*>(&image[kSound.At(k)]), &sound);

            At(image, kImage.At(k)).WriteText(pioneer::NaviImageFile(*this, i, kImageWriteBytes), kImageWriteBytes);

            dc::PointDateTime date;
            GetPointDateTime(&i, &date.year, &date.month, &date.day, &date.hour, &date.minute, &date.second);
            dc::BcdDate4::Encode(date, &image[kDate.At(k)]);
            dc::BcdTime4::Encode(date, &image[kTime.At(k)]);
            dc::BcdDate4::Encode(date, &image[kDateCopy.At(k)]);
            dc::BcdTime4::Encode(date, &image[kTimeCopy.At(k)]);

            At(image, kFill57240.At(k)).WriteFill(0xFF, kFill57240.width);
            At(image, kFill63640.At(k)).WriteFill(0xFF, kFill63640.width);
            At(image, kFill64440.At(k)).WriteFill(0xFF, kFill64440.width);

            int direction = 0;
            GetPointDirection(&i, &direction);
            CString angleText;
            GetPointDirectionAngle(&i, angleText);
            const double degrees = crt32::atof(angleText);
            EncodeDirection(&image[kDirection.At(k)], &direction, &degrees);
            if (direction != 0) {
                image[kDirectionFlag.At(k)] = 1;
                int toll = 0;
                GetPointTollRoad(&i, &toll);
                if (toll != 0) image[kTurnpike.At(k)] = 1;
            } else {
                image[kDirectionOn.At(k)] = 2;
                image[kDirectionFlag.At(k)] = 0xFF;
            }

            const CString memo = pioneer::NaviMemo(*this, i);
            if (!memo.IsEmpty())
                At(image, kMemo.At(k)).WriteText(memos.Write(memo, 0, host), kMemoWriteBytes);
            if (memos.Failed()) return false;

            image[kOne44040.At(k)] = 1;
            image[kOne72840.At(k)] = 1;
            image[kConst74040.At(k)] = 8;
            image[kConst74040.At(k) + 1] = 6;
            At(image, kFill75040.At(k)).WriteFill(0xFF, kFill75040.width);
            ++k;
            return true;
        });

    if (memos.Failed()) return FALSE;
    dc::NaviFileHeader header =
        dc::MakeNaviFileHeader(dc::kNaviSignatureV04, kDataLength, kDataOffset, kTrailerLength, kTrailerOffset);
    dc::SetNaviFileHeaderWriteTime(header, dc::LocalDateTimeNow());
    dc::ByteWriter out(image.data(), image.size());
    dc::WriteNaviFileHeader(out, header);
    if (!pioneer::WriteNaviImage(file, image)) return FALSE;
    return memos.RemoveUntaken() ? TRUE : FALSE;
}

}  // namespace Aspen
