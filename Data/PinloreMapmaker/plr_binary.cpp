// The host document's binary form: a 64-byte header, then the shuffled stream of tag records.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <device_codecs/codecs.h>
#include <data_plugin/export_loop.h>
#include <data_plugin/main_app.h>
#include <platform/files.h>
#include <platform/numbers.h>

#include "MyPlugin.h"
#include "plr_format.h"

namespace PinloreMapmaker {

namespace {

using data_plugin::CMainApp;
using data_plugin::CPlugin;

enum class Kind {
    Number,   // passes unchanged
    Flag,     // 1 when non-zero, else 0
    Mark,     // converted under the S0 rule
    Id,       // stored number in, the host's Id text out
    Text,
    FileKey,  // written, but read back as an empty text
    DateTime, // the six values of one call, as the two records 277 and 278
};

struct PlrField {
    uint16_t tag;
    Kind kind;
    // Hands a record's value (a number, or a text ended by a NUL) to the host as its kind says; one call a
    // record, the setter inlined, so the reader dispatches once a record.
    void (*read)(CPlugin&, int nValue, LPCSTR pszText, bool bS0);
    void (*getNumber)(CPlugin&, const int*, int*);
    void (*getText)(CPlugin&, const int*, CString&);
    int preset;  // stored before asking the host, so an untouched value is still written
};

// A number record's value as the host takes it.
template <Kind K>
int NumberToHost(CPlugin& p, int nValue, bool bS0) {
    if constexpr (K == Kind::Flag) return nValue != 0 ? 1 : 0;
    if constexpr (K == Kind::Mark) {
        if (bS0) {
            const int nToHost = 1;
            p.ConvertMarkNumber(&nValue, &nToHost);
        }
    }
    return nValue;
}

#define PLR_NUMBER(tag, kind, field, preset)                                                           \
    {tag, kind,                                                                                        \
     [](CPlugin& p, int v, LPCSTR, bool bS0) {                                                         \
         v = NumberToHost<kind>(p, v, bS0);                                                            \
         p.SetPoint##field(&v);                                                                        \
     },                                                                                                \
     [](CPlugin& p, const int* i, int* v) { p.GetPoint##field(i, v); }, nullptr, preset}
// The file key is written but read back as an empty text.
#define PLR_TEXT(tag, kind, field)                                                                     \
    {tag, kind, [](CPlugin& p, int, LPCSTR s, bool) { p.SetPoint##field(kind == Kind::FileKey ? "" : s); }, \
     nullptr, [](CPlugin& p, const int* i, CString& s) { p.GetPoint##field(i, s); }, 0}

// Every record of a point, in the order the writer writes them after tag 258.
constexpr PlrField kPlrFields[] = {
    {PLR_TAG_ID, Kind::Id, [](CPlugin& p, int v, LPCSTR, bool) { p.SetPointId(&v); }, nullptr,
     [](CPlugin& p, const int* i, CString& s) { p.GetPointId(i, s); }, 0},
    PLR_NUMBER(PLR_TAG_SAVE_FLAG, Kind::Flag, SaveFlag, 1),
    PLR_TEXT(PLR_TAG_FILE_KEY, Kind::FileKey, FileKey),
    PLR_NUMBER(PLR_TAG_GROUP, Kind::Number, Group, 0),
    PLR_NUMBER(PLR_TAG_MARK, Kind::Mark, Mark, 0),
    PLR_TEXT(PLR_TAG_NAME, Kind::Text, Name),
    PLR_TEXT(PLR_TAG_READING, Kind::Text, Reading),
    PLR_TEXT(PLR_TAG_AREA, Kind::Text, Area),
    PLR_TEXT(PLR_TAG_PREFECTURE, Kind::Text, Prefecture),
    PLR_TEXT(PLR_TAG_ZIP, Kind::Text, Zip),
    PLR_TEXT(PLR_TAG_ADDRESS, Kind::Text, Address),
    PLR_TEXT(PLR_TAG_TEL, Kind::Text, Tel),
    PLR_NUMBER(PLR_TAG_SOUND, Kind::Number, Sound, 0),
    PLR_TEXT(PLR_TAG_DISTANCE, Kind::Text, Distance),
    PLR_NUMBER(PLR_TAG_DIRECTION, Kind::Flag, Direction, 0),
    PLR_TEXT(PLR_TAG_DIRECTION_ANGLE, Kind::Text, DirectionAngle),
    PLR_TEXT(PLR_TAG_LATITUDE, Kind::Text, Latitude),
    PLR_TEXT(PLR_TAG_LONGITUDE, Kind::Text, Longitude),
    PLR_NUMBER(PLR_TAG_NAME_DECORATION, Kind::Number, NameDecoration, 0),
    PLR_NUMBER(PLR_TAG_MARK3D, Kind::Number, Mark3D, 0),
    PLR_NUMBER(PLR_TAG_MARK3D_SIZE, Kind::Number, Mark3DSize, 0),
    PLR_NUMBER(PLR_TAG_MARK3D_ANGLE, Kind::Number, Mark3DAngle, 0),
    PLR_NUMBER(PLR_TAG_TOLL_ROAD, Kind::Flag, TollRoad, 0),
    {PLR_TAG_DATE, Kind::DateTime, nullptr, nullptr, nullptr, 0},
    PLR_TEXT(PLR_TAG_IMAGE_FILE, Kind::Text, ImageFile),
    PLR_TEXT(PLR_TAG_ROUTE_NAME, Kind::Text, RouteName),
    PLR_TEXT(PLR_TAG_SPEED_CAMERA, Kind::Text, SpeedCamera),
    PLR_TEXT(PLR_TAG_COMMENT, Kind::Text, Comment),
    PLR_TEXT(PLR_TAG_HOME_PAGE, Kind::Text, HomePage),
    PLR_TEXT(PLR_TAG_BUSINESS_HOURS, Kind::Text, BusinessHours),
    PLR_TEXT(PLR_TAG_ACCESS, Kind::Text, Access),
};

#undef PLR_NUMBER
#undef PLR_TEXT

// The field of each tag from the lowest to the highest, looked up once a record.
constexpr uint16_t kFirstFieldTag = PLR_TAG_ID, kLastFieldTag = PLR_TAG_FILE_KEY;
const auto kFieldOfTag = [] {
    std::array<const PlrField*, kLastFieldTag - kFirstFieldTag + 1> table{};
    for (const PlrField& f : kPlrFields) table[f.tag - kFirstFieldTag] = &f;
    return table;
}();

const PlrField* FindPlrField(uint16_t tag) {
    return tag >= kFirstFieldTag && tag <= kLastFieldTag ? kFieldOfTag[tag - kFirstFieldTag] : nullptr;
}

bool IsS0(const CString& strGuid) { return strGuid == "S0"; }

std::string_view View(const CString& str) { return std::string_view(str.GetString(), str.GetLength()); }

// str.Trim(), called only when an end is white space (the bytes Trim cuts): most texts have none, and the writer
// trims a text of every field of every point.
CString& Trimmed(CString& str) {
    auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const int n = str.GetLength();
    if (n > 0 && (isSpace(str.GetString()[0]) || isSpace(str.GetString()[n - 1]))) str.Trim();
    return str;
}

// One "%d" of the C library's scanf: white space skipped, a sign, at least one digit; the number is taken as a
// 64-bit long (held at its limits on overflow) and then cut to an int, as the library stores it.
bool ScanDecimal(const char*& p, int& nValue) {
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const bool bNegative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (*p < '0' || *p > '9') return false;
    constexpr uint64_t kLimit = uint64_t{1} << 63;  // the magnitude of the smallest long
    uint64_t nMagnitude = 0;
    // Eighteen digits stay below every limit: only longer numbers need the checks.
    for (const char* pEnd = p + 18; p < pEnd && *p >= '0' && *p <= '9'; ++p)
        nMagnitude = nMagnitude * 10 + static_cast<uint64_t>(*p - '0');
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (nMagnitude > kLimit) continue;  // already beyond every long
        nMagnitude = nMagnitude > kLimit / 10 + 1 ? kLimit + 1 : nMagnitude * 10 + static_cast<uint64_t>(*p - '0');
    }
    int64_t nLong;
    if (bNegative)
        nLong = nMagnitude >= kLimit ? INT64_MIN : -static_cast<int64_t>(nMagnitude);
    else
        nLong = nMagnitude >= kLimit ? INT64_MAX : static_cast<int64_t>(nMagnitude);
    nValue = static_cast<int>(nLong);
    return true;
}

// The n digits at p as a number; -1 when one of them is no digit (checked in order, so never past a NUL).
int FixedDigits(const char* p, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const unsigned d = static_cast<unsigned char>(p[i]) - '0';
        if (d > 9) return -1;
        v = v * 10 + static_cast<int>(d);
    }
    return v;
}

// "%d<sep>%d<sep>%d" as sscanf reads it: true when all three numbers were read.
bool ScanThree(const char* p, char sep, int (&an)[3]) {
    // The writer's own form ("2024/01/05", "09:05:00") first: digits and separators where they stand and no digit
    // after, which scanf reads as these three numbers.
    const int w = sep == '/' ? 4 : 2;
    const int a = FixedDigits(p, w);
    if (a >= 0 && p[w] == sep) {
        const int b = FixedDigits(p + w + 1, 2);
        if (b >= 0 && p[w + 3] == sep) {
            const int c = FixedDigits(p + w + 4, 2);
            if (c >= 0 && static_cast<unsigned char>(p[w + 6] - '0') > 9) {
                an[0] = a, an[1] = b, an[2] = c;
                return true;
            }
        }
    }
    int v[3];
    for (int k = 0; k < 3; ++k) {
        if (k && *p++ != sep) return false;
        if (!ScanDecimal(p, v[k])) return false;
    }
    an[0] = v[0], an[1] = v[1], an[2] = v[2];
    return true;
}

// Date and time arrive as two records; the host takes them together once both were read.
struct PendingDateTime {
    bool bDate = false, bTime = false;
    int anDate[3] = {}, anTime[3] = {};

    void Parse(uint16_t tag, LPCSTR pszText) {
        if (tag == PLR_TAG_DATE && ScanThree(pszText, '/', anDate))
            bDate = true;
        else if (tag == PLR_TAG_TIME && ScanThree(pszText, ':', anTime))
            bTime = true;
    }
};

// "a/bb/cc" as printf's "%d/%02d/%02d" writes it (width 2 for the first too with nFirstWidth 2): numbers 0-9
// get a leading zero, every other number is written as it is.
std::string_view JoinNumbers(int a, int b, int c, char sep, char (&out)[40], int nFirstWidth = 0) {
    char* p = out;
    const int v[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
        if (k) *p++ = sep;
        const bool bWidth2 = k || nFirstWidth == 2;
        // The usual values (two digits, or a year of four) digit by digit; the rest as the library writes them.
        if (bWidth2 && v[k] >= 0 && v[k] < 100) {
            *p++ = static_cast<char>('0' + v[k] / 10);
            *p++ = static_cast<char>('0' + v[k] % 10);
        } else if (!bWidth2 && v[k] >= 1000 && v[k] < 10000) {
            for (int nDiv = 1000; nDiv; nDiv /= 10) *p++ = static_cast<char>('0' + v[k] / nDiv % 10);
        } else {
            p = std::to_chars(p, out + sizeof out, v[k]).ptr;
        }
    }
    return std::string_view(out, static_cast<size_t>(p - out));
}

// What the writer's fields share while one point is written.
struct PlrPointWriter {
    CPlugin& plugin;
    PlrBodyBuilder& body;
    CString& strText;
    const int* pnIndex;
    int nRunning;
    char szDateTime[40];
};

// Field I of kPlrFields of the point asked for, as its records. The fields are written in a fixed order, so each
// is code of its own: no dispatch on the kind, and the host getter called directly.
template <size_t I>
void WritePlrField(PlrPointWriter& w, const int* pnPoint) {
    constexpr const PlrField& f = kPlrFields[I];
    int nValue = f.preset;
    if constexpr (f.kind == Kind::Id) {
        if (w.pnIndex != nullptr) {
            nValue = w.nRunning;
        } else {
            f.getText(w.plugin, pnPoint, w.strText);
            const CString& strId = Trimmed(w.strText);
            nValue = crt32::strtol(strId.GetString(), strId.GetString() + strId.GetLength(), nullptr, 10);  // atol
        }
        w.body.AddInt(f.tag, nValue);
    } else if constexpr (f.kind == Kind::Flag) {
        f.getNumber(w.plugin, pnPoint, &nValue);
        w.body.AddInt(f.tag, nValue != 0 ? 1 : 0);
    } else if constexpr (f.kind == Kind::Mark) {
        f.getNumber(w.plugin, pnPoint, &nValue);
        w.plugin.GetNaviGuid(w.strText);
        if (IsS0(w.strText)) {
            const int nToHost = 0;
            w.plugin.ConvertMarkNumber(&nValue, &nToHost);
        }
        w.body.AddInt(f.tag, nValue);
    } else if constexpr (f.kind == Kind::Number) {
        f.getNumber(w.plugin, pnPoint, &nValue);
        w.body.AddInt(f.tag, nValue);
    } else if constexpr (f.kind == Kind::Text || f.kind == Kind::FileKey) {
        f.getText(w.plugin, pnPoint, w.strText);
        w.body.AddText(f.tag, View(Trimmed(w.strText)));
    } else if constexpr (f.kind == Kind::DateTime) {
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
        w.plugin.GetPointDateTime(pnPoint, &y, &mo, &d, &h, &mi, &s);
        w.body.AddText(PLR_TAG_DATE, JoinNumbers(y, mo, d, '/', w.szDateTime));
        w.body.AddText(PLR_TAG_TIME, JoinNumbers(h, mi, s, ':', w.szDateTime, 2));
    }
}

template <size_t... I>
void WritePlrFields(PlrPointWriter& w, const int* pnPoint, std::index_sequence<I...>) {
    (WritePlrField<I>(w, pnPoint), ...);
}

// Writes the stored form of the logical body after the header: both parts a chunk at a time in one pass down the
// body (byte k of either part comes from near logical byte n - 2k), each chunk at its place in the file, so the
// body is read from memory once. false when a place cannot be reached.
bool WriteShuffled(CFile& file, std::span<const uint8_t> logical) {
    const size_t n = logical.size(), nFirst = n - n / 2, nSecond = n / 2;
    constexpr size_t kChunk = 64 * 1024;
    std::vector<uint8_t> chunk(kChunk);  // off the stack, which may be small
    auto writePart = [&](size_t nPartStart, size_t k, size_t nCount) {
        ShufflePlrPart(logical.data(), n, nPartStart + k, nCount, chunk.data());
        if (file.Seek(static_cast<LONGLONG>(kPlrHeaderSize + nPartStart + k), CFile::begin) == CFile::seekFailed)
            return false;
        file.Write(chunk.data(), static_cast<UINT>(nCount));
        return true;
    };
    for (size_t k = 0; k < nFirst; k += kChunk) {
        if (!writePart(0, k, std::min(kChunk, nFirst - k))) return false;
        if (k < nSecond && !writePart(nFirst, k, std::min(kChunk, nSecond - k))) return false;
    }
    return true;
}

}  // namespace

BOOL CMyPlugin::ReadPlrFile(LPCSTR pszPath, UINT nOpenFlags) {
    if (!CMainApp::m_bCanImport) return FALSE;
    CFile file;
    if (!file.Open(pszPath, nOpenFlags)) return FALSE;
    PlrFileHeader header;
    if (file.Read(&header, sizeof header) != sizeof header) return FALSE;
    if (!HasPlrSignature(header)) {
        file.Close();
        return ReadPlrTextFile(pszPath);
    }
    if (header.wVersion > kPlrVersion) return FALSE;

    SYSTEMTIME st = {};
    device_codecs::OpenFileTimes(file, st);
    SetSourceFileTime(&st);

    // The body is unshuffled a window at a time as the records are read: never held whole in either form.
    const ULONGLONG nLength = file.GetLength();
    const size_t nBody = nLength > kPlrHeaderSize ? static_cast<size_t>(nLength - kPlrHeaderSize) : 0;
    PlrBodyWindow window(nBody, [&file, nBody](size_t nOffset, uint8_t* pOut, size_t nCount) {
        if (file.Seek(static_cast<LONGLONG>(kPlrHeaderSize + nOffset), CFile::begin) == CFile::seekFailed) return false;
        const bool bToTheEnd = nOffset + nCount == nBody;
        while (nCount > 0) {
            const UINT nRead = file.Read(pOut, static_cast<UINT>(std::min<size_t>(nCount, 1u << 30)));
            if (nRead == 0) return false;
            pOut += nRead, nCount -= nRead;
        }
        // The body is read up to the file's end, so a failure there fails the import too.
        uint8_t chPast;
        if (bToTheEnd) file.Read(&chPast, 1);
        return file.GetErrorCode() == 0;
    });
    PlrBodyCursor cursor(nullptr, 0);
    bool bReadFailed = false;
    // The next bytes of the body after what the cursor has read; false at its end or on a read failure.
    auto readMore = [&] {
        if (!window.Advance(cursor.Offset())) return bReadFailed = !window.AtBodyEnd(), false;
        cursor = PlrBodyCursor(window.Data(), window.Size());
        return true;
    };
    // More bytes when the cursor has read them all; false when there are none.
    auto haveMore = [&] { return !cursor.AtEnd() || (!window.AtBodyEnd() && readMore()); };
    // A record cut by the window's end comes whole with more bytes; a fault stays one at the body's end.
    auto nextRecord = [&](PlrRecord& record) {
        while (!cursor.Next<true>(record))
            if (window.AtBodyEnd() || !readMore()) return false;
        return true;
    };

    do cursor.SkipZeros();
    while (cursor.AtEnd() && haveMore());
    std::string_view identity;
    while (!cursor.NextIdentity(identity))  // also an empty body or one of bytes 0 only
        if (window.AtBodyEnd() || !readMore()) return FALSE;
    CString strGuid(identity.data(), static_cast<int>(identity.size()));
    const bool bS0 = IsS0(strGuid);
    MapLegacyNaviCode(strGuid);
    SetNaviGuid(strGuid);

    PendingDateTime pending;
    bool bPointOpen = false, bValueSeen = false;
    while (haveMore()) {
        if (IsStopRequested()) break;
        PlrRecord record;
        if (!nextRecord(record)) return FALSE;  // points committed so far stay with the host
        if (record.tag == PLR_TAG_POINT) {
            if (bPointOpen) CommitPoint();
            pending.bDate = pending.bTime = false;
            bPointOpen = true;
        } else if (record.payload != PlrPayload::None) {
            bValueSeen = true;
            // A text is handed over where it lies in the window, ended by a NUL over the byte after it (the window
            // has one spare byte at its end) while the record is handled; as a C string it ends at its first NUL.
            char* pszText = nullptr;
            char chAfter = 0;
            if (record.payload == PlrPayload::Text) {
                char* pWindow = reinterpret_cast<char*>(window.Data());
                pszText = pWindow + (record.text.data() - pWindow);
                chAfter = std::exchange(pszText[record.text.size()], '\0');
            }
            if (record.tag == PLR_TAG_DATE || record.tag == PLR_TAG_TIME) {
                pending.Parse(record.tag, pszText);
            } else if (const PlrField* f = FindPlrField(record.tag); f && f->read) {
                f->read(*this, record.value, pszText, bS0);
            }
            if (pszText) pszText[record.text.size()] = chAfter;
        }
        if (pending.bDate && pending.bTime) {
            pending.bDate = pending.bTime = false;
            SetPointDateTime(&pending.anDate[0], &pending.anDate[1], &pending.anDate[2], &pending.anTime[0],
                             &pending.anTime[1], &pending.anTime[2]);
        }
    }
    if (bReadFailed) return FALSE;
    if (bValueSeen) CommitPoint();
    return TRUE;
}

BOOL CMyPlugin::WritePlrFile(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount) {
    CFile file;
    if (!OpenExportFile(file, pszPath)) return FALSE;

    const PlrFileHeader header = MakePlrFileHeader();
    PlrBodyBuilder body;
    CString strText;
    GetNaviGuid(strText);
    body.AddText(PLR_TAG_NAVI_GUID, View(strText));
    const size_t nIdentity = body.Size();

    PlrPointWriter w{*this, body, strText, pnIndex, 0, {}};
    auto writePoint = [&](const int* pnPoint) {
        body.AddTag(PLR_TAG_POINT);
        ++w.nRunning;
        WritePlrFields(w, pnPoint, std::make_index_sequence<std::size(kPlrFields)>());
        // The first point's size times the points still to come: the body then grows in place.
        if (w.nRunning == 1) {
            const int64_t nPoints = pnIndex ? nIndexCount : static_cast<int64_t>(nEnd) - nFirst;
            const double dGuess = static_cast<double>(body.Size() - nIdentity) * static_cast<double>(nPoints) * 1.125;
            if (nPoints > 1 && dGuess < static_cast<double>(SIZE_MAX / 2)) body.Reserve(static_cast<size_t>(dGuess));
        }
        return true;
    };
    data_plugin::ForEachExportPoint(*this, {nFirst, nEnd, pnIndex, nIndexCount}, data_plugin::SaveFlagRule::Include,
                                    -1, writePoint);

    file.Write(&header, sizeof header);
    const bool bWritten = WriteShuffled(file, body.Bytes());
    file.Flush();
    file.Close();
    return bWritten && file.GetErrorCode() == 0;
}

void CMyPlugin::MapLegacyNaviCode(CString& strCode) {
    static const struct {
        const char* code;
        const char* guid;
    } kLegacy[] = {
        {"CL0", "EBA48A10-4119-47BF-B435-13D032A1D991"},
        {"CL1", "6CC268EB-2F30-4AFE-84B7-23BE8EE0C438"},
        {"K0", "F13C1B0D-D151-4A6E-B271-D760FF4F6ED3"},
        {"P0", "6990123D-F0B9-4F01-8908-A3C9FC286CBA"},
        {"S0", "BEA22920-DAFF-4836-8C34-10BE26655897"},
        {"Z0", "9FF18FB8-A52B-4A54-8293-72119AF3C98E"},
    };
    for (const auto& l : kLegacy) {
        if (strCode == l.code) {
            strCode = l.guid;
            return;
        }
    }
}

}  // namespace PinloreMapmaker
