// The host document's INI text form: "INFORMATION" with the document's identity, then one "POINT<n>"
// section per point.
#include <algorithm>
#include <vector>

#include <device_codecs/codecs.h>
#include <data_plugin/export_loop.h>
#include <platform/files.h>
#include <platform/registry.h>

#include "ini_document.h"
#include "MyPlugin.h"

namespace PinloreMapmaker {

namespace {

using data_plugin::CPlugin;

// Chooses the branch both the reader and the writer take for a key. Date and Time rows carry no
// accessor, because the date and the time of a section are gathered first and handed to the host
// together.
enum class Kind {
    Id,      // number; negative becomes 1
    Text,    // as the library gives it
    Number,  // number; negative becomes the row's replacement
    Flag,    // 0 below 1, else 1
    Mark,    // number converted under the S0 rule; negative becomes 0
    Date,
    Time,
};

// One key of a POINT section. Text rows fill only setText/getText and the numeric kinds only
// setNumber/getNumber; the other pair stays null, so callers must pick by kind. The ID row has no
// getter: the writer numbers IDs itself or uses GetPointId.
struct PointKey {
    const char* key;
    Kind kind;
    void (*setText)(CPlugin&, LPCSTR);
    void (*getText)(CPlugin&, const int*, CString&);
    void (*setNumber)(CPlugin&, const int*);
    void (*getNumber)(CPlugin&, const int*, int*);
    int negative;  // what a negative number becomes (Number)
    // Save is the only row with a preset of 1; every other row starts its number at 0.
    int preset;    // what the writer stores before asking the host
};

// Token pasting builds the lambdas, so the host must have SetPoint<field> and GetPoint<field>
// under exactly this field name.
#define PLR_TEXT_KEY(name, field)                                                                           \
    {name, Kind::Text, [](CPlugin& p, LPCSTR v) { p.SetPoint##field(v); },                                  \
     [](CPlugin& p, const int* i, CString& s) { p.GetPoint##field(i, s); }, nullptr, nullptr, 0, 0}
// kind is passed in, so one macro serves the Number, Flag and Mark rows alike.
#define PLR_NUMBER_KEY(name, field, kind, negative, preset)                                                 \
    {name, kind, nullptr, nullptr, [](CPlugin& p, const int* v) { p.SetPoint##field(v); },                 \
     [](CPlugin& p, const int* i, int* v) { p.GetPoint##field(i, v); }, negative, preset}

// In the order the writer writes them.
const PointKey kPointKeys[] = {
    {"ID", Kind::Id, nullptr, nullptr, [](CPlugin& p, const int* v) { p.SetPointId(v); }, nullptr, 1, 0},
    PLR_TEXT_KEY("lat", Latitude),
    PLR_TEXT_KEY("lon", Longitude),
    PLR_TEXT_KEY("FileKey", FileKey),
    PLR_NUMBER_KEY("group", Group, Kind::Number, 0, 0),
    PLR_NUMBER_KEY("nbAppearance", NameDecoration, Kind::Number, 3, 0),
    PLR_NUMBER_KEY("3dMarkNumber", Mark3D, Kind::Number, 0, 0),
    PLR_NUMBER_KEY("3dMarkSize", Mark3DSize, Kind::Number, 0, 0),
    PLR_NUMBER_KEY("3dMarkAngle", Mark3DAngle, Kind::Number, 0, 0),
    PLR_NUMBER_KEY("Turnpike", TollRoad, Kind::Flag, 0, 0),
    PLR_TEXT_KEY("nb", Name),
    PLR_TEXT_KEY("rt", Reading),
    PLR_TEXT_KEY("contact", Tel),
    PLR_NUMBER_KEY("category", Mark, Kind::Mark, 0, 0),
    PLR_NUMBER_KEY("optional", Sound, Kind::Number, 0, 0),
    PLR_TEXT_KEY("SoundDistance", Distance),
    PLR_NUMBER_KEY("activate", Direction, Kind::Flag, 0, 0),
    PLR_TEXT_KEY("dcenter", DirectionAngle),
    PLR_NUMBER_KEY("Save", SaveFlag, Kind::Flag, 0, 1),
    PLR_TEXT_KEY("Area", Area),
    PLR_TEXT_KEY("Prefecture", Prefecture),
    PLR_TEXT_KEY("Address", Address),
    PLR_TEXT_KEY("Zip", Zip),
    PLR_TEXT_KEY("ImageFile", ImageFile),
    PLR_TEXT_KEY("Root", RouteName),
    PLR_TEXT_KEY("Orbis", SpeedCamera),
    {"CreateDate", Kind::Date, nullptr, nullptr, nullptr, nullptr, 0, 0},
    {"CreateTime", Kind::Time, nullptr, nullptr, nullptr, nullptr, 0, 0},
    PLR_TEXT_KEY("Hp", HomePage),
    PLR_TEXT_KEY("BusinessTime", BusinessHours),
    PLR_TEXT_KEY("Access", Access),
    PLR_TEXT_KEY("Comment", Comment),
};

#undef PLR_TEXT_KEY
#undef PLR_NUMBER_KEY

// The section name is shared by the reader and the writer.
const char kInformation[] = "INFORMATION";

// This is a linear, case-insensitive search over the table's 32 rows. A key the table lacks gives
// nullptr, and the reader then skips it.
const PointKey* FindPointKey(const CString& key) {
    for (const PointKey& k : kPointKeys)
        if (key.CompareNoCase(k.key) == 0) return &k;
    return nullptr;
}

// One integer as scanf's "%d" reads it: white space, a sign, digits (clamped to 32 bits).
bool ScanInt(const char*& p, int& value) {
    char* end = nullptr;
    // When no digits follow the white space and sign, end equals p, as for "" or "/". The call
    // then fails and p stays put.
    long v = crt32::strtol(p, &end, 10);
    if (end == p) return false;
    // strtol takes a "0x" prefix only with base 16 or 0, so base 10 reads exactly what "%d" reads.
    value = static_cast<int>(v);
    // p is advanced only on success, so ScanTriple can check the separator right after the number.
    // For "2024/3/7", p stops at the first '/'.
    p = end;
    return true;
}

// Three integers separated by chSeparator, as "%d/%d/%d" or "%d:%d:%d" read them.
// out is left as it was unless all three are read.
bool ScanTriple(const char* psz, char chSeparator, int out[3]) {
    const char* p = psz;
    int read[3];
    // "12:05" fails, because p sits on the NUL where the second ':' is wanted. Any text after the
    // third number is ignored.
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (*p != chSeparator) return false;
            ++p;
        }
        if (!ScanInt(p, read[i])) return false;
    }
    // out is written only here, so a failed parse leaves the caller's earlier values as they were.
    std::copy(read, read + 3, out);
    return true;
}

// A REG_SZ value up to its first NUL; text stays as it was when the value is missing or of another type.
void ReadRegistryText(HKEY hKey, const char* pszName, CString& strText) {
    // This first query passes no buffer and asks only for the value's type and byte size.
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(hKey, pszName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
        return;
    // The buffer is one byte larger and zero-filled, so it stays terminated even when the stored
    // value has no NUL. The assignment then stops at the first NUL.
    std::vector<char> buffer(size + 1, '\0');
    if (RegQueryValueExA(hKey, pszName, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ)
        strText = buffer.data();
}

// The encrypted form's marker text and content pass phrase are settings beside the point limit, read
// anew at each import; without them the built-in defaults hold.
void LoadCryptSettings(CPlugin& plugin, CIniDocument& doc) {
    // Each setting starts at its default and is replaced only when its own value exists as REG_SZ.
    // The two are independent.
    CString marker = kDefaultCryptMarker, passphrase = kDefaultContentPassphrase;
    CString key = CString(plugin.GetRegistryRoot()) + data_plugin::MakeDataPluginKey() + "\\Save";
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &hKey) == ERROR_SUCCESS) {
        ReadRegistryText(hKey, kCryptMarkerValue, marker);
        ReadRegistryText(hKey, kCryptPassphraseValue, passphrase);
        RegCloseKey(hKey);
    }
    // This runs even when the key cannot be opened, so the defaults always reach the document.
    doc.SetCryptSettings(marker, passphrase);
}

}  // namespace

BOOL CMyPlugin::ReadPlrTextFile(const char* pszPath) {
    // The host hears of the file's time, zero when it cannot be opened, before the document is read.
    SYSTEMTIME fileTime = {};
    // The file is opened only for its times. If the open fails, fileTime stays zeroed and is still
    // passed on.
    CFile file;
    if (file.Open(pszPath, CFile::modeRead | CFile::shareDenyNone)) device_codecs::OpenFileTimes(file, fileTime);
    file.Close();
    SetSourceFileTime(&fileTime);

    CIniDocument doc;
    // The settings are set before LoadFile, so the load can use them.
    LoadCryptSettings(*this, doc);
    if (!doc.LoadFile(pszPath)) return FALSE;

    CStringArray keys, values;
    bool legacyS0 = false;
    doc.GetSectionKeys(kInformation, keys, values);
    for (INT_PTR i = 0; i < keys.GetSize(); ++i) {
        // legacyS0 is taken from the raw value before MapLegacyNaviCode rewrites mode. When both
        // keys appear, the later one's SetNaviGuid wins, but legacyS0 still comes from NaviMode.
        if (keys[i].CompareNoCase("NaviMode") == 0) {
            CString mode = values[i];
            legacyS0 = mode == "S0";
            MapLegacyNaviCode(mode);
            SetNaviGuid(mode);
        } else if (keys[i].CompareNoCase("Guid") == 0) {
            SetNaviGuid(values[i]);
        }
    }

    // This direction argument of ConvertMarkNumber is 1 here; the writer passes 0.
    const int toHost = 1;
    for (int n = 1;; ++n) {
        CString section;
        section.Format("POINT%d", n);
        // Sections must run POINT1, POINT2 and so on. The first missing number ends the import, so
        // with POINT1, POINT2 and POINT4, POINT4 is never read.
        if (doc.GetSectionKeys(section, keys, values) < 0) break;
        int date[3] = {}, time[3] = {};
        bool dateSeen = false, timeSeen = false;
        for (INT_PTR i = 0; i < keys.GetSize(); ++i) {
            const PointKey* key = FindPointKey(keys[i]);
            if (!key) continue;
            const CString& value = values[i];
            // The number is parsed for every key but used only by the numeric kinds; "abc" gives
            // 0.
            int number = crt32::atoi(value);
            switch (key->kind) {
            case Kind::Text:
                key->setText(*this, value);
                break;
            case Kind::Id:
            case Kind::Number:
                // A negative ID becomes 1 and a negative Number takes its row's value: "-5" under
                // nbAppearance becomes 3, and under group becomes 0.
                if (number < 0) number = key->negative;
                key->setNumber(*this, &number);
                break;
            case Kind::Flag:
                // "2" becomes 1, while "0" and "-1" become 0.
                number = number < 1 ? 0 : 1;
                key->setNumber(*this, &number);
                break;
            case Kind::Mark:
                // The conversion runs before the clamp, so a result below 0 still ends as 0.
                if (legacyS0) ConvertMarkNumber(&number, &toHost);
                if (number < 0) number = 0;
                key->setNumber(*this, &number);
                break;
            case Kind::Date:
                if (ScanTriple(value, '/', date)) dateSeen = true;
                break;
            case Kind::Time:
                if (ScanTriple(value, ':', time)) timeSeen = true;
                break;
            }
        }
        // The date and time are set only when both parsed. A section with only CreateDate leaves
        // the point's date to the host.
        if (dateSeen && timeSeen) SetPointDateTime(&date[0], &date[1], &date[2], &time[0], &time[1], &time[2]);
        // Every section is committed, even one with no known keys. The stop check comes after the
        // commit, so the point in progress is kept.
        CommitPoint();
        if (IsStopRequested()) break;
    }
    // The result is TRUE even when no POINT1 section exists.
    return TRUE;
}

BOOL CMyPlugin::WritePlrTextFile(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount) {
    CIniDocument doc;
    CString guid;
    GetNaviGuid(guid);
    doc.AddSection(kInformation);
    // Only Guid is written. The reader also accepts it in place of NaviMode, so an S0 mark
    // conversion on reading depends on a NaviMode key this writer never writes.
    doc.SetKey(kInformation, "Guid", guid);

    const int toFile = 0;
    int written = 0;
    const data_plugin::ExportSelection selection{nFirst, nEnd, pnIndex, nIndexCount};
    data_plugin::ForEachExportPoint(*this, selection, data_plugin::SaveFlagRule::Include, -1, [&](const int* pnPoint) {
        ++written;
        CString section, value;
        // Sections are numbered by written, so they stay consecutive from 1. That keeps the
        // reader's stop-at-first-gap loop from losing points.
        section.Format("POINT%d", written);
        doc.AddSection(section);
        // One array serves both rows. The Time row prints date[3..5], filled when the Date row
        // ran, so Date must stay before Time in kPointKeys.
        int date[6] = {};
        for (const PointKey& key : kPointKeys) {
            int number = key.preset;
            switch (key.kind) {
            case Kind::Id:
                // With an index list, IDs are renumbered 1, 2, 3 and so on in section order;
                // otherwise the host's own ID text is written.
                if (pnIndex) {
                    value.Format("%d", written);
                } else {
                    GetPointId(pnPoint, value);
                    value.Trim();
                }
                break;
            case Kind::Text:
                key.getText(*this, pnPoint, value);
                value.Trim();
                break;
            case Kind::Number:
                key.getNumber(*this, pnPoint, &number);
                value.Format("%d", number);
                break;
            case Kind::Flag:
                key.getNumber(*this, pnPoint, &number);
                // Any nonzero value is written as "1".
                value = number ? "1" : "0";
                break;
            case Kind::Mark:
                key.getNumber(*this, pnPoint, &number);
                GetNaviGuid(guid);
                // The comparison is exact and case-sensitive, and the guid is fetched again for
                // each Mark row.
                if (guid == "S0") ConvertMarkNumber(&number, &toFile);
                value.Format("%d", number);
                break;
            case Kind::Date:
                GetPointDateTime(pnPoint, &date[0], &date[1], &date[2], &date[3], &date[4], &date[5]);
                // A date of 2024, 3, 7 becomes "2024/03/07", which ScanTriple reads back as 2024,
                // 3 and 7.
                value.Format("%d/%02d/%02d", date[0], date[1], date[2]);
                break;
            case Kind::Time:
                value.Format("%02d:%02d:%02d", date[3], date[4], date[5]);
                break;
            }
            // Every row writes its key, even when the text is empty.
            doc.SetKey(section, key.key, value);
        }
        return true;
    });
    return doc.SaveFile(pszPath);
}

}  // namespace PinloreMapmaker
