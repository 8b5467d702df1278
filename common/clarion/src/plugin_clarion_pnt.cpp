/*
 * Reads and writes Clarion point files: a 48-byte header that starts with the signature, then
 * 256-byte records holding big-endian coordinates, a JIS-coded name and address, reading, phone,
 * picture, mark, a flag word with sound and picture bits, a date and a checksum. ReadClarionFile
 * checks the signature and refuses files holding the other variant's status. It then hands each
 * non-empty record to ReadRecord, which fills the host's current point and commits it.
 * WriteClarionFile writes the header, lets ForEachExportPoint call BuildRecord for each exported
 * point, then pads with zeroed records up to the variant's capacity.
 */
#include "clarion/plugin_clarion_pnt.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <platform/mbstring.h>
#include <platform/numbers.h>
#include <platform/paths.h>

#include <device_codecs/byte_io.h>
#include <device_codecs/codecs.h>

#include <data_plugin/export_loop.h>
#include <data_plugin/main_app.h>

// The JIS conversion and the fixed texts both assume two-byte CP932 characters in narrow literals.
static_assert(sizeof("ソ") == 3, "narrow literals must be CP932 (-fexec-charset=CP932)");

namespace clarion {

using data_plugin::CMainApp;

// For the 550 the date sits at 156-161 and the checksum at 164-167, after the group bytes. For the
// 250 the date takes 152-157, which is where the 550 keeps its group.
const ClarionVariant kPnt550 = {2, true, 156, 164, true, 550};
const ClarionVariant kPnt250 = {1, false, 152, 160, false, 250};

namespace {

// Record offsets shared by both variants.
constexpr size_t kStatus = 3;
constexpr size_t kLongitude = 4;
constexpr size_t kLatitude = 8;
constexpr size_t kName = 12;
constexpr size_t kAddress = 52;
// The name (12-51) and the address (52-91) each hold 20 two-byte JIS units.
constexpr int kJisWidth = 40;
constexpr size_t kReading = 92;
constexpr int kReadingWidth = 32;
constexpr size_t kPhone = 124;
constexpr int kPhoneWidth = 16;
constexpr size_t kImage = 140;
constexpr int kImageWidth = 9;
constexpr size_t kMark = 149;
constexpr size_t kFlags = 150;
constexpr size_t kGroup = 152;
constexpr size_t kGroupCopy = 154;

// What the writer stores at most: 19 characters of JIS text, 30 reading bytes, a NUL after the picture's 8.
constexpr int kJisMaxBytes = 38;
constexpr int kReadingMaxBytes = 30;
constexpr int kImageMaxBytes = 8;

constexpr unsigned kFlagAlways = 0x8000;
constexpr unsigned kFlagReading = 0x4000;
constexpr unsigned kFlagPhone = 0x2000;
constexpr unsigned kFlagImage = 0x1000;
// Bits 5-10 hold the sound less one, bits 2-4 the picture folder code and bit 1 the picture type.
constexpr unsigned kFlagNoSound = 0x07E0;
constexpr unsigned kFlagBmp = 0x0002;
constexpr int kImageFolderS = 5;

constexpr unsigned kJisSubstitute = 0x222E;  // 〓

constexpr double kUnitsPerDegree = 2048.0 * 3600.0;

// Takes the four bytes at p as one big-endian word.
uint32_t Be32(const BYTE* p) {
    uint32_t v = 0;
    device_codecs::ByteReader(p, 4).ReadU32Be(v);
    return v;
}

// The writer is bounded by the record size. A width of 2 writes a 16-bit word, and any other width
// writes 32 bits.
void PutBe(BYTE* pRecord, size_t offset, uint32_t value, size_t width) {
    device_codecs::ByteWriter out(pRecord, kClarionRecordSize);
    out.Seek(offset);
    if (width == 2) out.WriteU16Be(static_cast<uint16_t>(value));
    else out.WriteU32Be(value);
}

CString DegreesText(uint32_t units) {
    CString text;
    text.Format("%.6f", units / 2048.0 / 3600.0);
    return text;
}

// Rounded half up; what the code cannot hold (negative, NaN, beyond 32 bits) is pinned to its ends.
uint32_t DegreesToUnits(CString text) {
    // Whitespace and literal backslash-n sequences are removed so that atof sees only the number.
    text.Remove('\n');
    text.Remove('\t');
    text.Remove(' ');
    text.Replace("\\n", "");
    const double units = crt32::atof(text) * kUnitsPerDegree;
    // The negated comparison also catches NaN, which fails every comparison, along with zero and
    // negative values.
    if (!(units > 0)) return 0;
    if (units >= 4294967295.0) return 0xFFFFFFFFu;
    double whole = std::floor(units);
    // With 10.5 units, floor gives 10 and the remaining 0.5 rounds the result up to 11.
    if (units - whole >= 0.5) whole += 1;
    return static_cast<uint32_t>(whole);
}

// A name or address as the writer stores it: trimmed, without line breaks or tabs.
void CleanLine(CString& text) {
    text.Trim();
    text.Remove('\n');
    text.Remove('\t');
}

// The folder code of a picture text "folder:base.ext", or -1 when the file cannot name it.
int PictureCode(const CString& folder) {
    // "s" maps to code 5, and folders "1" to "4" map to codes 0-3. Any other text, such as "0" or
    // "5", gives -1, and the writer then drops the picture.
    if (folder.CompareNoCase("s") == 0) return kImageFolderS;
    const int n = crt32::atol(folder);
    return n >= 1 && n <= 4 ? n - 1 : -1;
}

}  // namespace

// m_variant is a reference, so the variant passed in must outlive the plug-in. kPnt550 and kPnt250
// are namespace-scope objects.
CPluginClarionPnt::CPluginClarionPnt(const ClarionVariant& variant) : m_variant(variant) {}

CPluginClarionPnt::~CPluginClarionPnt() = default;

BOOL CPluginClarionPnt::ImportFile(LPCSTR pszPath, UINT nOpenFlags) { return ReadClarionFile(pszPath, nOpenFlags); }

BOOL CPluginClarionPnt::ExportFile(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount) {
    return WriteClarionFile(pszPath, nFirst, nEnd, pnIndex, nIndexCount);
}

// ---- text codecs ----------------------------------------------------------------------------------------

CString CPluginClarionPnt::TextFromBytes(const BYTE* pSource, int nLength) {
    if (pSource == nullptr || nLength <= 0) return CString();
    // The first NUL ends the text, and without one all nLength bytes are taken.
    const void* nul = std::memchr(pSource, 0, static_cast<size_t>(nLength));
    const int n = nul ? static_cast<int>(static_cast<const BYTE*>(nul) - pSource) : nLength;
    return CString(reinterpret_cast<const char*>(pSource), n);
}

CString CPluginClarionPnt::TextFromJis(const BYTE* pSource, int nLength) {
    if (pSource == nullptr || nLength <= 0) return CString();
    std::vector<char> text;
    text.reserve(static_cast<size_t>(nLength));
    // The text is read in two-byte units; a trailing odd byte is ignored. A zero high byte, or FF
    // followed by 0, ends the text.
    for (int i = 0; i + 1 < nLength; i += 2) {
        const BYTE hi = pSource[i];
        const BYTE lo = pSource[i + 1];
        if (hi == 0) break;
        if (hi == 0xFF) {
            if (lo == 0) break;
            text.push_back(static_cast<char>(lo));
            continue;
        }
        // A unit outside JIS X 0208 has no character to give; the rest of the text still counts.
        const unsigned sjis = _mbcjistojms(static_cast<unsigned>(hi) << 8 | lo);
        // A converted unit yields a Shift_JIS pair; for example, JIS 0x222E becomes 0x81AC.
        if (sjis == 0) continue;
        text.push_back(static_cast<char>(sjis >> 8));
        text.push_back(static_cast<char>(sjis & 0xFF));
    }
    return CString(text.data(), static_cast<int>(text.size()));
}

void CPluginClarionPnt::TextToBytes(BYTE* pField, int nWidth, const CString& strText) {
    if (pField == nullptr || nWidth <= 0) return;
    // fit counts only whole characters, so a lead byte is never cut off from its trail byte at the
    // end of the field.
    const size_t fit = device_codecs::FitCp932(strText, static_cast<size_t>(strText.GetLength()),
                                               static_cast<size_t>(nWidth));
    if (fit) std::memcpy(pField, strText.GetString(), fit);
}

void CPluginClarionPnt::TextToJis(BYTE* pField, int nWidth, const CString& strText) {
    if (pField == nullptr || nWidth <= 0) return;
    const char* p = strText;
    const char* end = p + strText.GetLength();
    int o = 0;
    // Each character takes one two-byte unit, so a width of 38 holds 19 characters. The bytes
    // after the text stay as the caller zeroed them, and the zero high byte ends the text for
    // TextFromJis.
    while (p < end && *p != '\0' && o + 2 <= nWidth) {
        const size_t n = cp932::CharLen(p, end);
        const BYTE c = static_cast<BYTE>(p[0]);
        if (n == 1) {
            // A one-byte character is written as FF plus its byte, which TextFromJis reads back as
            // that byte.
            pField[o] = 0xFF;
            pField[o + 1] = c;
        } else {
            // A character without a JIS code (IBM extensions, user-defined) becomes the substitute, not a 0 that
            // would end the text.
            unsigned jis = _mbcjmstojis(static_cast<unsigned>(c) << 8 | static_cast<BYTE>(p[1]));
            if (jis == 0) jis = kJisSubstitute;
            pField[o] = static_cast<BYTE>(jis >> 8);
            pField[o + 1] = static_cast<BYTE>(jis & 0xFF);
        }
        o += 2;
        p += n;
    }
}

// ---- reading ----------------------------------------------------------------------------------------------

bool CPluginClarionPnt::IsOtherVariant(uint8_t status) const {
    // The 550 refuses records with status 1, and the 250 refuses any status from 2 on. Status 0
    // marks an empty slot for both.
    return m_variant.bReadsHigherStatus ? status == 1 : status >= 2;
}

BOOL CPluginClarionPnt::ReadClarionFile(LPCSTR pszPath, UINT nOpenFlags) {
    CFile file;
    device_codecs::PointDateTime fileDate;
    if (!OpenImportFile(file, pszPath, nOpenFlags, fileDate)) return FALSE;

    const ULONGLONG nLength = file.GetLength();
    // Files shorter than the header are refused, and so are lengths beyond 32 bits, because Read
    // takes a UINT count.
    if (nLength < kClarionHeaderSize || nLength > 0xFFFFFFFFull) return FALSE;
    std::vector<BYTE> bytes(static_cast<size_t>(nLength));
    // The buffer shrinks to what Read actually returned, so a short read is checked against the
    // header size again below.
    bytes.resize(file.Read(bytes.data(), static_cast<UINT>(nLength)));
    file.Close();
    if (bytes.size() < kClarionHeaderSize ||
        std::memcmp(bytes.data(), kClarionSignature, sizeof kClarionSignature - 1) != 0)
        return FALSE;

    // A trailing part record is not read.
    const size_t nRecords = (bytes.size() - kClarionHeaderSize) / kClarionRecordSize;
    const BYTE* first = bytes.data() + kClarionHeaderSize;
    // The other variant's file is refused before the host holds any of its points.
    for (size_t k = 0; k < nRecords; ++k)
        if (IsOtherVariant(first[k * kClarionRecordSize + kStatus])) return FALSE;

    // Point IDs start at 1 and count only non-empty records, so with slot 3 empty the fourth
    // record gets ID 3.
    int n = 1;
    for (size_t k = 0; k < nRecords; ++k) {
        const BYTE* pRecord = first + k * kClarionRecordSize;
        if (pRecord[kStatus] == 0) continue;
        ReadRecord(pRecord, n, fileDate);
        ++n;
    }
    SetNaviGuid(CMainApp::m_strGuid);
    return TRUE;
}

void CPluginClarionPnt::ReadRecord(const BYTE* pRecord, int nId, const device_codecs::PointDateTime& fileDate) {
    // The point is marked to be saved; ReadRecord fills every other field with setters before
    // CommitPoint stores it.
    SetPointId(&nId);
    const int one = 1;
    SetPointSaveFlag(&one);
    SetPointLongitude(DegreesText(Be32(pRecord + kLongitude)));
    SetPointLatitude(DegreesText(Be32(pRecord + kLatitude)));
    SetPointName(TextFromJis(pRecord + kName, kJisWidth));

    SetPointAddressAndArea(TextFromJis(pRecord + kAddress, kJisWidth));

    // The flag word is big-endian at bytes 150-151, and it decides which optional fields are
    // present.
    const unsigned flags = static_cast<unsigned>(pRecord[kFlags]) << 8 | pRecord[kFlags + 1];
    if (flags & kFlagReading) SetPointReading(TextFromBytes(pRecord + kReading, kReadingWidth));
    if (flags & kFlagPhone) SetPointTel(TextFromBytes(pRecord + kPhone, kPhoneWidth));
    if (flags & kFlagImage) {
        // Bits 2-4 give the folder, where code 5 is "s" and any other code is shown plus one.
        // Flags 0x1006 give code 1 with bit 1 set, so the picture reads "2:base.bmp".
        const int code = static_cast<int>((flags >> 2) & 7);
        CString picture;
        if (code == kImageFolderS) picture = "s:";
        else picture.Format("%d:", code + 1);
        // Nine bytes are read, which covers the writer's 8 bytes and the NUL after them.
        picture += TextFromBytes(pRecord + kImage, kImageWidth);
        picture += (flags & kFlagBmp) ? ".bmp" : ".jpg";
        SetPointImageFile(picture);
    }

    const int mark = pRecord[kMark];
    SetPointMark(&mark);
    // The six bits store the sound less one, so a value of 0 is sound 1, and all bits set (63)
    // gives 64, which stands for sound 0.
    int sound = static_cast<int>((flags >> 5) & 0x3F) + 1;
    if (sound == 64) sound = 0;
    SetPointSound(&sound);
    if (m_variant.bHasGroup) {
        const int group = pRecord[kGroup] >> 4;
        SetPointGroup(&group);
    }

    const BYTE* d = pRecord + m_variant.dateOffset;
    // The stored date is used only when its month and day are non-zero; otherwise the point takes
    // the date the import opened with.
    if (d[4] != 0 && d[5] != 0) {
        const int t[6] = {d[3] + 2000, d[4], d[5], d[0], d[1], d[2]};
        SetPointDateTime(&t[0], &t[1], &t[2], &t[3], &t[4], &t[5]);
    } else {
        SetPointDate(fileDate);
    }
    CommitPoint();
}

// ---- writing ----------------------------------------------------------------------------------------------

BOOL CPluginClarionPnt::WriteClarionFile(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex,
                                         int nIndexCount) {
    CFile file;
    if (!OpenExportFile(file, pszPath)) return FALSE;

    // The header is the signature followed by zero bytes up to 48.
    BYTE header[kClarionHeaderSize] = {};
    std::memcpy(header, kClarionSignature, sizeof kClarionSignature - 1);
    file.Write(header, sizeof header);

    BYTE record[kClarionRecordSize];
    // The callback returns false once a write has failed, which stops the loop. The returned count
    // decides the padding below.
    const int nWritten = data_plugin::ForEachExportPoint(
        *this, {nFirst, nEnd, pnIndex, nIndexCount}, data_plugin::SaveFlagRule::Skip, -1, [&](const int* pnPoint) {
            if (file.GetErrorCode() != 0) return false;
            BuildRecord(*pnPoint, record);
            file.Write(record, sizeof record);
            return file.GetErrorCode() == 0;
        });

    // Zeroed records have status 0, which the reader skips as empty. For example, 100 points on a
    // 250 add 150 such records, so the file is 48 + 250 × 256 = 64,048 bytes. Nothing is added
    // once the count reaches the capacity.
    if (nWritten < m_variant.nCapacity) {
        std::memset(record, 0, sizeof record);
        for (int k = nWritten; k < m_variant.nCapacity && file.GetErrorCode() == 0; ++k)
            file.Write(record, sizeof record);
    }
    file.Flush();
    // The error is taken before Close and checked again after it, so a failure during flush or
    // close still returns FALSE.
    const bool bFailed = file.GetErrorCode() != 0;
    file.Close();
    return bFailed || file.GetErrorCode() != 0 ? FALSE : TRUE;
}

void CPluginClarionPnt::BuildRecord(int i, BYTE* pRecord) {
    // Zeroing first is what ends every text field, because TextToBytes and TextToJis write no
    // terminator.
    std::memset(pRecord, 0, kClarionRecordSize);
    pRecord[kStatus] = m_variant.status;

    CString text;
    GetPointLongitude(&i, text);
    PutBe(pRecord, kLongitude, DegreesToUnits(text), 4);
    GetPointLatitude(&i, text);
    PutBe(pRecord, kLatitude, DegreesToUnits(text), 4);

    GetPointName(&i, text);
    CleanLine(text);
    // An empty name is replaced by a fixed title, so no record goes out without a name.
    if (text.IsEmpty()) text = "無題";
    // 19 characters give 38 bytes, which leaves the field's last unit zero.
    LimitChars(text, 19);
    TextToJis(pRecord + kName, kJisMaxBytes, text);

    GetPointAddress(&i, text);
    CleanLine(text);
    LimitChars(text, 19);
    TextToJis(pRecord + kAddress, kJisMaxBytes, text);

    // Bit 15 is set in every record; the optional bits are added below only when their field was
    // written.
    unsigned flags = kFlagAlways;
    GetPointReading(&i, text);
    ConvertReading(text);
    if (!text.IsEmpty()) {
        LimitBytes(text, kReadingMaxBytes);
        TextToBytes(pRecord + kReading, kReadingMaxBytes, text);
        flags |= kFlagReading;
    }

    GetPointTel(&i, text);
    const device_codecs::HostTextServices services{
        [this](const CString& tel) { return IsValidTelNumber(tel) != 0; },
        [this](CString& s, int bytes) { LimitBytes(s, bytes); }};
    // The phone text is normalized to fit the 16-byte field. An empty result leaves both the field
    // and its flag unset.
    device_codecs::NormalizePhoneNumber(text, FALSE, kPhoneWidth, services);
    if (!text.IsEmpty()) {
        TextToBytes(pRecord + kPhone, kPhoneWidth, text);
        flags |= kFlagPhone;
    }

    GetPointImageFile(&i, text);
    text.Remove('\n');
    text.Remove('\t');
    text.Trim();
    text.Replace("\\n", "");
    const int colon = text.Find(':');
    // The picture needs a non-empty folder before the colon. For example, "2:photo.jpg" gives
    // folder code 1 and base "photo", and sets flags 0x1000 | 1 << 2.
    if (!text.IsEmpty() && colon >= 1) {
        const CString folder = text.Left(colon);
        const CString rest = text.Mid(colon + 1);
        const CString ext = PathFindExtensionA(rest);
        const int code = PictureCode(folder);
        const bool bBmp = ext.CompareNoCase(".bmp") == 0;
        // A base name is required, and only .bmp or .jpg are stored; otherwise the record keeps no
        // picture.
        if (rest.GetLength() > ext.GetLength() && !ext.IsEmpty() && code >= 0 &&
            (bBmp || ext.CompareNoCase(".jpg") == 0)) {
            CString base = rest.Left(rest.GetLength() - ext.GetLength());
            // The base is limited to 8 bytes, so byte 148 stays zero as its terminator.
            LimitBytes(base, kImageMaxBytes);
            TextToBytes(pRecord + kImage, kImageMaxBytes, base);
            flags |= kFlagImage | static_cast<unsigned>(code) << 2;
            if (bBmp) flags |= kFlagBmp;
        }
    }

    int mark = 0;
    GetPointMark(&i, &mark);
    // The unsigned cast also catches negative marks; any mark outside 0-255 is stored as 1.
    if (static_cast<unsigned>(mark) >= 256) mark = 1;
    pRecord[kMark] = static_cast<BYTE>(mark);

    // Sound 0 is all six bits; any other sound the file cannot hold is sound 1, so no sound reaches another flag.
    int sound = 0;
    GetPointSound(&i, &sound);
    if (sound == 0) {
        flags |= kFlagNoSound;
    } else {
        // Sound 5 is stored as 4 << 5 = 0x80, and sounds from 17 up, or negative ones, go out as
        // sound 1 (bits 0).
        if (static_cast<unsigned>(sound) >= 17) sound = 1;
        flags |= static_cast<unsigned>(sound - 1) << 5;
    }

    if (m_variant.bHasGroup) {
        int group = 0;
        GetPointGroup(&i, &group);
        // Groups 0-5 go into the high nibble of both bytes 152 and 154; for example, group 3 is
        // stored as 0x30. Any other group is stored as 0.
        if (group < 0 || group > 5) group = 0;
        pRecord[kGroup] = pRecord[kGroupCopy] = static_cast<BYTE>(group * 16);
    }

    int t[6] = {0, 0, 0, 0, 0, 0};
    GetPointDateTime(&i, &t[0], &t[1], &t[2], &t[3], &t[4], &t[5]);
    BYTE* d = pRecord + m_variant.dateOffset;
    // The year byte is the year less 2000 for 2000-2255 (the sum wraps modulo 256).
    const unsigned bytes[6] = {static_cast<unsigned>(t[3]), static_cast<unsigned>(t[4]), static_cast<unsigned>(t[5]),
                               static_cast<unsigned>(t[0]) + 48u, static_cast<unsigned>(t[1]),
                               static_cast<unsigned>(t[2])};
    // The bytes are hour, minute, second, year, month, day, the order ReadRecord expects. For
    // 2024, 2024 + 48 = 2072, and 2072 & 0xFF = 24.
    for (int k = 0; k < 6; ++k) d[k] = static_cast<BYTE>(bytes[k] & 0xFF);

    // The flags are written before the checksum because the sum covers bytes 150-151.
    PutBe(pRecord, kFlags, flags, 2);
    uint32_t sum = 0;
    // The sum wraps modulo 2^32. The 550 adds 40 words (4 to 163) and the 250 adds 39 (4 to 159),
    // which includes each variant's date.
    for (size_t o = 4; o < m_variant.checksumOffset; o += 4) sum += Be32(pRecord + o);
    PutBe(pRecord, m_variant.checksumOffset, sum, 4);
}

}  // namespace clarion
