/*
 * Imports one POIX XML file as a single point and keeps the car-mode settings that decide how its
 * direction angle is read. ImportFile leads to ReadPoixFile, which reads the bytes, mends a start
 * tag, walks the elements with the document's child cursor and passes each value to the host's
 * point setters before CommitPoint. The sub-mode and its policy (0 ask, 1 fixed) are loaded from
 * and saved to the registry. ReadDirection uses them to fix the session's mode, and that mode's
 * offset shifts the angle before it becomes a direction text.
 */
#include "MyPlugin.h"

#include <cmath>
#include <string>

#include <platform/numbers.h>
#include <platform/registry_key.h>
#include <xml/xml_document.h>

#include <data_plugin/main_app.h>
#include <device_codecs/codecs.h>
#include <device_codecs/direction_texts.h>
#include <glorie/glorie_text.h>

#include "poix_dialogs.h"

namespace Ebony {

using data_plugin::CMainApp;
using glorie::CleanText;

namespace {

// The start tag some devices write with a full-width space before the attribute.
constexpr char kBrokenMediaTag[] = "optional-media　format";
// This text is substituted before parsing, so the tag reads as the element optional-media with a
// format attribute.
constexpr char kMediaTag[] = "optional-media format";

// LoadSettings and SaveSettings both use this path: the host's root plus the data-plugin key.
CString OwnKeyPath(data_plugin::CPlugin& plugin) {
    return CString(plugin.GetRegistryRoot()) + data_plugin::MakeDataPluginKey();
}

// Matches the module's mode ids without regard to case; with no ids it is always false, so stored
// settings are ignored.
bool IsModeId(const CString& strMode) {
    for (INT_PTR i = 0; i < CMainApp::m_astrModes.GetSize(); ++i)
        if (strMode.CompareNoCase(CMainApp::m_astrModes[i]) == 0) return true;
    return false;
}

// An "id" attribute as the devices write it: hexadecimal, with or without "0x" and leading zeros.
int HexId(CString strId) {
    strId.Trim();
    strId.TrimLeft("0x");
    strId.TrimLeft('0');
    // " 0x001A " ends up as "1A" and reads as 26; a negative result is clamped to 0.
    const int nValue = crt32::strtol(strId, nullptr, 16);
    return nValue < 0 ? 0 : nValue;
}

bool StartsWith(const CString& text, const char* prefix) {
    const int n = static_cast<int>(std::char_traits<char>::length(prefix));
    // A case-sensitive byte comparison, so callers lower-case first; an empty prefix always
    // matches.
    return text.GetLength() >= n && std::char_traits<char>::compare(text.GetString(), prefix, static_cast<size_t>(n)) == 0;
}

// The first child of the current element named pszName, else the first named pszOther.
bool NextChildEither(CXmlDocument& doc, const char* pszName, const char* pszOther) {
    if (doc.NextChild(pszName)) return true;
    // NextChild searches forward from the child cursor, so the second name is looked for from the
    // first child.
    doc.RewindChildren();
    return doc.NextChild(pszOther);
}

}  // namespace

// Ids written by the plug-in have the exact spelling; one stored in another case names the same mode.
double CarModeOffset(const CString& strMode) {
    // Step subtracts 270 degrees and Accord adds 180; Odyssey, or an empty or unknown mode, leaves
    // the angle unchanged.
    if (strMode.CompareNoCase(kModeStep) == 0) return -270.0;
    if (strMode.CompareNoCase(kModeAccord) == 0) return 180.0;
    return 0.0;
}

CMyPlugin::CMyPlugin() = default;

CMyPlugin::~CMyPlugin() = default;

void CMyPlugin::Init() {
    // Sets the defaults first, the first mode id and policy 0, so LoadSettings can override them
    // with stored values; the base Init runs last.
    m_strDefaultNaviSubMode = CMainApp::m_astrModes.GetSize() > 0 ? CMainApp::m_astrModes[0] : CString();
    m_nNaviSubModeValue = GetDefaultNaviSubModeValue();
    m_strNaviSubMode = m_strDefaultNaviSubMode;
    LoadSettings();
    CPlugin::Init();
}

BOOL CMyPlugin::ImportFile(LPCSTR pszPath, UINT nOpenFlags) { return ReadPoixFile(pszPath, nOpenFlags); }

BOOL CMyPlugin::ExportFile(LPCSTR, int, int, const int*, int) { return FALSE; }

void CMyPlugin::LoadSettings() {
    platform::RegistryKey key;
    if (!key.Open(HKEY_CURRENT_USER, OwnKeyPath(*this))) return;
    CString strMode;
    // The policy counts only beside a mode that names one of ours.
    if (key.ReadString("NaviSubMode", strMode) && IsModeId(strMode)) {
        m_strNaviSubMode = strMode;
        DWORD dwValue = 0;
        // A stored value above 1 is ignored, and the earlier one is kept.
        if (key.ReadDword("NaviSubModeValue", dwValue) && dwValue <= 1) m_nNaviSubModeValue = static_cast<int>(dwValue);
    }
    key.Close();
    CPlugin::LoadSettings();
}

void CMyPlugin::SaveSettings() {
    platform::RegistryKey key;
    // Uses Create rather than Open, so the first save makes the key.
    if (!key.Create(HKEY_CURRENT_USER, OwnKeyPath(*this))) return;
    key.WriteString("NaviSubMode", m_strNaviSubMode);
    key.WriteDword("NaviSubModeValue", static_cast<DWORD>(m_nNaviSubModeValue));
    key.Close();
    CPlugin::SaveSettings();
}

// Any value other than 0 or 1 becomes 0, ask.
void CMyPlugin::SetNaviSubModeValue(UINT nValue) { m_nNaviSubModeValue = nValue <= 1 ? static_cast<int>(nValue) : 0; }

int CMyPlugin::GetNaviSubModeValue() { return m_nNaviSubModeValue; }

int CMyPlugin::GetDefaultNaviSubModeValue() { return 0; }

void CMyPlugin::SetNaviSubMode(LPCSTR pszMode) { m_strNaviSubMode = pszMode; }

LPCSTR CMyPlugin::GetNaviSubMode() { return m_strNaviSubMode; }

LPCSTR CMyPlugin::GetDefaultNaviSubMode() { return m_strDefaultNaviSubMode; }

// "d", "d,m,s" (also negative d) or "d,m" (which keeps only its degrees).
double CMyPlugin::ParseCoordinate(CString strText) {
    const int nComma = strText.Find(',');
    // With no comma, the whole text is decimal degrees, so "35.5" gives 35.5.
    if (nComma < 0) return crt32::atof(strText);
    const double d = crt32::atof(strText.Left(nComma));
    const CString rest = strText.Mid(nComma + 1);
    const int nSecond = rest.Find(',');
    if (nSecond < 0) return d;
    const double m = crt32::atof(rest.Left(nSecond));
    const double s = crt32::atof(rest.Mid(nSecond + 1));
    // "35,30,36" gives 35 + 0.5 + 0.01 = 35.51.
    return d + m / 60 + s / 3600;
}

// Each text stands for the class that ends at its own value and begins after the one before it; 0 and
// everything above the last one are "0".
CString CMyPlugin::DirectionFromAngle(CString strAngle, double dOffset) {
    const double a = crt32::atof(strAngle) + dOffset;
    // An infinite or NaN text or offset gives direction text 0.
    if (!std::isfinite(a)) return device_codecs::DirectionText(0);
    double b = std::fmod(a, 360.0);
    // fmod keeps the sign, so -90 becomes 270, and b lies from 0 up to but not including 360.
    if (b < 0) b += 360.0;
    // An angle of exactly 0 or 360 falls here.
    if (b <= 0) return device_codecs::DirectionText(0);
    // Returns the first text from index 1 whose integer value is at least b; an angle above every
    // value falls through to text 0.
    for (int k = 1; k < device_codecs::kDirectionTextCount; ++k)
        if (b <= crt32::atoi(device_codecs::DirectionText(k))) return device_codecs::DirectionText(k);
    return device_codecs::DirectionText(0);
}

void CMyPlugin::AskNaviSubMode() {
    // The host's two states are saved, set for the modal dialog and restored after it, so the
    // question leaves them unchanged.
    const int a = GetHostStateA();
    const int b = GetHostStateB();
    SetHostStateA(1);
    SetHostStateB(0);
    CString strMode;
    {
        CPoixModeAskDlg dlg;
        // The dialog opens with the first mode preselected.
        dlg.m_strMode = CMainApp::m_astrModes.GetSize() > 0 ? CMainApp::m_astrModes[0] : CString();
        dlg.DoModal();
        strMode = dlg.m_strMode;
    }
    SetHostStateA(a);
    SetHostStateB(b);
    // Whatever the dialog returns becomes the session mode; if it is not a mode id, ReadDirection
    // asks again for the next direction.
    m_strSession = strMode;
}

BOOL CMyPlugin::ReadPoixFile(LPCSTR pszPath, UINT nOpenFlags) {
    CFile file;
    device_codecs::PointDateTime fileDate;
    // fileDate is kept for the point in case the file has no time.
    if (!OpenImportFile(file, pszPath, nOpenFlags, fileDate)) return FALSE;

    // Only the bytes actually read make the text, and it ends at the first NUL.
    const UINT nLength = static_cast<UINT>(file.GetLength());
    std::string bytes(nLength, '\0');
    // Read may return fewer bytes than the length, so the string is cut to what arrived.
    bytes.resize(file.Read(bytes.data(), nLength));
    file.Close();
    CString text(bytes.c_str());
    bytes.clear();
    bytes.shrink_to_fit();
    text.Replace(kBrokenMediaTag, kMediaTag);

    CXmlDocument doc;
    // A parse failure returns FALSE before any point field is set.
    if (!doc.SetText(text)) return FALSE;
    text.Empty();
    if (!doc.NextElement("poix")) return FALSE;

    const int nId = 1;
    // Each file gives one point, always with id 1.
    SetPointId(&nId);

    bool bDateSet = false;
    // bDateSet records whether the file's time element parsed; if not, the file date is used at
    // the end.
    if (doc.NextChild("format")) {
        doc.EnterElement();
        int v[6];
        if (doc.NextChild("time") && glorie::ParseTimeText(CleanText(doc.ReadChildText()), v)) {
            SetPointDateTime(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
            bDateSet = true;
        }
        doc.LeaveElement();
    }

    CString strNote;
    // Each lookup rewinds first, so sibling elements are found in whatever order the file writes
    // them.
    doc.RewindChildren();
    if (doc.NextChild("poi")) {
        doc.EnterElement();
        if (doc.NextChild("point")) {
            doc.EnterElement();
            if (doc.NextChild("pos")) {
                doc.EnterElement();
                CString strValue;
                if (doc.NextChild("lat")) {
                    strValue.Format("%.6f", ParseCoordinate(CleanText(doc.ReadChildText())));
                    SetPointLatitude(strValue);
                }
                doc.RewindChildren();
                if (doc.NextChild("lon")) {
                    strValue.Format("%.6f", ParseCoordinate(CleanText(doc.ReadChildText())));
                    SetPointLongitude(strValue);
                }
                doc.LeaveElement();
            }
            doc.LeaveElement();
        }
        doc.RewindChildren();
        if (doc.NextChild("name")) {
            doc.EnterElement();
            if (doc.NextChild("nb")) {
                const int nSave = 1;
                // An nb child also sets the save flag.
                SetPointSaveFlag(&nSave);
                SetPointName(doc.ReadChildText());
            }
            doc.RewindChildren();
            if (doc.NextChild("rt")) SetPointReading(CleanText(doc.ReadChildText()));
            doc.LeaveElement();
        }
        doc.RewindChildren();
        if (doc.NextChild("note")) {
            // The note is kept so that an icon comment can be appended to it later.
            strNote = CleanText(doc.ReadChildText());
            SetPointComment(strNote);
        }
        doc.RewindChildren();
        if (doc.NextChild("contact")) {
            CString href = doc.ReadChildAttribute("href");
            // The text is lower-cased before the prefix tests, so "TEL:" matches; the stored text
            // stays lower-case.
            href.MakeLower();
            if (StartsWith(href, "tel:")) SetPointTel(href.Mid(4));
            else if (StartsWith(href, "http")) SetPointHomePage(href);
        }
        doc.LeaveElement();
    }

    doc.RewindChildren();
    if (doc.NextChild("address")) {
        doc.EnterElement();
        if (doc.NextChild("address-text")) {
            SetPointAddressAndArea(CleanText(doc.ReadChildText()));
        }
        doc.RewindChildren();
        if (doc.NextChild("zip")) SetPointZip(CleanText(doc.ReadChildText()));
        doc.LeaveElement();
    }

    doc.RewindChildren();
    if (doc.NextChild("linkfile")) {
        doc.EnterElement();
        // optional-media is entered twice: here for its id attribute, which is the sound, and
        // below for the activation conditions.
        if (doc.NextChild("optional-media")) {
            doc.EnterElement();
            const int nSound = HexId(doc.ReadCurrentAttribute("id"));
            SetPointSound(&nSound);
            doc.LeaveElement();
        }
        doc.RewindChildren();
        if (doc.NextChild("icon")) {
            doc.EnterElement();
            const int nMark = HexId(doc.ReadCurrentAttribute("id"));
            SetPointMark(&nMark);
            // Replaces the comment with the note, a literal backslash-n and the icon comment; with
            // no note, the text starts with that backslash-n.
            if (doc.NextChild("comment")) SetPointComment(strNote + "\\n" + CleanText(doc.ReadChildText()));
            doc.LeaveElement();
        }
        doc.RewindChildren();
        if (doc.NextChild("optional-media")) {
            doc.EnterElement();
            // Both spellings of each element are accepted.
            if (NextChildEither(doc, "activate-condition", "active-condition")) {
                doc.EnterElement();
                if (NextChildEither(doc, "activate-radius", "active-radius")) {
                    doc.EnterElement();
                    if (doc.NextChild("outmost")) SetPointDistance(CleanText(doc.ReadChildText()));
                    doc.LeaveElement();
                }
                doc.RewindChildren();
                if (NextChildEither(doc, "activate-direction", "active-direction")) {
                    doc.EnterElement();
                    if (doc.NextChild("dcenter")) ReadDirection(doc.ReadChildText());
                    doc.LeaveElement();
                }
                doc.LeaveElement();
            }
            doc.LeaveElement();
        }
        doc.LeaveElement();
    }

    // Falls back to the date OpenImportFile returned when no time parsed.
    if (!bDateSet) SetPointDate(fileDate);
    CommitPoint();
    SetNaviGuid(CMainApp::m_strGuid);
    return TRUE;
}

// The angle is read for the session's car mode; the question is asked once a session, only when the policy
// asks and no mode was chosen yet.
void CMyPlugin::ReadDirection(const CString& strAngle) {
    // The direction flag is set whatever the angle text holds.
    const int nDirection = 1;
    SetPointDirection(&nDirection);
    const CString strCleaned = CleanText(strAngle);
    if (!IsModeId(m_strSession)) {
        // Policy 1 copies the stored mode, so no dialog appears.
        if (m_nNaviSubModeValue == 1) m_strSession = m_strNaviSubMode;
        else AskNaviSubMode();
    }
    // In Step mode, a file angle of 300 becomes 30 before it is matched to a text.
    SetPointDirectionAngle(DirectionFromAngle(strCleaned, CarModeOffset(m_strSession)));
}

}  // namespace Ebony
