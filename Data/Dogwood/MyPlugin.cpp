/*
 * Reads and writes PMF point files, where each point is one line of TAB-separated fields numbered
 * 1 to 27, each field written after a '#'. Import reads lines through LineReader, turns each '#'
 * line into a point with ReadRecord and commits it. Export formats each chosen point with
 * FormatRecord and writes it through ArchiveWriter, with a header line before the first record.
 * The writer's options live in m_settings: LoadSettings and SaveSettings move them to and from the
 * registry by walking kSettingValues, and FormatRecord and SplitMemo read them for limits, fixed
 * values and the checksum.
 */
#include "MyPlugin.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include <data_plugin/export_loop.h>
#include <data_plugin/main_app.h>
#include <device_codecs/codecs.h>
#include <platform/numbers.h>
#include <platform/registry_key.h>

#include "pmf_format.h"

namespace Dogwood {

using data_plugin::CMainApp;

namespace {

// Written once, in front of the first record; on import it is skipped because it does not start
// with '#'.
constexpr char kHeaderLine[] = "登録ポイント\r\n";
// Size of the read and write buffers; a write of this size or more bypasses the write buffer.
constexpr size_t kArchiveBuffer = 4096;
// Records carry fields 1 to 27; ReadRecord keeps no more than this many.
constexpr int kFieldCount = 27;

// Binds a registry value name to its PmfSettings member, so loading and saving share one table.
struct SettingValue {
    const char* pszName;
    int PmfSettings::*pMember;
    bool bSwitch;  // stored as 0 or 1
};

const SettingValue kSettingValues[] = {
    {"Fixed6Value", &PmfSettings::Fixed6Value, false},
    {"Fixed7Value", &PmfSettings::Fixed7Value, false},
    {"Fixed8Value", &PmfSettings::Fixed8Value, false},
    {"Fixed9Value", &PmfSettings::Fixed9Value, false},
    {"Fixed26Value", &PmfSettings::Fixed26Value, false},
    {"Fixed27Value", &PmfSettings::Fixed27Value, false},
    {"CharPointNameUnit", &PmfSettings::CharPointNameUnit, true},
    {"CharPointNameValue", &PmfSettings::CharPointNameValue, false},
    {"CharAddressUnit", &PmfSettings::CharAddressUnit, true},
    {"CharAddressValue", &PmfSettings::CharAddressValue, false},
    {"CharComment1Unit", &PmfSettings::CharComment1Unit, true},
    {"CharComment1Value", &PmfSettings::CharComment1Value, false},
    {"CharComment2Unit", &PmfSettings::CharComment2Unit, true},
    {"CharComment2Value", &PmfSettings::CharComment2Value, false},
    {"CharVoiceWordValue", &PmfSettings::CharVoiceWordValue, false},
    {"CharTelValue", &PmfSettings::CharTelValue, false},
    {"CheckSumAuto", &PmfSettings::CheckSumAuto, true},
    {"CheckSumValue", &PmfSettings::CheckSumValue, false},
    {"Enable26After", &PmfSettings::Enable26After, true},
};
// The table needs one row per PmfSettings member; a setting added without a row stops the build
// here.
static_assert(sizeof(kSettingValues) / sizeof(kSettingValues[0]) == sizeof(PmfSettings) / sizeof(int));

// LoadSettings and SaveSettings must both build the key with this function so that they use the
// same path.
CString SaveKeyPath(data_plugin::CPlugin& plugin) {
    CString strKey = plugin.GetRegistryRoot();
    return strKey + data_plugin::MakeDataPluginKey() + "\\Save";
}

// Lines of a file read through a buffer of the archive's size; a line ends with LF or CR LF.
class LineReader {
public:
    explicit LineReader(CFile& file) : m_file(file) {}

