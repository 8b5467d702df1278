// The DAT file: 719 172 bytes; header, 10 reserve records, 1000 point records of 356 bytes, a trailer, then the
// header again, four blocks, the reserve records and the records once more, cut off at the file's size.
#include <cstdint>
#include <cstring>
#include <vector>

#include <data_plugin/export_loop.h>
#include <data_plugin/main_app.h>
#include <device_codecs/byte_io.h>
#include <device_codecs/codecs.h>
#include <device_codecs/memo_files.h>
#include <platform/numbers.h>
#include <pioneer/v04_dat_fields.h>

#include "MyPlugin.h"

namespace Hazel {

namespace {

using data_plugin::CMainApp;
namespace dc = device_codecs;

// Every written file has exactly this size: the export image is allocated at it, and the copy at
// the end is cut to fit.
constexpr size_t kFileSize = 719172;
constexpr size_t kHeaderSize = dc::NaviFileHeader::kSize;
constexpr size_t kRecordSize = 356;
constexpr int kReserveRecords = 10;
constexpr int kRecords = 1000;
constexpr size_t kReserveOffset = kHeaderSize;
// With a 40-byte header: 40 + 10 × 356 = 3600.
constexpr size_t kRecordsOffset = kReserveOffset + kReserveRecords * kRecordSize;  // 3600
// 3600 + 1000 × 356 = 359600.
constexpr size_t kTrailerOffset = kRecordsOffset + kRecords * kRecordSize;          // 359600
constexpr size_t kTrailerSize = 53;
constexpr size_t kCopyOffset = kTrailerOffset + kTrailerSize;  // 359653
constexpr size_t kBlocks = 4;
constexpr size_t kBlockSize = 260;
// 719172 − (359653 + 40 + 4 × 260 + 3560) = 354879. That is fewer than the 356000 record bytes, so
// the copy holds 996 whole records and the first 303 bytes of the 997th.
constexpr size_t kCopiedRecordBytes = kFileSize - (kCopyOffset + kHeaderSize + kBlocks * kBlockSize +
                                                   kReserveRecords * kRecordSize);  // 354879
static_assert(kCopiedRecordBytes == 354879);

// The reserve and point records: 359600 − 40 = 359560 bytes.
constexpr uint32_t kDataLength = kTrailerOffset - kReserveOffset;
// Trailer and copy together: 719172 − 359600 = 359572 bytes.
constexpr uint32_t kTrailerLength = kFileSize - kTrailerOffset;

// Offsets inside a record.
constexpr size_t kId = 0;
constexpr size_t kGroup = 2;
constexpr size_t kLongitude = 4;
constexpr size_t kLatitude = 8;
constexpr size_t kMark = 12;
constexpr size_t kFive = 14;
constexpr size_t kDate = 16;
constexpr size_t kDateCopy = 24;
constexpr size_t kFF40 = 40;
constexpr size_t kName = 44;
constexpr size_t kReading = 88;
constexpr size_t kPhone = 132;
constexpr size_t kSound = 160;
constexpr size_t kImage = 196;
constexpr size_t kMemo = 232;
constexpr size_t kMark3D = 332;
constexpr size_t kMark3DSize = 334;
constexpr size_t kMark3DAngle = 337;
constexpr size_t kDirection = 338;
constexpr size_t kDirectionOn = 340;
constexpr size_t kTurnpike = 342;

constexpr int kNameBytes = 40;
constexpr int kReadingBytes = 40;
constexpr int kPhoneBytes = 24;
constexpr int kSoundFieldBytes = 32;
constexpr int kImageBytes = 32;
constexpr int kMemoBytes = 32;
// A stored mark is the grid's mark plus 10: grid mark 5 is byte 15.
constexpr int kMarkOffset = 10;
// Exported records are numbered from 10, while imported points are renumbered from 1.
constexpr int kFirstRecordId = 10;
// Angle byte written for a point without a 3D mark.
constexpr uint8_t kNoAngle = 0xE0;

// The reader covers only the field's width, so text stops at the field's end.
CString TextAt(const uint8_t* record, size_t offset, size_t width) {
    dc::ByteReader r(record + offset, width);
    CString text;
    r.ReadText(text, width);
    return text;
}

// A writer placed at one field of a record.
dc::ByteWriter At(uint8_t* record, size_t offset) {
    // The writer spans the whole record, so only WriteText's width argument keeps a write inside
    // its field.
    dc::ByteWriter w(record, kRecordSize);
    w.Seek(offset);
    return w;
}

// 0xFF 0xFF at the start, the rest zero.
void MarkFree(uint8_t* p, size_t size) {
    std::memset(p, 0, size);
    p[0] = p[1] = 0xFF;
}

}  // namespace

BOOL CMyPlugin::ReadDatFile(LPCSTR pszPath, UINT nOpenFlags) {
    pioneer::NaviInput in;
    if (!pioneer::ReadNaviInput(*this, pszPath, nOpenFlags, kTrailerOffset, in)) return FALSE;
    const std::vector<uint8_t>& bytes = in.bytes;
    if (!dc::CheckNaviSignature(bytes.data(), bytes.size(), dc::kNaviSignatureDat)) return FALSE;
    if (bytes.size() < kHeaderSize) return FALSE;

    // Counts whole records after offset 3600: 359600 bytes give 1000, and fewer than 3600 bytes
    // give none.
    const size_t records = bytes.size() < kRecordsOffset ? 0 : (bytes.size() - kRecordsOffset) / kRecordSize;
    const dc::MemoFiles memos(pszPath, dc::MemoFormat::Dat);
    int id = 1;
    for (size_t n = 0; n < records; ++n) {
        const uint8_t* record = bytes.data() + kRecordsOffset + n * kRecordSize;
        // Free slots (id 0xFF 0xFF) and records whose name starts with 0 or 0xFF are skipped
        // without using an id.
        if ((record[kId] == 0xFF && record[kId + 1] == 0xFF) || record[kName] == 0 || record[kName] == 0xFF) continue;
        const int save = 1;
        // Points are numbered 1, 2, 3 in the file order of the kept records, whatever id they were
        // stored with, and each is marked for saving.
        SetPointId(&id);
        ++id;
        SetPointSaveFlag(&save);
        const int group = record[kGroup];
        SetPointGroup(&group);
        SetPointLongitude(dc::FormatDegrees(dc::ArcUnitsToDegrees(record + kLongitude)));
        SetPointLatitude(dc::FormatDegrees(dc::ArcUnitsToDegrees(record + kLatitude)));
        // A byte below 10 becomes mark 0; byte 15 becomes mark 5.
        const int mark = record[kMark] < kMarkOffset ? 0 : record[kMark] - kMarkOffset;
        SetPointMark(&mark);
        dc::PointDateTime date;
        dc::PlainDateTime7::Decode(record + kDate, date);
        const bool validDate = dc::IsValidPointDate(date) != 0;
        // An invalid date is replaced by the file's date just before the point is committed.
        if (validDate) SetPointDate(date);
        SetPointName(TextAt(record, kName, kNameBytes));
        SetPointReading(TextAt(record, kReading, kReadingBytes));
        SetPointTel(TextAt(record, kPhone, kPhoneBytes));
        const int soundBytes = kSoundFieldBytes;
        const int sound = DecodeSound(reinterpret_cast<const char*>(record + kSound), &soundBytes);
        SetPointSound(&sound);
        CString angleText;
        // The direction angle goes to the grid as decimal text.
        angleText.Format("%d", DecodeDirection(record + kDirection));
        SetPointDirectionAngle(angleText);
        const int on = 1;
        // Direction and toll road are set only when their byte is nonzero; a zero byte leaves the
        // new point's value untouched.
        if (record[kDirectionOn] != 0) SetPointDirection(&on);
        if (record[kTurnpike] != 0) SetPointTollRoad(&on);
        SetPointImageFile(TextAt(record, kImage, kImageBytes));
        const CString memoFile = TextAt(record, kMemo, kMemoBytes);
        // The memo field names a file whose contents become the comment; an empty name or empty
        // contents leave no comment.
        if (!memoFile.IsEmpty()) {
            const CString memo = memos.Read(memoFile);
            if (!memo.IsEmpty()) SetPointComment(memo);
        }
        // Sizes 0 to 4 map to the five size list items; anything above becomes 2, the default
        // item.
        const int size = record[kMark3DSize] > 4 ? 2 : record[kMark3DSize];
        SetPointMark3DSize(&size);
        const int mark3d = DecodeMark3D(record + kMark3D);
        SetPointMark3D(&mark3d);
        const int angle = DecodeMark3DAngle(record + kMark3DAngle);
        SetPointMark3DAngle(&angle);
        if (!validDate) SetPointDate(in.fileDate);
        CommitPoint();
    }
    // The module's GUID is set once all records are read.
    SetNaviGuid(CMainApp::m_strGuid);
    return TRUE;
}

BOOL CMyPlugin::WriteDatFile(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount) {
    CFile file;
    if (!OpenExportFile(file, pszPath)) return FALSE;

    // The whole image is built in memory and written once at the end. Every slot starts free, so
    // slots after the last exported point stay free.
    std::vector<uint8_t> out(kFileSize, 0);
    uint8_t* const reserve = out.data() + kReserveOffset;
    uint8_t* const records = out.data() + kRecordsOffset;
    for (int n = 0; n < kReserveRecords; ++n) MarkFree(reserve + n * kRecordSize, kRecordSize);
    for (int n = 0; n < kRecords; ++n) MarkFree(records + n * kRecordSize, kRecordSize);
    uint8_t* const trailer = out.data() + kTrailerOffset;
    trailer[5] = trailer[25] = 0x68;
    trailer[6] = trailer[26] = 0xA9;
    trailer[7] = trailer[27] = 0x4A;
    trailer[49] = 0x01;
    const dc::HostTextServices host = pioneer::HostServices(*this);
    dc::MemoFiles memos(pszPath, dc::MemoFormat::Dat);

    // Written ids run from 10 upward, one per record, and the same id is passed to the memo
    // writer.
    int id = kFirstRecordId;
    uint8_t* record = records;
    data_plugin::ForEachExportPoint(
        *this, {nFirst, nEnd, pnIndex, nIndexCount}, data_plugin::SaveFlagRule::Skip, kRecords, [&](const int* pn) {
            const int i = *pn;
            At(record, kId).WriteU16Le(static_cast<uint16_t>(id));

            int group = 0;
            GetPointGroup(&i, &group);
            // A group outside 0 to 10 becomes 0.
            record[kGroup] = static_cast<uint8_t>(pioneer::InRangeOr(group, 0, 10, 0));

            CString lon, lat;
            GetPointLongitude(&i, lon);
            GetPointLatitude(&i, lat);
            dc::DegreesToArcUnits(lon, record + kLongitude);
            dc::DegreesToArcUnits(lat, record + kLatitude);

            int mark = 0;
            GetPointMark(&i, &mark);
            // Out-of-range marks become 0 before the +10 offset, so every written mark byte is 10
            // or more, matching the reader.
            record[kMark] = static_cast<uint8_t>(pioneer::InRangeOr(mark, 0, 54, 0) + kMarkOffset);

            dc::PointDateTime date;
            GetPointDateTime(&i, &date.year, &date.month, &date.day, &date.hour, &date.minute, &date.second);
            dc::PlainDateTime7::Encode(date, record + kDate);
            // The same date is written at offset 16 and again at 24.
            dc::PlainDateTime7::Encode(date, record + kDateCopy);

            At(record, kName).WriteText(pioneer::NaviPointName(*this, i, kNameBytes), kNameBytes);
            At(record, kReading).WriteText(pioneer::NaviReading(*this, i, kReadingBytes), kReadingBytes);

            CString tel;
            GetPointTel(&i, tel);
            // The phone number is normalized to fit the 24-byte field.
            dc::NormalizePhoneNumber(tel, TRUE, kPhoneBytes, host);
            At(record, kPhone).WriteText(tel, kPhoneBytes);

            int sound = 0;
            GetPointSound(&i, &sound);
            // An out-of-range sound becomes 1, not 0.
            sound = pioneer::InRangeOr(sound, 0, 10, 1);
            EncodeSound(reinterpret_cast<char*>(record + kSound), &sound);

            int direction = 0;
            GetPointDirection(&i, &direction);
            CString angleText;
            GetPointDirectionAngle(&i, angleText);
            const double degrees = crt32::atof(angleText);
            EncodeDirection(record + kDirection, &direction, &degrees);
            // The direction-on and toll-road bytes are set only for points with direction on; a
            // toll road without direction is not written.
            if (direction != 0) {
                record[kDirectionOn] = 1;
                int toll = 0;
                GetPointTollRoad(&i, &toll);
                if (toll != 0) record[kTurnpike] = 1;
            }

            At(record, kImage).WriteText(pioneer::NaviImageFile(*this, i, kImageBytes), kImageBytes);

            const CString memo = pioneer::NaviMemo(*this, i);
            // The memo goes to its own file; the record stores the file name the memo writer
            // returns.
            if (!memo.IsEmpty())
                At(record, kMemo).WriteText(memos.Write(memo, id, host), kMemoBytes);
            // A failed memo write ends the export. The failure is checked again after the loop, so
            // the function returns FALSE.
            if (memos.Failed()) return false;

            int mark3d = 0;
            GetPointMark3D(&i, &mark3d);
            EncodeMark3D(record + kMark3D, &mark3d);
            // Without a 3D mark, size 2 and kNoAngle are written whatever the point holds; with
            // one, an out-of-range size becomes 2.
            if (mark3d != 0) {
                int size = 0;
                GetPointMark3DSize(&i, &size);
                record[kMark3DSize] = static_cast<uint8_t>(pioneer::InRangeOr(size, 0, 4, 2));
                int angle = 0;
                GetPointMark3DAngle(&i, &angle);
                EncodeMark3DAngle(record + kMark3DAngle, &angle);
            } else {
                record[kMark3DSize] = 2;
                record[kMark3DAngle] = kNoAngle;
            }

            // Every written record carries 5 at offset 14 and 0xFF 0xFF at 40.
            record[kFive] = 5;
            record[kFF40] = record[kFF40 + 1] = 0xFF;
            ++id;
            // Exported points fill the slots in order from the first, with no gaps.
            record += kRecordSize;
            return true;
        });

    if (memos.Failed()) return FALSE;
    // Data part: 359560 bytes from offset 40. Trailer part: 359572 bytes from offset 359600.
    dc::NaviFileHeader header = dc::MakeNaviFileHeader(dc::kNaviSignatureDat, kDataLength,
                                                       static_cast<uint32_t>(kReserveOffset), kTrailerLength,
                                                       static_cast<uint32_t>(kTrailerOffset));
    dc::SetNaviFileHeaderWriteTime(header, dc::LocalDateTimeNow());
    // The header goes to offset 0 before it is copied below, so the copy carries the same write
    // time.
    dc::ByteWriter w(out.data(), out.size());
    dc::WriteNaviFileHeader(w, header);
    // The copy: header, blocks, reserve records, then the records as far as the file reaches.
    uint8_t* copy = out.data() + kCopyOffset;
    std::memcpy(copy, out.data(), kHeaderSize);
    copy += kHeaderSize;
    // The four 260-byte blocks are written as free slots.
    for (size_t b = 0; b < kBlocks; ++b) MarkFree(copy + b * kBlockSize, kBlockSize);
    copy += kBlocks * kBlockSize;
    std::memcpy(copy, reserve, kReserveRecords * kRecordSize);
    copy += kReserveRecords * kRecordSize;
    // The copied records end exactly at byte 719172.
    std::memcpy(copy, records, kCopiedRecordBytes);
    return pioneer::WriteNaviImage(file, out);
}

}  // namespace Hazel
