#include "glorie/plugin_xml.h"

#include <device_codecs/codecs.h>

#include <array>
#include <charconv>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <platform/numbers.h>

#include <data_plugin/export_loop.h>
#include <data_plugin/main_app.h>

#include "glorie/glorie_text.h"
#include "pending_points.h"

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

// No byte that decoding ('<' of markup, '&' of a reference) or cleaning (tab, line feed) would change.
bool IsPlainText(const char* text, int n) {
    static constexpr auto kChanged = [] {
        std::array<bool, 256> set{};
        for (const char c : {'<', '&', '\t', '\n'}) set[static_cast<unsigned char>(c)] = true;
        return set;
    }();
    if (n < 0) return false;
    for (int i = 0; i < n; ++i)
        if (kChanged[static_cast<unsigned char>(text[i])]) return false;
    return true;
}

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
    const unsigned long long magnitude =
        negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    char* const end = std::to_chars(digits, digits + sizeof digits, magnitude, base).ptr;
    if (upper)
        for (char* q = digits; q < end; ++q)
            if (*q >= 'a') *q = static_cast<char>(*q - 'a' + 'A');
    const auto n = static_cast<int>(end - digits);
    if (negative) *out++ = '-';
    for (int pad = width - n - (negative ? 1 : 0); pad > 0; --pad) *out++ = '0';
    std::memcpy(out, digits, static_cast<size_t>(n));
    out += n;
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

    // The file is never held whole: the document reads it through a window, a piece at a time, as it
    // parses. Each piece is repaired on the way in (name end tags) and the text ends at its first NUL.
    const ULONGLONG nLength = file.GetLength();
    if (nLength >= static_cast<ULONGLONG>(INT_MAX)) return FALSE;  // more than a text can hold
    auto nLeft = static_cast<size_t>(nLength);  // no more than the length taken at the start
    NameEndTagRepair repair;
    bool bEnded = false;
    const CXmlDocument::TextSource source = [&](CString& text, int room) {
        const int nBefore = text.GetLength();
        // A piece gives out its bytes and the few kept back from the last one, less the few it keeps back.
        size_t nWant = room > 64 ? static_cast<size_t>(room) - 8 : 56;
        if (nWant > NameEndTagRepair::kPiece) nWant = NameEndTagRepair::kPiece;
        while (!bEnded && text.GetLength() == nBefore) {
            char* const piece = repair.Room();
            const UINT nRead = nLeft ? file.Read(piece, static_cast<UINT>(nWant < nLeft ? nWant : nLeft)) : 0;
            nLeft -= nRead;
            const auto* nul = static_cast<const char*>(std::memchr(piece, '\0', nRead));
            repair.Take(nul ? static_cast<size_t>(nul - piece) : nRead, text);
            if (nul || nRead == 0) {
                repair.Finish(text);
                bEnded = true;
            }
        }
        return text.GetLength() > nBefore;
    };

    // The points are read while the document is parsed, one child of the root at a time, and reach the
    // host only once the whole text has parsed: the index never holds the whole file.
    PendingPoints pending;
    m_pPending = &pending;
    struct Reset {
        PendingPoints*& p;
        ~Reset() { p = nullptr; }
    } reset{m_pPending};
    {
        bool bCategoryMatched = false;
        bool bFailed = false;
        bool bTimeSeen = false;  // a time text stands before the current child
        int lastTime[6] = {};
        bool bLastTimeRead = false;
        int n = 1;
        CXmlDocument doc;
        const bool bParsed = doc.StreamText(source, [&](CXmlDocument& d) {
            while (d.NextChild(nullptr)) {
                const int nChild = d.GetChild();
                if (d.IsNamed(nChild, "format")) {
                    d.EnterElement();
                    if (d.NextChild("time")) {
                        bLastTimeRead = ParseTimeText(ChildText(d), lastTime);
                        if (!bTimeSeen && bLastTimeRead) pending.SetFirstTime(lastTime);
                        bTimeSeen = true;
                    }
                    d.LeaveElement();
                } else if (!bFailed && d.IsNamed(nChild, "gpoi")) {
                    // The first point takes the file's first time text; a later one the last written before it.
                    if (n == 1 || !bTimeSeen)
                        pending.Add(PendingPoints::DateFromFirstTime);
                    else if (bLastTimeRead)
                        pending.AddDateTime(lastTime);
                    pending.Add(PendingPoints::Id, n++);
                    d.EnterElement();
                    ReadPoint(d, bCategoryMatched, bFailed);
                    d.LeaveElement();
                    pending.Add(bFailed ? PendingPoints::Fail : PendingPoints::Commit);
                }
            }
        });
        if (!bParsed) return FALSE;

        doc.NextElement("glorie");
        if (m_dialect.pszModelPrefix) {
            CString model = doc.ReadCurrentAttribute("model");
            model.MakeLower();
            model.Trim();
            if (!StartsWith(model, m_dialect.pszModelPrefix)) return FALSE;
        }
    }
    if (!pending.Replay(*this, fileDate)) return FALSE;
    SetNaviGuid(CMainApp::m_strGuid);
    return TRUE;
}