    // false at the end of the file, or when reading failed (then Failed() tells).
    bool Next(std::string& line) {
        line.clear();
        bool bAny = false;
        for (;;) {
            // The buffer is refilled only once it is used up, so a line longer than the buffer is
            // gathered over several reads.
            if (m_nPos == m_nLength) {
                m_nPos = 0;
                m_nLength = m_file.Read(m_buffer, sizeof m_buffer);
                // Read gives 0 at the end of the file or on an error. A last line with no LF is
                // still returned unless an error was recorded. A file ending in LF yields no extra
                // empty line, because bAny is still false on that call.
                if (m_nLength == 0) return bAny && !Failed();
            }
            bAny = true;
            const char* p = m_buffer + m_nPos;
            const size_t nAvailable = m_nLength - m_nPos;
            const void* pLf = std::memchr(p, '\n', nAvailable);
            if (pLf == nullptr) {
                line.append(p, nAvailable);
                m_nPos = m_nLength;
                continue;
            }
            // n counts the bytes before the LF; adding n + 1 also skips the LF itself.
            const size_t n = static_cast<size_t>(static_cast<const char*>(pLf) - p);
            line.append(p, n);
            m_nPos += n + 1;
            // Only a CR just before an LF is removed, so an empty line stays empty and a CR
            // elsewhere in the line is kept.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return true;
        }
    }
    bool Failed() const { return m_file.GetErrorCode() != 0; }

private:
    CFile& m_file;
    char m_buffer[kArchiveBuffer];
    size_t m_nPos = 0;
    size_t m_nLength = 0;
};

// Writes through a buffer of the archive's size; every write to the file is checked.
class ArchiveWriter {
public:
    explicit ArchiveWriter(CFile& file) : m_file(file) { m_buffer.reserve(kArchiveBuffer); }

