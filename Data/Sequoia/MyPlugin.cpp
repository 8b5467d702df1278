#include "MyPlugin.h"

#include <cstring>

#include <platform/numbers.h>

#include <data_plugin/export_loop.h>
#include <data_plugin/main_app.h>
#include <device_codecs/codecs.h>

#include "csv_tokenizer.h"

namespace Sequoia {

using data_plugin::CMainApp;

namespace {

constexpr double kArcMillisecondsPerDegree = 3600000.0;
constexpr int kNameChars = 50;
constexpr int kNoteChars = 200;

// Buffered writes to a file in store mode; the first failure of the file ends every later write.
class CStoreArchive {
public:
    explicit CStoreArchive(CFile& file) : m_file(file) {}

    bool Write(const char* p, UINT n) {
        if (m_nUsed + n > sizeof m_buffer) {
            Flush();
            if (n >= sizeof m_buffer) {
                m_file.Write(p, n);
                return Good();
            }
        }
        std::memcpy(m_buffer + m_nUsed, p, n);
        m_nUsed += n;
        return Good();
    }

    bool Flush() {
        if (m_nUsed > 0 && Good()) m_file.Write(m_buffer, m_nUsed);
        m_nUsed = 0;
        return Good();
    }

private:
    bool Good() const { return m_file.GetErrorCode() == 0; }

    CFile& m_file;
    char m_buffer[4096];
    UINT m_nUsed = 0;
};

// A whole number of v, rounded half up and cut toward zero below 0, inside the 32-bit range.
long long RoundHalfUp(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483648LL;
    long long n = static_cast<long long>(v);
    if (v - static_cast<double>(n) >= 0.5) ++n;
    return n;
}

// A text between double quotes, each quote inside doubled.
void AppendQuoted(CString& line, CString text) {
    text.Replace("\"", "\"\"");
    line += '"';
    line += text;
    line += "\",";
}

}  // namespace

CString ArcMillisecondsToDegrees(const char* pszField) {
    const long long m = RoundHalfUp(crt32::atol(pszField) / kArcMillisecondsPerDegree * 1000000.0);
    // "%.6f" of m millionths, printed from the whole number.
    const long long a = m < 0 ? -m : m;
    CString text;
    text.Format("%s%lld.%06lld", m < 0 ? "-" : "", a / 1000000, a % 1000000);
    return text;
}

int DegreesToArcMilliseconds(const char* pszDegrees) {
    const double v = crt32::atof(device_codecs::StripNumberText(pszDegrees)) * kArcMillisecondsPerDegree;
    const long long n = RoundHalfUp(v);
    return static_cast<int>(n > 2147483647 ? 2147483647 : n);
}

int DistanceToRadius(const char* pszDistance) {
    const int r = crt32::atol(device_codecs::StripNumberText(pszDistance)) / 10 * 10;
    return r < 0 ? 100 : r;
}

CMyPlugin::CMyPlugin() = default;

CMyPlugin::~CMyPlugin() = default;

BOOL CMyPlugin::ImportFile(LPCSTR pszPath, UINT nOpenFlags) { return ReadCsvFile(pszPath, nOpenFlags); }

BOOL CMyPlugin::ExportFile(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount) {
    return WriteCsvFile(pszPath, nFirst, nEnd, pnIndex, nIndexCount);
}

// ---- Reading ----------------------------------------------------------------------------------------------

BOOL CMyPlugin::ReadCsvFile(LPCSTR pszPath, UINT nOpenFlags) {
    CFile file;
    // The file holds no dates: every point takes the file's.
    device_codecs::PointDateTime date;
    if (!OpenImportFile(file, pszPath, nOpenFlags, date)) return FALSE;

    CsvTokenizer tokenizer;
    tokenizer.pFile = &file;
    char szField[kCsvFieldSize];
    int nColumn = 0;
    int nPoints = 0;
    int nAlarm = 0;
    bool bContent = false;

    // Ends a line; false when the host asks to stop.
    auto endLine = [&] {
        nColumn = 0;
        if (!bContent) return true;
        bContent = false;
        ++nPoints;
        SetPointId(&nPoints);
        const int nSave = 1;
        SetPointSaveFlag(&nSave);
        SetPointDate(date);
        CommitPoint();
        return !IsStopRequested();
    };

    for (;;) {
        int bEndOfLine = 0;
        if (ReadCsvField(&tokenizer, &bEndOfLine, szField) < 0) {
            // A last line ended by a comma and the end of the file.
            if (nColumn > 0) endLine();
            break;
        }
        switch (nColumn) {
        case 1:
            SetPointLongitude(ArcMillisecondsToDegrees(szField));
            break;
        case 2:
            SetPointLatitude(ArcMillisecondsToDegrees(szField));
            break;
        case 3:
            SetPointName(szField);
            bContent = true;
            break;
        case 4:
            SetPointComment(szField);
            bContent = true;
            break;
        case 5:
            nAlarm = crt32::atol(szField);
            nAlarm = nAlarm < 0 ? 0 : nAlarm > 1 ? 1 : nAlarm;
            SetPointSound(&nAlarm);
            break;
        case 6:
            // Without the alarm a radius of 0 means the device's default.
            SetPointDistance(nAlarm == 0 && std::strcmp(szField, "0") == 0 ? "100" : szField);
            break;
        default:
            break;
        }
        ++nColumn;
        if (bEndOfLine && !endLine()) break;
    }
    file.Close();

    if (nPoints == 0) return FALSE;
    SetNaviGuid(CMainApp::m_strGuid);
    return TRUE;
}

// ---- Writing ----------------------------------------------------------------------------------------------

BOOL CMyPlugin::WriteCsvFile(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount) {
    CFile file;
    if (!OpenExportFile(file, pszPath)) return FALSE;
    CStoreArchive archive(file);
    data_plugin::ForEachExportPoint(*this, {nFirst, nEnd, pnIndex, nIndexCount}, data_plugin::SaveFlagRule::Skip, -1,
                                    [&](const int* pn) {
                                        const CString line = MakeCsvLine(*pn);
                                        return archive.Write(line.GetString(), static_cast<UINT>(line.GetLength()));
                                    });
    archive.Flush();
    file.Flush();
    // A full disk or a failed close is a failed export, not a written file.
    file.Close();
    return file.GetErrorCode() == 0;
}

CString CMyPlugin::MakeCsvLine(int i) {
    CString text;
    CString line;
    GetPointLongitude(&i, text);
    line.Format("0,%08d,", DegreesToArcMilliseconds(text));
    GetPointLatitude(&i, text);
    line.AppendFormat("%08d,", DegreesToArcMilliseconds(text));

    // Cut before the quotes are doubled: a cut never splits a doubled quote.
    GetPointName(&i, text);
    text.Trim();
    text.Remove('\n');
    text.Remove('\t');
    if (text.IsEmpty()) text = "無題";
    LimitChars(text, kNameChars);
    AppendQuoted(line, text);

    GetPointComment(&i, text);
    text.Remove('\t');
    text.Remove('\n');
    LimitChars(text, kNoteChars);
    AppendQuoted(line, text);

    int nSound = 0;
    GetPointSound(&i, &nSound);
    GetPointDistance(&i, text);
    line.AppendFormat("%d,%d,\"\"\r\n", nSound != 0 ? 1 : 0, DistanceToRadius(text));
    return line;
}

}  // namespace Sequoia
