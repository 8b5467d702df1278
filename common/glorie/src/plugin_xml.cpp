#include "glorie/plugin_xml.h"

#include <device_codecs/codecs.h>

#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <platform/numbers.h>

#include <data_plugin/export_loop.h>
#include <data_plugin/main_app.h>

#include "glorie/glorie_text.h"

namespace glorie {

using data_plugin::CMainApp;

#define GLORIE_DOCTYPE_LINE "<!DOCTYPE glorie PUBLIC \"-//GLORIE//GLORIE V1.0//EN\" \"glorie.dtd\">\r\n"

const GlorieDialect kSonyXyz = {
    "SONY-XYZ", CategoryRule::GroupHex, LinkfileRule::ImageThenMultimedia, nullptr, false, false, true,
    WriterShape::SonyXyz,
    "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n" GLORIE_DOCTYPE_LINE
    "<glorie version=\"1.0\" model=\"Sony corporation:XYZ:v4.00\">\r\n"};

const GlorieDialect kKenwood = {
    "Kenwood.HDD-NAVI", CategoryRule::MarkLastTwo, LinkfileRule::OptionalMediaElseMultimedia, nullptr, false, false,
    false, WriterShape::Kenwood,
    "<?xml version=\"1.0\" encoding=\"Shift_JIS\" ?>\r\n" GLORIE_DOCTYPE_LINE
    "<glorie version=\"1.0\" model=\"Kenwood Corporation:HDD-NAVI\">\r\n"};

const GlorieDialect kItsMoNaviPc = {
    nullptr, CategoryRule::None, LinkfileRule::Multimedia, "zenrin:its-monavipc", true, true, true,
    WriterShape::ItsMoNaviPc,
    "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n" GLORIE_DOCTYPE_LINE
    "<glorie version=\"1.0\" model=\"zenrin:its-moNaviPC:v4.3\">\r\n"};

const GlorieDialect kAlpine = {
    "ALPINE", CategoryRule::MarkLastTwo, LinkfileRule::None, nullptr, false, false, true, WriterShape::None, nullptr};

#undef GLORIE_DOCTYPE_LINE

namespace {

constexpr const char kClosingLine[] = "</glorie>\r\n";

CString ChildText(const CXmlDocument& doc) { return CleanText(doc.ReadChildText()); }

// Runs read inside each following child of that name, entered, and leaves it again.
template <class F>
void ForEachChild(CXmlDocument& doc, const char* pszName, F&& read) {
    while (doc.NextChild(pszName)) {
        doc.EnterElement();
        read();
        doc.LeaveElement();
    }
}

// The same for the first following child of that name only.
template <class F>
void InNextChild(CXmlDocument& doc, const char* pszName, F&& read) {
    if (!doc.NextChild(pszName)) return;
    doc.EnterElement();
    read();
    doc.LeaveElement();
}

// Byte equality with an ASCII word: the same answer as the character-wise comparison, without its walk.
bool Is(const CString& text, const char* word) { return std::strcmp(text.GetString(), word ? word : "") == 0; }

bool StartsWith(const CString& text, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return static_cast<size_t>(text.GetLength()) >= n && std::memcmp(text.GetString(), prefix, n) == 0;
}

void Append(CXmlDocument& doc, int nDepth, const char* pszName, const char* pszValue, int nFlags) {
    doc.SetIndentDepth(nDepth);
    doc.AppendElement(pszName, pszValue, nFlags);
}

void AppendChild(CXmlDocument& doc, int nDepth, const char* pszName, const char* pszValue = nullptr) {
    Append(doc, nDepth, pszName, pszValue, XML_INSERT_CHILD);
}

// "format" at the top level with its datum and unit, and the time when one is given.
void WriteFormatElement(CXmlDocument& doc, const char* pszTime) {
    Append(doc, 1, "format", nullptr, XML_INSERT_SIBLING);
    AppendChild(doc, 2, "datum", "tokyo");
    AppendChild(doc, 2, "unit", "degree");
    if (pszTime) AppendChild(doc, 2, "time", pszTime);
}

// point / pos / lat, lon below the current poi; the cursor comes back to the poi.
void WritePosition(CXmlDocument& doc, const CString& strLat, const CString& strLon) {
    AppendChild(doc, 3, "point");
    doc.EnterElement();
    AppendChild(doc, 4, "pos");
    doc.EnterElement();
    AppendChild(doc, 5, "lat", strLat);
    AppendChild(doc, 5, "lon", strLon);
    doc.LeaveElement();
    doc.LeaveElement();
}

// "poi" below the current gpoi, entered.
void OpenPoi(CXmlDocument& doc) {
    AppendChild(doc, 2, "poi");
    doc.EnterElement();
}

// "activate-radius" below the current activate-condition, where the cursor comes back to.
void WriteActivateRadius(CXmlDocument& doc, const char* pszOutmost) {
    AppendChild(doc, 5, "activate-radius");
    doc.EnterElement();
    AppendChild(doc, 6, "outmost", pszOutmost);
    AppendChild(doc, 6, "inmost", "0");
    doc.LeaveElement();
}

// The file's text through one buffer of about 1 MiB: the output is never held whole. The first failed
// write is kept by the file (CFile::GetErrorCode) and ends the writing.
class ChunkWriter {
public:
    explicit ChunkWriter(CFile& file) : m_file(file) { m_buffer.reserve(kChunk); }