// The content of one gpoi (the current element). Below it, children are found with FindSibling from the
// element they belong to, which is what the cursor's searches do without moving the cursor: a search "from
// the first child" starts after 0, one that goes on after the previous find starts after it.
void CPluginXml::ReadPoint(CXmlDocument& doc, bool& bCategoryMatched, bool& bFailed) {
    const int gpoi = doc.GetCurrent();
    if (m_dialect.category != CategoryRule::None) {
        for (int c = doc.FindSibling(gpoi, 0, "category"); c; c = doc.FindSibling(gpoi, c, "category")) {
            if (!Is(doc.ReadAttribute(c, "vendor"), m_dialect.pszVendor)) continue;
            CString text = CleanText(doc.ReadText(c));
            if (m_dialect.category == CategoryRule::GroupHex) {
                text.Trim();
                int nGroup = crt32::strtol(text, nullptr, 16);
                if (nGroup < 0) nGroup = 1;
                m_pPending->Add(PendingPoints::Group, nGroup);
            } else {
                int nMark = LastTwoCharsHex(text);
                if (nMark < 1) nMark = 1;
                m_pPending->Add(PendingPoints::Mark, nMark - 1);
            }
            bCategoryMatched = true;
        }
        // Only the first point can fail here: once matched, later points may carry no category.
        if (!bCategoryMatched) {
            bFailed = true;
            return;
        }
    }

    for (int poi = doc.FindSibling(gpoi, 0, "poi"); poi; poi = doc.FindSibling(gpoi, poi, "poi")) ReadPoi(doc, poi);
    doc.RewindChildren();
    ForEachChild(doc, "linkfile", [&] { ReadLinkfile(doc); });
    if (m_dialect.bReadAddress)
        for (int a = doc.FindSibling(gpoi, 0, "address"); a; a = doc.FindSibling(gpoi, a, "address")) {
            AddText(doc, doc.FindSibling(a, 0, "zip"), PendingPoints::Zip);
            AddText(doc, doc.FindSibling(a, 0, "address-text"), PendingPoints::AddressAndArea);
        }
    for (int t = doc.FindSibling(gpoi, 0, "available-time"); t; t = doc.FindSibling(gpoi, t, "available-time"))
        AddText(doc, doc.FindSibling(t, 0, "time-text"), PendingPoints::BusinessHours);
}