    bool Write(const char* p, size_t n) {
        // Flushes first when the new bytes would not fit. For example, with 4000 bytes buffered, a
        // 200-byte line flushes the 4000 bytes and is then buffered itself.
        if (m_buffer.size() + n > kArchiveBuffer && !Flush()) return false;
        // A block at least as large as the buffer goes straight to the file; any buffered bytes
        // were flushed above, so the order of output is kept.
        if (n >= kArchiveBuffer) {
            m_file.Write(p, static_cast<UINT>(n));
            return m_file.GetErrorCode() == 0;
        }
        m_buffer.append(p, n);
        return true;
    }
    bool Flush() {
        // The buffer is emptied even when the write failed; the result comes only from the file's
        // error code.
        if (!m_buffer.empty()) m_file.Write(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
        m_buffer.clear();
        return m_file.GetErrorCode() == 0;
    }

private:
    CFile& m_file;
    std::string m_buffer;
};

// A view into the line being read, not a copy; it is valid only while that line lives.
struct FieldText {
    const char* p;
    size_t n;
};

// A field's text ends at a NUL, as every text the host takes does.
CString ToText(const FieldText& f) {
    // A field the split never reached stays null and reads as empty text.
    if (f.p == nullptr) return CString();
    const void* pNul = std::memchr(f.p, '\0', f.n);
    return CString(f.p, static_cast<int>(pNul != nullptr ? static_cast<size_t>(static_cast<const char*>(pNul) - f.p) : f.n));
}

int ToInt(const FieldText& f) { return crt32::atoi(ToText(f)); }

}  // namespace

// Starts from the defaults, so a plug-in that never loads its settings still writes with them.
CMyPlugin::CMyPlugin() { GetDefaultPmfSettings(&m_settings); }

CMyPlugin::~CMyPlugin() = default;

BOOL CMyPlugin::ImportFile(LPCSTR pszPath, UINT nOpenFlags) { return ReadPmfFile(pszPath, nOpenFlags); }

BOOL CMyPlugin::ExportFile(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount) {
    return WritePmfFile(pszPath, nFirst, nEnd, pnIndex, nIndexCount);
}

// ---- settings ------------------------------------------------------------------------------------------

void CMyPlugin::SetPmfSettings(int nFixed6, int nFixed7, int nFixed8, int nFixed9, int nFixed26, int nFixed27,
                               int nNameUnit, int nNameValue, int nAddressUnit, int nAddressValue,
                               int nComment1Unit, int nComment1Value, int nComment2Unit, int nComment2Value,
                               int nVoiceWordValue, int nTelValue, int nCheckSumAuto, int nCheckSumValue,
                               int nEnable26After) {
    // The arguments fill the members in declaration order, so the parameter list must stay in
    // PmfSettings order.
    m_settings = PmfSettings{nFixed6,        nFixed7,       nFixed8,        nFixed9,       nFixed26,
                             nFixed27,       nNameUnit,     nNameValue,     nAddressUnit,  nAddressValue,
                             nComment1Unit,  nComment1Value, nComment2Unit, nComment2Value, nVoiceWordValue,
                             nTelValue,      nCheckSumAuto, nCheckSumValue, nEnable26After};
}

// Copies into the caller's struct and returns that same pointer, so the call can be dereferenced
// inline; pSettings must not be null.
PmfSettings* CMyPlugin::GetPmfSettings(PmfSettings* pSettings) {
    *pSettings = m_settings;
    return pSettings;
}

// Defaults: fixed fields 6 to 9 at 0x0800, 26 at 0xFFFF and 27 at 0; all units set to characters;
// a limit of 20 for the name, both memos and the reading, 32 for the address and 13 for the tel;
// automatic checksum with 0x12 as the manual value; fields 26 and 27 always written.
PmfSettings* CMyPlugin::GetDefaultPmfSettings(PmfSettings* pSettings) {
    *pSettings = PmfSettings{0x0800, 0x0800, 0x0800, 0x0800, 0xFFFF, 0x00, 0, 20, 0, 32,
                             0,      20,     0,      20,     20,     13,   1, 0x12, 1};
    return pSettings;
}

void CMyPlugin::LoadSettings() {
    // Resetting first means a value missing from the registry takes its default, not its previous
    // value.
    GetDefaultPmfSettings(&m_settings);
    platform::RegistryKey key;
    // Without the key the point limit stays as it is, not even reset to the default.
    if (!key.Open(HKEY_CURRENT_USER, SaveKeyPath(*this))) return;
    for (const SettingValue& v : kSettingValues) {
        DWORD dwValue = 0;
        // A value that cannot be read is skipped and keeps its default.
        if (!key.ReadDword(v.pszName, dwValue)) continue;
        // Switch values are folded to 0 or 1, so any non-zero DWORD reads as on.
        m_settings.*v.pMember = v.bSwitch ? (dwValue != 0 ? 1 : 0) : static_cast<int>(dwValue);
    }
    key.Close();
    CPlugin::LoadSettings();
}

void CMyPlugin::SaveSettings() {
    platform::RegistryKey key;
    // If the key cannot be created, nothing is saved, not even the base class's settings.
    if (!key.Create(HKEY_CURRENT_USER, SaveKeyPath(*this))) return;
    // Every row is written, defaults included, so a later load restores the whole set.
    for (const SettingValue& v : kSettingValues) key.WriteDword(v.pszName, static_cast<DWORD>(m_settings.*v.pMember));
    key.Close();
    CPlugin::SaveSettings();
}

// ---- reading -------------------------------------------------------------------------------------------

BOOL CMyPlugin::ReadPmfFile(LPCSTR pszPath, UINT nOpenFlags) {
    CFile file;
    device_codecs::PointDateTime fileDate;
    // OpenImportFile also yields the file's date, which records without their own date take.
    if (!OpenImportFile(file, pszPath, nOpenFlags, fileDate)) return FALSE;

    LineReader reader(file);
    std::string line;
    // A file with no line at all is a failed import.
    if (!reader.Next(line)) {
        file.Close();
        return FALSE;
    }
    // Ids count records only and start at 1; skipped lines take no id.
    int nId = 1;
    do {
        // The header, blank lines and any line not starting with '#' are skipped. The continue
        // still evaluates the while condition, so the next line is read.
        if (line.empty() || line[0] != '#') continue;
        ReadRecord(line.data(), line.size(), nId++, fileDate);
        // Each record is committed before the stop check, so a stop keeps the points read so far.
        CommitPoint();
        // A stop still ends in a successful import unless a read error occurred.
        if (IsStopRequested()) break;
    } while (reader.Next(line));
    // A read error is a failed import, as the archive would have raised it.
    const bool bFailed = reader.Failed();
    file.Close();
    if (bFailed) return FALSE;
    // Only a successful import tags the data with the main app's GUID.
    SetNaviGuid(CMainApp::m_strGuid);
    return TRUE;
}

void CMyPlugin::ReadRecord(const char* pLine, size_t nLength, int nId, const device_codecs::PointDateTime& fileDate) {
    FieldText f[kFieldCount + 1] = {};  // f[1] .. f[27]; a missing field stays empty
    int nFields = 0;
    // Splits on TAB into at most 27 fields, and text after the 27th TAB is dropped. A trailing TAB
    // gives an empty last field, because memchr with a zero length finds nothing.
    for (size_t start = 0; nFields < kFieldCount;) {
        const void* pTab = std::memchr(pLine + start, '\t', nLength - start);
        const size_t end = pTab != nullptr ? static_cast<size_t>(static_cast<const char*>(pTab) - pLine) : nLength;
        FieldText& field = f[++nFields];
        field = {pLine + start, end - start};
        // Only one leading '#' is removed per field, so a field written as two '#' signs keeps
        // one.
        if (field.n > 0 && field.p[0] == '#') {
            ++field.p;
            --field.n;
        }
        if (pTab == nullptr) break;
        start = end + 1;
    }

    // Every imported point is marked for saving.
    SetPointId(&nId);
    const int nSave = 1;
    SetPointSaveFlag(&nSave);
    // Fields 2, 3, 6 to 9, 12, 17, 25 and 27 are written on export but not read here.
    const int nMark = ToInt(f[1]);
    SetPointMark(&nMark);

    CString text;
    // Fields 4 and 5 hold longitude and then latitude as integer codes; DecodeDddmmss turns each
    // into the value given to the host, written with six decimals.
    text.Format("%.6f", DecodeDddmmss(ToInt(f[4])));
    SetPointLongitude(text);
    text.Format("%.6f", DecodeDddmmss(ToInt(f[5])));
    SetPointLatitude(text);

    // Field 10 is the sound code; a field 11 of "00" forces no sound, whatever the code says.
    int nSound = SoundFromCode(ToText(f[10]));
    if (ToText(f[11]) == "00") nSound = 0;
    SetPointSound(&nSound);

    SetPointName(ToText(f[13]));

    // Any non-zero field 14 turns direction on; zero leaves the point's direction untouched.
    if (ToInt(f[14]) != 0) {
        const int nDirection = 1;
        SetPointDirection(&nDirection);
    }
    // An angle code for which DirectionAngleText gives no text sets nothing.
    if (LPCSTR pszAngle = DirectionAngleText(ToInt(f[15]))) SetPointDirectionAngle(pszAngle);

    text.Format("%d", ToInt(f[16]));
    SetPointDistance(text);

    SetPointAddressAndArea(ToText(f[18]));

    // A backslash-n in a memo field is text, not a line break.
    CString memo1 = ToText(f[19]);
    memo1.Replace("\\n", "\\\\n");
    SetPointComment(memo1);
    CString memo2 = ToText(f[20]);
    if (!memo2.IsEmpty()) {
        memo2.Replace("\\n", "\\\\n");
        // The two memos are joined with an unescaped backslash-n, which SplitMemo splits on again
        // at export.
        SetPointComment(memo1 + "\\n" + memo2);
    }

    SetPointReading(ToText(f[21]));

    const CString date = ToText(f[22]);
    bool bDated = false;
    // Only a 14-character field is taken as year, month, day, hour, minute and second in fixed
    // columns of 4, 2, 2, 2, 2 and 2 digits; any other length falls back to the file's date at the
    // end.
    if (date.GetLength() == 14) {
        const int y = crt32::atoi(date.Mid(0, 4)), mo = crt32::atoi(date.Mid(4, 2)), d = crt32::atoi(date.Mid(6, 2));
        const int h = crt32::atoi(date.Mid(8, 2)), mi = crt32::atoi(date.Mid(10, 2)), s = crt32::atoi(date.Mid(12, 2));
        SetPointDateTime(&y, &mo, &d, &h, &mi, &s);
        bDated = true;
    }

    int nDecoration = ToInt(f[23]);
    // A decoration out of range, whether negative or above 3, becomes 3.
    if (nDecoration < 0 || nDecoration > 3) nDecoration = 3;
    SetPointNameDecoration(&nDecoration);

    SetPointTel(ToText(f[24]));

    // Field 26 extends mark 31. "FFFF" means no extension; otherwise the hex value plus 32 is the
    // mark. For example, "0005" gives 5 + 32 = 37, and FormatRecord writes mark 37 back as 31 with
    // field 26 set to "0005". The default Fixed26Value of FFFF therefore reads back as no
    // extension.
    if (nMark == 31 && nFields >= 26) {
        CString extension = ToText(f[26]);
        if (extension != "FFFF") {
            // Leading zeros are removed before parsing, so "0000" becomes empty text.
            extension.TrimLeft('0');
            // The sum saturates: a hostile extension must not overflow the mark number.
            const int64_t nSum = static_cast<int64_t>(crt32::strtol(extension, nullptr, 16)) + 32;
            const int nExtended =
                nSum > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(nSum);
            SetPointMark(&nExtended);
        }
    }

    // Records without a valid date take the file's date.
    if (!bDated) SetPointDate(fileDate);
}

// ---- writing -------------------------------------------------------------------------------------------

BOOL CMyPlugin::WritePmfFile(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount) {
    CFile file;
    if (!OpenExportFile(file, pszPath)) return FALSE;
    ArchiveWriter archive(file);
    // bHeaderDue puts the header in front of the first record only.
    bool bHeaderDue = true;
    bool bWritten = true;
    CString line;
    // Points follow the host's range or index list, and the callback's result reports whether its
    // write succeeded.
    data_plugin::ForEachExportPoint(*this, {nFirst, nEnd, pnIndex, nIndexCount}, data_plugin::SaveFlagRule::Skip, -1,
                                    [&](const int* pn) {
                                        // The header goes out with the first record: no record, an empty file.
                                        line = bHeaderDue ? kHeaderLine : "";
                                        bHeaderDue = false;
                                        // FormatRecord appends to line, so on the first call the
                                        // record follows the header.
                                        FormatRecord(*pn, line);
                                        line += "\r\n";
                                        bWritten = archive.Write(line.GetString(), static_cast<size_t>(line.GetLength()));
                                        return bWritten;
                                    });
    // A full disk, a failed flush or close is a failed export, not a written file.
    if (bWritten) bWritten = archive.Flush();
    // Flush and Close run whatever happened before them, and the error code is checked after each.
    file.Flush();
    bWritten = bWritten && file.GetErrorCode() == 0;
    file.Close();
    // The error code is read once more after Close, so a failure on close also fails the export.
    return bWritten && file.GetErrorCode() == 0 ? TRUE : FALSE;
}

// Unit 0 limits by characters; any other value limits by bytes.
void CMyPlugin::LimitText(CString& strText, int nCount, int nUnit) {
    if (nUnit == 0) LimitChars(strText, nCount);
    else LimitBytes(strText, nCount);
}

// Splits a comment into the two memo fields at its first backslash-n or backslash-N marker, and
// moves any text that memo 1's limit cuts off to the front of memo 2. With 20-character limits,
// "ab" marker "cd" gives "ab" and "cd"; with memo 1 limited to 1 character it gives "a" and "bcd".
// strComment is taken by value because it is edited.
void CMyPlugin::SplitMemo(CString strComment, CString& memo1, CString& memo2) {
    const PmfSettings& s = m_settings;
    // Real TABs and LFs are dropped first, which frees TAB to serve as the placeholder below.
    strComment.Remove('\t');
    strComment.Remove('\n');
    // An escaped backslash-n is text: parked as a TAB while the line breaks are found.
    strComment.Replace("\\\\n", "\t");
    strComment.Replace("\\\\N", "\t");
    memo2.Empty();
    int nBreak = -1;
    // With memo 1 disabled, no split is searched for: all the text reaches memo 2 through the
    // overflow step below.
    if (s.CharComment1Value != 0) {
        const int a = strComment.Find("\\n"), b = strComment.Find("\\N");
        // Picks the earlier of the two markers, or -1 when neither occurs.
        nBreak = a < 0 ? b : (b < 0 ? a : (a < b ? a : b));
    }
    if (nBreak >= 0) {
        memo1 = strComment.Left(nBreak);
        // memo2 starts at the marker itself; the loop below strips the marker.
        memo2 = strComment.Mid(nBreak);
    } else {
        memo1 = strComment;
    }
    for (CString* memo : {&memo2, &memo1}) {
        memo->Replace("\\n", "");
        memo->Replace("\\N", "");
        // Markers left inside either memo are removed, and parked escapes come back as an escaped
        // backslash-n.
        memo->Replace("\t", "\\\\n");
        memo->Trim();
    }
    // Kept so the text cut off by the limit can be found as the tail after memo 1's new length.
    const CString whole = memo1;
    if (s.CharComment1Value != 0) LimitText(memo1, s.CharComment1Value, s.CharComment1Unit);
    else memo1.Empty();
    if (memo1 != whole) {
        CString rest = whole.Mid(memo1.GetLength());
        // Spaces at the cut are dropped before the tail moves into memo 2.
        rest.TrimLeft();
        memo2 = rest + memo2;
    }
    // Memo 2 is limited last, after it has taken memo 1's overflow; a zero limit empties it.
    if (s.CharComment2Value != 0) LimitText(memo2, s.CharComment2Value, s.CharComment2Unit);
    else memo2.Empty();
}

// Appends fields 1 to 25, plus 26 and 27 when needed; each field is a TAB, then '#', then the
// value, except field 1, which has no TAB in front.
void CMyPlugin::FormatRecord(int i, CString& line) {
    const PmfSettings& s = m_settings;
    const int* pn = &i;
    CString text;

    int nMark = 0;
    GetPointMark(pn, &nMark);
    int nExtension = -1;
    // Marks above 31 are written as 31. Marks 32 to 95 carry the mark minus 32 in field 26, while
    // higher marks lose their number and get no extension.
    if (nMark > 31) {
        if (nMark <= 95) nExtension = nMark - 32;
        nMark = 31;
    }
    // Fields 2 and 3 are always 00.
    line.AppendFormat("#%02d\t#00\t#00", nMark);

    int nChecksum = 0;
    // k = 0 gives field 4 from the longitude and k = 1 gives field 5 from the latitude; both codes
    // feed the checksum.
    for (int k = 0; k < 2; ++k) {
        if (k == 0) GetPointLongitude(pn, text);
        else GetPointLatitude(pn, text);
        char code[16];
        // Each coordinate becomes an eight-digit, zero-padded code from EncodeDddmmss after
        // CleanNumberText.
        crt32::snprintf(code, sizeof code, "%08d", EncodeDddmmss(crt32::atof(CleanNumberText(text))));
        nChecksum += CodeChecksum(code);
        line += "\t#";
        line += code;
    }

    // Fields 6 to 9 come from the settings as four hex digits each.
    line.AppendFormat("\t#%04X\t#%04X\t#%04X\t#%04X", static_cast<unsigned>(s.Fixed6Value),
                      static_cast<unsigned>(s.Fixed7Value), static_cast<unsigned>(s.Fixed8Value),
                      static_cast<unsigned>(s.Fixed9Value));

    int nSound = 0;
    GetPointSound(pn, &nSound);
    const PmfSound& sound = SoundEntry(nSound);
    // Field 10 is the sound's code; field 11 is 01 for any sound and 00 for none.
    line.AppendFormat("\t#%s\t#%s", sound.pszCode, nSound != 0 ? "01" : "00");

    GetPointName(pn, text);
    text.Trim();
    text.Remove('\n');
    text.Remove('\t');
    // An empty name gets a fixed placeholder, and if the limit still leaves it empty, "N" is
    // written, so field 13 is never empty.
    if (text.IsEmpty()) text = "無題";
    LimitText(text, s.CharPointNameValue, s.CharPointNameUnit);
    if (text.IsEmpty()) text = "N";
    // Field 12 is the name's length after limiting, as GetTextLength counts it.
    line.AppendFormat("\t#%02d\t#", GetTextLength(text));
    line += text;

    int nDirection = 0;
    GetPointDirection(pn, &nDirection);
    GetPointDirectionAngle(pn, text);
    // Field 14 is 01 when direction is on; field 15 is DirectionCode of the angle's number.
    line.AppendFormat("\t#%s\t#%02d", nDirection != 0 ? "01" : "00",
                      DirectionCode(crt32::atoi(CleanNumberText(text))));

    GetPointDistance(pn, text);
    // Field 16 is the distance after QuantiseDistance; field 17 repeats the sound's name.
    line.AppendFormat("\t#%04d\t#%s", QuantiseDistance(crt32::atoi(CleanNumberText(text))), sound.pszName);

    text.Empty();
    // A zero address limit leaves field 18 empty without reading the address.
    if (s.CharAddressValue != 0) {
        GetPointAddress(pn, text);
        text.Trim();
        text.Remove('\n');
        text.Remove('\t');
        LimitText(text, s.CharAddressValue, s.CharAddressUnit);
    }
    line += "\t#";
    line += text;

    CString memo1, memo2;
    GetPointComment(pn, text);
    SplitMemo(text, memo1, memo2);
    line += "\t#";
    line += memo1;
    line += "\t#";
    line += memo2;

    text.Empty();
    // The reading is written only with a non-zero limit; it is converted and always limited in
    // bytes.
    if (s.CharVoiceWordValue != 0) {
        GetPointReading(pn, text);
        ConvertReading(text);
        LimitBytes(text, s.CharVoiceWordValue);
    }
    line += "\t#";
    line += text;

    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    GetPointDateTime(pn, &y, &mo, &d, &h, &mi, &sec);
    // Field 22 is the year without padding, then two digits each for month through second: the 14
    // characters that ReadRecord expects when the year has four digits.
    line.AppendFormat("\t#%d%02d%02d%02d%02d%02d", y, mo, d, h, mi, sec);

    int nDecoration = 0;
    GetPointNameDecoration(pn, &nDecoration);
    line.AppendFormat("\t#%02d", nDecoration);

    static const char* const kFullWidthDigits[10] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
    GetPointTel(pn, text);
    text.Remove('\n');
    text.Remove('\t');
    text.Replace("\\n", "");
    // Full-width digits become ASCII digits, and the full-width space and the two dash-like
    // characters become a space and '-', before IsValidTelNumber judges the text; an invalid
    // number leaves field 24 empty.
    for (int k = 0; k < 10; ++k) {
        const char digit[2] = {static_cast<char>('0' + k), '\0'};
        text.Replace(kFullWidthDigits[k], digit);
    }
    text.Replace("　", " ");
    text.Replace("－", "-");
    text.Replace("ー", "-");
    if (IsValidTelNumber(text)) {
        text.Trim();
        LimitBytes(text, s.CharTelValue);
    } else {
        text.Empty();
    }
    line += "\t#";
    line += text;

    // Field 25, in two hex digits: with automatic checksum, the low byte of the sum of the two
    // coordinate codes' CodeChecksum values; otherwise the fixed CheckSumValue.
    line.AppendFormat("\t#%02X", static_cast<unsigned>(s.CheckSumAuto != 0 ? nChecksum & 255 : s.CheckSumValue));
    // Fields 26 and 27 appear for an extended mark or when Enable26After is set, and field 26 then
    // holds the extension or Fixed26Value.
    if (nExtension != -1 || s.Enable26After != 0)
        line.AppendFormat("\t#%04X\t#%02X", static_cast<unsigned>(nExtension != -1 ? nExtension : s.Fixed26Value),
                          static_cast<unsigned>(s.Fixed27Value));
}

}  // namespace Dogwood