    bool Put(const char* text, size_t n) {
        if (m_buffer.size() + n > kChunk && !Flush()) return false;
        if (n >= kChunk) {  // a text that fills a chunk by itself goes out as it is
            m_file.Write(text, static_cast<UINT>(n));
            return Good();
        }
        m_buffer.append(text, n);
        return true;
    }
    bool Put(const CString& text) { return Put(text.GetString(), static_cast<size_t>(text.GetLength())); }

    bool Flush() {
        if (!m_buffer.empty()) m_file.Write(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
        m_buffer.clear();
        return Good();
    }

private:
    static constexpr size_t kChunk = size_t{1} << 20;
    bool Good() const { return m_file.GetErrorCode() == 0; }
    CFile& m_file;
    std::string m_buffer;
};

// printf's "%d", "%0<width>d", "%0<width>X" and "%0<width>x" of one number, written at out; answers the place
// after it. A writer formats a few numbers a point, and the format parser cost more than the rest of it.
char* PutNumber(char* out, long long value, int width = 0, int base = 10, bool upper = false) {
    char digits[24];
    const bool negative = value < 0;
    unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    const char* const alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    int n = 0;
    do {
        digits[n++] = alphabet[v % static_cast<unsigned>(base)];
        v /= static_cast<unsigned>(base);
    } while (v);
    if (negative) *out++ = '-';
    for (int pad = width - n - (negative ? 1 : 0); pad > 0; --pad) *out++ = '0';
    while (n) *out++ = digits[--n];
    *out = '\0';
    return out;
}

}  // namespace

CPluginXml::CPluginXml(const GlorieDialect& dialect) : m_dialect(dialect) {}

CPluginXml::~CPluginXml() = default;

BOOL CPluginXml::ImportFile(LPCSTR pszPath, UINT nOpenFlags) { return ReadGlorieFile(pszPath, nOpenFlags); }

BOOL CPluginXml::ExportFile(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount) {
    if (m_dialect.writer == WriterShape::None) return FALSE;
    return WriteGlorieFile(pszPath, nFirst, nEnd, pnIndex, nIndexCount);
}

// ---- Reading ----------------------------------------------------------------------------------------------

BOOL CPluginXml::ReadGlorieFile(LPCSTR pszPath, UINT nOpenFlags) {
    CFile file;
    device_codecs::PointDateTime fileDate;
    if (!OpenImportFile(file, pszPath, nOpenFlags, fileDate)) return FALSE;

    // The file is read straight into the text the document adopts: one copy of it in memory.
    const ULONGLONG nLength = file.GetLength();
    if (nLength >= static_cast<ULONGLONG>(INT_MAX)) return FALSE;  // more than a text can hold
    CString text;
    char* pszText = text.GetBuffer(static_cast<int>(nLength));
    pszText[file.Read(pszText, static_cast<UINT>(nLength))] = '\0';
    text.ReleaseBuffer(-1);  // the text ends at its first NUL
    file.Close();

    CXmlDocument doc;
    if (!doc.SetText(RepairNameEndTags(std::move(text)))) return FALSE;

    doc.NextElement("glorie");
    if (m_dialect.pszModelPrefix) {
        CString model = doc.ReadCurrentAttribute("model");
        model.MakeLower();
        model.Trim();
        if (!StartsWith(model, m_dialect.pszModelPrefix)) return FALSE;
    }

    // Each time text with where its "format" stands, so a point can take the one written before it.
    struct TimeText {
        CString text;
        int nStart;
    };
    std::vector<TimeText> times;
    while (doc.NextChild("format")) {
        const int nFormat = doc.GetChild();
        doc.EnterElement();
        if (doc.NextChild("time")) times.push_back({ChildText(doc), doc.GetRecord(nFormat)->start});
        doc.LeaveElement();
    }

    doc.RewindChildren();
    bool bCategoryMatched = false;
    size_t nTimesBefore = 0;  // time texts standing before the current gpoi
    for (int n = 1; doc.NextChild("gpoi"); ++n) {
        const int nStart = doc.GetRecord(doc.GetChild())->start;
        while (nTimesBefore < times.size() && times[nTimesBefore].nStart < nStart) ++nTimesBefore;
        // The first point takes the first time text; a later one the last written before it.
        bool bDateSet = false;
        if (!times.empty()) {
            const size_t k = (n == 1 || nTimesBefore == 0) ? 0 : nTimesBefore - 1;
            int v[6];
            if (ParseTimeText(times[k].text, v)) {
                SetPointDateTime(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
                bDateSet = true;
            }
        }
        SetPointId(&n);

        doc.EnterElement();
        bool bFailed = false;
        ReadPoint(doc, bCategoryMatched, bFailed);
        if (bFailed) return FALSE;
        doc.LeaveElement();

        if (!bDateSet) SetPointDate(fileDate);
        CommitPoint();
    }
    SetNaviGuid(CMainApp::m_strGuid);
    return TRUE;
}

// The content of one gpoi (the current element).
void CPluginXml::ReadPoint(CXmlDocument& doc, bool& bCategoryMatched, bool& bFailed) {
    if (m_dialect.category != CategoryRule::None) {
        while (doc.NextChild("category")) {
            if (!Is(doc.ReadChildAttribute("vendor"), m_dialect.pszVendor)) continue;
            CString text = ChildText(doc);
            if (m_dialect.category == CategoryRule::GroupHex) {
                text.Trim();
                int nGroup = crt32::strtol(text, nullptr, 16);
                if (nGroup < 0) nGroup = 1;
                SetPointGroup(&nGroup);
            } else {
                int nMark = LastTwoCharsHex(text);
                if (nMark < 1) nMark = 1;
                nMark -= 1;
                SetPointMark(&nMark);
            }
            bCategoryMatched = true;
        }
        // Only the first point can fail here: once matched, later points may carry no category.
        if (!bCategoryMatched) {
            bFailed = true;
            return;
        }
    }

    doc.RewindChildren();
    ForEachChild(doc, "poi", [&] { ReadPoi(doc); });
    doc.RewindChildren();
    ForEachChild(doc, "linkfile", [&] { ReadLinkfile(doc); });
    if (m_dialect.bReadAddress) {
        doc.RewindChildren();
        ForEachChild(doc, "address", [&] { ReadAddress(doc); });
    }
    doc.RewindChildren();
    ForEachChild(doc, "available-time", [&] {
        if (doc.NextChild("time-text")) SetPointBusinessHours(ChildText(doc));
    });
}

void CPluginXml::ReadPoi(CXmlDocument& doc) {
    ForEachChild(doc, "point", [&] {
        ForEachChild(doc, "pos", [&] {
            // "lon" is looked for after "lat" only.
            if (doc.NextChild("lat")) SetPointLatitude(ChildText(doc));
            if (doc.NextChild("lon")) SetPointLongitude(ChildText(doc));
        });
    });

    doc.RewindChildren();
    ForEachChild(doc, "name", [&] {
        if (doc.NextChild("nb")) {
            const int nSave = 1;
            SetPointSaveFlag(&nSave);
            SetPointName(ChildText(doc));
        }
        if (doc.NextChild("rt")) SetPointReading(ChildText(doc));
    });

    if (m_dialect.bReadAccess) {
        doc.RewindChildren();
        InNextChild(doc, "access", [&] {
            if (doc.NextChild("note")) SetPointAccess(ChildText(doc));
        });
    }

    doc.RewindChildren();
    if (doc.NextChild("note")) SetPointComment(ChildText(doc));

    doc.RewindChildren();
    while (doc.NextChild("contact")) {
        CString href = doc.ReadChildAttribute("href");
        href.MakeLower();
        if (StartsWith(href, "tel:"))
            SetPointTel(href.Mid(4));
        else if (m_dialect.bReadHomePage && StartsWith(href, "http"))
            SetPointHomePage(href);
    }
}

void CPluginXml::ReadLinkfile(CXmlDocument& doc) {
    switch (m_dialect.linkfile) {
    case LinkfileRule::None:
        return;
    case LinkfileRule::ImageThenMultimedia:
        doc.RewindChildren();
        InNextChild(doc, "image", [&] {
            if (!doc.NextChild("comment")) return;
            int nMark = crt32::strtol(ChildText(doc), nullptr, 10);
            const int nToHost = 1;
            ConvertMarkNumber(&nMark, &nToHost);
            if (nMark < 0) nMark = 0;
            SetPointMark(&nMark);
        });
        ReadMultimedia(doc);
        return;
    case LinkfileRule::OptionalMediaElseMultimedia: {
        doc.RewindChildren();
        if (!doc.NextChild("optional-media")) {
            ReadMultimedia(doc);
            return;
        }
        CString format = doc.ReadChildAttribute("format");
        if (!Is(format.MakeUpper(), "MSNAVI")) return;
        const int nSound = crt32::atoi(doc.ReadChildAttribute("id"));
        SetPointSound(&nSound);
        doc.EnterElement();
        ReadActivateCondition(doc);
        doc.LeaveElement();
        return;
    }
    case LinkfileRule::Multimedia:
        ReadMultimedia(doc);
        return;
    }
}

// The first "multimedia" of the current linkfile, when its format is the XYZ sound.
void CPluginXml::ReadMultimedia(CXmlDocument& doc) {
    doc.RewindChildren();
    if (!doc.NextChild("multimedia")) return;
    CString format = doc.ReadChildAttribute("format");
    if (!Is(format.MakeUpper(), "XYZ-SOUND")) return;
    const CString href = doc.ReadChildAttribute("href");
    const int nSlash = href.ReverseFind('/');
    int nSound = crt32::atoi(nSlash < 0 ? CString("16") : href.Mid(nSlash + 1));
    if (nSound < 16 || nSound > 21) nSound = 16;
    nSound -= 15;
    SetPointSound(&nSound);
    doc.EnterElement();
    ReadActivateCondition(doc);
    doc.LeaveElement();
}

void CPluginXml::ReadAddress(CXmlDocument& doc) {
    if (doc.NextChild("zip")) SetPointZip(ChildText(doc));
    doc.RewindChildren();
    if (!doc.NextChild("address-text")) return;
    SetPointAddressAndArea(ChildText(doc));
}

void CPluginXml::ReadActivateCondition(CXmlDocument& doc) {
    ForEachChild(doc, "activate-condition", [&] {
        ForEachChild(doc, "activate-direction", [&] {
            while (doc.NextChild("dcenter")) {
                const int nOn = 1;
                SetPointDirection(&nOn);
                SetPointDirectionAngle(ChildText(doc));
            }
        });
        // Goes on after the last direction: a radius written before it is not read.
        ForEachChild(doc, "activate-radius", [&] {
            while (doc.NextChild("outmost")) SetPointDistance(ChildText(doc));
        });
    });
}

// ---- Writing ----------------------------------------------------------------------------------------------

BOOL CPluginXml::WriteGlorieFile(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount) {
    if (!CMainApp::m_bCanExport || m_dialect.writer == WriterShape::None) return FALSE;
    // The file is opened before the points are read, so each point's text goes out as it is made. The
    // getters only read the host's points: a file that cannot be opened still writes nothing and answers 0.
    CFile file;
    if (!OpenExportFile(file, pszPath)) return FALSE;
    ChunkWriter out(file);
    bool bWritten = out.Put(m_dialect.pszHeader, std::strlen(m_dialect.pszHeader));
    // Each point is built in a document of its own: a point goes at the end of the top level, where the
    // bytes do not depend on the points before it, and the index never holds more than one point.
    CXmlDocument doc;
    if (bWritten) {
        data_plugin::ForEachExportPoint(
            *this, {nFirst, nEnd, pnIndex, nIndexCount}, data_plugin::SaveFlagRule::Skip, -1, [&](const int* pn) {
                doc.SetText("");
                switch (m_dialect.writer) {
                case WriterShape::SonyXyz:
                    WriteSonyXyzPoint(*pn, doc);
                    break;
                case WriterShape::Kenwood:
                    WriteKenwoodPoint(*pn, *pn == nFirst, doc);
                    break;
                case WriterShape::ItsMoNaviPc:
                    WriteItsMoPoint(*pn, doc);
                    break;
                case WriterShape::None:
                    break;
                }
                bWritten = out.Put(doc.GetText());
                return bWritten;
            });
    }
    // A full disk or a failed close is a failed export, not a written file.
    bWritten = bWritten && out.Put(kClosingLine, sizeof kClosingLine - 1) && out.Flush();
    file.Close();
    return bWritten && file.GetErrorCode() == 0;
}

void CPluginXml::GetNumberTexts(int i, CString& strLat, CString& strLon) {
    GetPointLatitude(&i, strLat);
    GetPointLongitude(&i, strLon);
    strLat = NumberText(std::move(strLat));
    strLon = NumberText(std::move(strLon));
}

void CPluginXml::WriteAddressElement(int i, CXmlDocument& doc) {
    CString address, zip;
    GetPointAddress(&i, address);
    GetPointZip(&i, zip);
    address = PrepareText(std::move(address));
    zip = PrepareText(std::move(zip));
    if (address.IsEmpty() && zip.IsEmpty()) return;
    address = FullWidthMarkup(std::move(address));
    zip = FullWidthMarkup(std::move(zip));
    AppendChild(doc, 2, "address");
    doc.EnterElement();
    if (!address.IsEmpty()) AppendChild(doc, 3, "address-text", address);
    if (!zip.IsEmpty()) AppendChild(doc, 3, "zip", zip);
    doc.LeaveElement();
}

void CPluginXml::WriteSonyXyzPoint(int i, CXmlDocument& doc) {
    int t[6] = {0, 0, 0, 0, 0, 0};
    GetPointDateTime(&i, &t[0], &t[1], &t[2], &t[3], &t[4], &t[5]);
    // "%d-%02d-%02dT%02d:%02d:%02d+09:00"
    char text[96];
    char* p = PutNumber(text, t[0]);
    static const char kSeparators[] = "--T::";
    for (int k = 1; k < 6; ++k) {
        *p++ = kSeparators[k - 1];
        p = PutNumber(p, t[k], 2);
    }
    std::memcpy(p, "+09:00", 7);
    WriteFormatElement(doc, text);

    CString lat, lon;
    GetNumberTexts(i, lat, lon);
    Append(doc, 1, "gpoi", nullptr, XML_INSERT_SIBLING);
    OpenPoi(doc);
    WritePosition(doc, lat, lon);

    CString memo;
    GetPointComment(&i, memo);
    memo = PrepareText(std::move(memo));
    if (!memo.IsEmpty()) AppendChild(doc, 3, "note", memo);
    WriteNameElement(i, &doc, TRUE, 3);
    WriteContactElement(i, &doc, TRUE, 3);
    doc.LeaveElement();

    WriteAddressElement(i, doc);

    int nMark = 0, nGroup = 0;
    GetPointMark(&i, &nMark);
    GetPointGroup(&i, &nGroup);
    if (nMark < 0) nMark = 0;
    if (nGroup < 0) nGroup = 0;
    PutNumber(text, static_cast<unsigned>(nGroup), 8, 16, true);
    AppendChild(doc, 2, "category", text);
    doc.WriteAttribute(doc.GetChild(), "vendor", "SONY-XYZ");

    AppendChild(doc, 2, "linkfile");
    doc.EnterElement();
    int nSound = 0;
    GetPointSound(&i, &nSound);
    if (nSound < 0) nSound = 0;
    AppendChild(doc, 3, "image");
    doc.WriteAttribute(doc.GetChild(), "href", "");
    doc.EnterElement();
    const int nToHost = 0;
    ConvertMarkNumber(&nMark, &nToHost);
    PutNumber(text, nMark);
    AppendChild(doc, 4, "comment", text);
    doc.LeaveElement();

    if (nSound != 0) {
        // Sounds 1-6 are the files 16-21; the device has no other, so higher sounds play the first.
        const int nFile = nSound > 6 ? 16 : nSound + 15;
        AppendChild(doc, 3, "multimedia");
        const int nMedia = doc.GetChild();
        doc.WriteAttribute(nMedia, "format", "XYZ-SOUND");
        static const char kHref[] = "file://./XYZ_COMMON/";
        std::memcpy(text, kHref, sizeof kHref - 1);
        PutNumber(text + sizeof kHref - 1, nFile);
        doc.WriteAttribute(nMedia, "href", text);
        doc.WriteAttribute(nMedia, "repeat", "1");
        doc.EnterElement();
        AppendChild(doc, 4, "comment", "enable:true");
        AppendChild(doc, 4, "activate-condition");
        doc.EnterElement();
        CString distance;
        GetPointDistance(&i, distance);
        PutNumber(text, SonyXyzRadius(distance));
        WriteActivateRadius(doc, text);
        doc.LeaveElement();
        doc.LeaveElement();
    }
    doc.LeaveElement();
}

void CPluginXml::WriteKenwoodPoint(int i, bool bFirst, CXmlDocument& doc) {
    if (bFirst) WriteFormatElement(doc, nullptr);

    CString lat, lon;
    GetNumberTexts(i, lat, lon);
    Append(doc, 1, "gpoi", nullptr, XML_INSERT_SIBLING);
    AppendChild(doc, 2, "index");
    doc.WriteAttribute(doc.GetChild(), "pos", "+" + lat + " +" + lon + " 00000000 fix tokyo");
    OpenPoi(doc);
    WritePosition(doc, lat, lon);
    WriteNameElement(i, &doc, TRUE, 3);
    WriteContactElement(i, &doc, TRUE, 3);
    doc.LeaveElement();

    AppendChild(doc, 2, "category", "00000000");
    int nMark = 0;
    GetPointMark(&i, &nMark);
    if (nMark < 0) nMark = 0;
    char text[32] = "000031";
    PutNumber(text + 6, static_cast<unsigned>(nMark) + 1u, 2, 16);
    AppendChild(doc, 2, "category", text);
    doc.WriteAttribute(doc.GetChild(), "vendor", "Kenwood.HDD-NAVI");

    AppendChild(doc, 2, "linkfile");
    doc.EnterElement();
    int nSound = 0, nDirection = 0;
    GetPointSound(&i, &nSound);
    if (nSound < 0) nSound = 0;
    GetPointDirection(&i, &nDirection);
    if (nSound != 0 && nDirection != 0) {
        AppendChild(doc, 3, "optional-media");
        const int nMedia = doc.GetChild();
        doc.WriteAttribute(nMedia, "format", "MSNAVI");
        PutNumber(text, nSound);
        doc.WriteAttribute(nMedia, "id", text);
        doc.WriteAttribute(nMedia, "repeat", "1");
        doc.EnterElement();
        AppendChild(doc, 4, "activate-condition");
        doc.EnterElement();
        WriteActivateRadius(doc, "500");
        CString angle;
        GetPointDirectionAngle(&i, angle);
        angle = NumberText(std::move(angle));
        if (angle.IsEmpty()) angle = "0";
        AppendChild(doc, 5, "activate-direction");
        doc.EnterElement();
        AppendChild(doc, 6, "dcenter", angle);
        AppendChild(doc, 6, "deviation", "22");
        doc.LeaveElement();
        doc.LeaveElement();
        doc.LeaveElement();
    } else {
        char fragment[128] = "<optional-media format=\"MSNAVI\" id=\"";
        char* p = PutNumber(fragment + std::strlen(fragment), nSound);
        std::strcpy(p, "\" repeat=\"1\">\r\n\t\t\t</optional-media>");
        doc.SetIndentDepth(3);
        doc.AppendChildFragment(fragment);
    }
    doc.LeaveElement();
}

void CPluginXml::WriteItsMoPoint(int i, CXmlDocument& doc) {
    WriteFormatElement(doc, nullptr);

    CString lat, lon;
    GetNumberTexts(i, lat, lon);
    Append(doc, 1, "gpoi", nullptr, XML_INSERT_SIBLING);
    OpenPoi(doc);

    CString memo;
    GetPointComment(&i, memo);
    memo = PrepareText(std::move(memo));
    if (!memo.IsEmpty()) AppendChild(doc, 3, "note", memo);
    WriteNameElement(i, &doc, TRUE, 3);
    WriteAccessElement(i, &doc, TRUE, 3);
    WriteContactElement(i, &doc, TRUE, 3);
    WritePosition(doc, lat, lon);
    doc.LeaveElement();

    CString hours;
    GetPointBusinessHours(&i, hours);
    hours = PrepareText(std::move(hours));
    if (!hours.IsEmpty()) {
        AppendChild(doc, 2, "available-time");
        doc.EnterElement();
        AppendChild(doc, 3, "time-text", hours);
        doc.LeaveElement();
    }
    WriteAddressElement(i, doc);
}

void CPluginXml::WriteNameElement(int nIndex, CXmlDocument* pDoc, BOOL bSetDepth, int nDepth) {
    CString name, reading;
    GetPointName(&nIndex, name);
    name = PrepareText(std::move(name));
    if (name.IsEmpty()) name = "無題";
    // The its-mo Navi PC files carry no reading.
    const bool bReading = m_dialect.writer != WriterShape::ItsMoNaviPc;
    if (bReading) {
        GetPointReading(&nIndex, reading);
        reading = FullWidthMarkup(PrepareText(std::move(reading)));
    }
    name = FullWidthMarkup(std::move(name));

    if (bSetDepth) pDoc->SetIndentDepth(nDepth);
    pDoc->AppendElement("name", nullptr, XML_INSERT_CHILD);
    pDoc->EnterElement();
    if (bSetDepth) pDoc->SetIndentDepth(nDepth + 1);
    pDoc->AppendElement("nb", name, XML_INSERT_CHILD);
    if (!reading.IsEmpty()) pDoc->AppendElement("rt", reading, XML_INSERT_CHILD);
    pDoc->LeaveElement();
    if (bSetDepth) pDoc->SetIndentDepth(nDepth);
}

void CPluginXml::WriteContactElement(int nIndex, CXmlDocument* pDoc, BOOL bSetDepth, int nDepth) {
    CString tel;
    GetPointTel(&nIndex, tel);
    tel = PrepareText(std::move(tel));
    if (!tel.IsEmpty()) {
        if (bSetDepth) pDoc->SetIndentDepth(nDepth);
        pDoc->AppendElement("contact", nullptr, XML_INSERT_CHILD);
        pDoc->WriteAttribute(pDoc->GetChild(), "href", "tel:" + tel);
    }
    if (m_dialect.writer != WriterShape::ItsMoNaviPc) return;
    CString home;
    GetPointHomePage(&nIndex, home);
    home = PrepareText(std::move(home));
    if (home.IsEmpty()) return;
    if (bSetDepth) pDoc->SetIndentDepth(nDepth);
    pDoc->AppendElement("contact", nullptr, XML_INSERT_CHILD);
    pDoc->WriteAttribute(pDoc->GetChild(), "href", home);
}

void CPluginXml::WriteAccessElement(int nIndex, CXmlDocument* pDoc, BOOL bSetDepth, int nDepth) {
    CString access;
    GetPointAccess(&nIndex, access);
    access = PrepareText(std::move(access));
    if (!access.IsEmpty()) {
        if (bSetDepth) pDoc->SetIndentDepth(nDepth);
        pDoc->AppendElement("access", nullptr, XML_INSERT_CHILD);
        pDoc->EnterElement();
        if (bSetDepth) pDoc->SetIndentDepth(nDepth + 1);
        pDoc->AppendElement("note", access, XML_INSERT_CHILD);
        pDoc->LeaveElement();
    }
    if (bSetDepth) pDoc->SetIndentDepth(nDepth);
}

}  // namespace glorie