void CPluginXml::ReadPoi(const CXmlDocument& doc, int poi) {
    for (int point = doc.FindSibling(poi, 0, "point"); point; point = doc.FindSibling(poi, point, "point"))
        for (int pos = doc.FindSibling(point, 0, "pos"); pos; pos = doc.FindSibling(point, pos, "pos")) {
            // "lon" is looked for after "lat" only.
            const int lat = doc.FindSibling(pos, 0, "lat");
            AddText(doc, lat, PendingPoints::Latitude);
            AddText(doc, doc.FindSibling(pos, lat, "lon"), PendingPoints::Longitude);
        }

    for (int name = doc.FindSibling(poi, 0, "name"); name; name = doc.FindSibling(poi, name, "name")) {
        const int nb = doc.FindSibling(name, 0, "nb");
        AddText(doc, nb, PendingPoints::SaveFlagAndName);
        AddText(doc, doc.FindSibling(name, nb, "rt"), PendingPoints::Reading);
    }

    if (m_dialect.bReadAccess) {
        const int access = doc.FindSibling(poi, 0, "access");
        if (access) AddText(doc, doc.FindSibling(access, 0, "note"), PendingPoints::Access);
    }

    AddText(doc, doc.FindSibling(poi, 0, "note"), PendingPoints::Comment);

    for (int c = doc.FindSibling(poi, 0, "contact"); c; c = doc.FindSibling(poi, c, "contact")) {
        CString href = doc.ReadAttribute(c, "href");
        href.MakeLower();
        if (StartsWith(href, "tel:"))
            m_pPending->Add(PendingPoints::Tel, href.Mid(4));
        else if (m_dialect.bReadHomePage && StartsWith(href, "http"))
            m_pPending->Add(PendingPoints::HomePage, href);
    }
}

// The cleaned text of an element, when there is one. Its bytes go as they stand when they hold nothing
// to decode or clean, the usual case; otherwise the document reads the text and it is cleaned.
void CPluginXml::AddText(const CXmlDocument& doc, int record, int op) {
    if (!record) return;
    const auto kind = static_cast<PendingPoints::Op>(op);
    const char* text = nullptr;
    int n = 0;
    if (doc.GetContent(record, text, n) && IsPlainText(text, n)) return m_pPending->Add(kind, text, n);
    m_pPending->Add(kind, CleanText(doc.ReadText(record)));
}

void CPluginXml::ReadLinkfile(CXmlDocument& doc) {
    switch (m_dialect.linkfile) {
    case LinkfileRule::None:
        return;
    case LinkfileRule::ImageThenMultimedia:
        doc.RewindChildren();
        InNextChild(doc, "image", [&] {
            if (!doc.NextChild("comment")) return;
            m_pPending->Add(PendingPoints::MarkFromImage, crt32::strtol(ChildText(doc), nullptr, 10));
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
        m_pPending->Add(PendingPoints::Sound, crt32::atoi(doc.ReadChildAttribute("id")));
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
    m_pPending->Add(PendingPoints::Sound, nSound - 15);
    doc.EnterElement();
    ReadActivateCondition(doc);
    doc.LeaveElement();
}

// Called with the media element current; the cursor stays there.
void CPluginXml::ReadActivateCondition(CXmlDocument& doc) {
    const int media = doc.GetCurrent();
    for (int ac = doc.FindSibling(media, 0, "activate-condition"); ac;
         ac = doc.FindSibling(media, ac, "activate-condition")) {
        int d = doc.FindSibling(ac, 0, "activate-direction");
        int last = 0;
        for (; d; d = doc.FindSibling(ac, d, "activate-direction")) {
            last = d;
            for (int c = doc.FindSibling(d, 0, "dcenter"); c; c = doc.FindSibling(d, c, "dcenter"))
                AddText(doc, c, PendingPoints::DirectionAngle);
        }
        // Goes on after the last direction: a radius written before it is not read.
        for (int r = doc.FindSibling(ac, last, "activate-radius"); r; r = doc.FindSibling(ac, r, "activate-radius"))
            for (int o = doc.FindSibling(r, 0, "outmost"); o; o = doc.FindSibling(r, o, "outmost"))
                AddText(doc, o, PendingPoints::Distance);
    }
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
