#include "MyPlugin.h"

#include <string>

#include <platform/numbers.h>
#include <platform/paths.h>
#include <xml/xml_document.h>

#include <data_plugin/main_app.h>
#include <device_codecs/codecs.h>

namespace Olive {

using data_plugin::CMainApp;

namespace {

// Line breaks and tabs inside an element's text go without a trace.
CString ElementText(const CXmlDocument& doc) {
    CString text = doc.ReadChildText();
    text.Remove('\t');
    text.Replace("\r\n", "");
    text.Remove('\n');
    return text;
}

// The file name without folder and extension; the path is split by CP932 characters.
CString BaseName(LPCSTR pszPath) {
    std::string name = PathFindFileNameA(pszPath);
    PathRemoveExtensionA(name.data());
    return CString(name.c_str());
}

}  // namespace

CString BookmarkDegrees(const char* pszAngle, double dUnitsPerDegree) {
    CString text;
    text.Format("%.6f", crt32::atof(pszAngle) / dUnitsPerDegree);
    return text;
}

CMyPlugin::CMyPlugin() = default;

CMyPlugin::~CMyPlugin() = default;

BOOL CMyPlugin::ImportFile(LPCSTR pszPath, UINT nOpenFlags) { return ReadBookmarkFile(pszPath, nOpenFlags); }

BOOL CMyPlugin::ReadBookmarkFile(LPCSTR pszPath, UINT nOpenFlags) {
    CFile file;
    // The file holds no dates: every point takes the file's.
    device_codecs::PointDateTime date;
    if (!OpenImportFile(file, pszPath, nOpenFlags, date)) return FALSE;

    const UINT nLength = static_cast<UINT>(file.GetLength());
    std::string bytes(nLength, '\0');
    bytes.resize(file.Read(bytes.data(), nLength));
    file.Close();

    CXmlDocument doc;
    // The text ends at its first NUL.
    if (!doc.SetText(bytes.c_str()) || !doc.NextElement("MapShortcut")) return FALSE;

    const int nOne = 1;
    SetPointId(&nOne);
    SetPointSaveFlag(&nOne);
    // Each child is looked for after the one found before it.
    if (doc.NextChild("Name")) {
        CString name = ElementText(doc);
        SetPointName(name.IsEmpty() ? BaseName(pszPath) : name);
    }
    if (doc.NextChild("Longitude")) SetPointLongitude(BookmarkDegrees(ElementText(doc), kLongitudeUnitsPerDegree));
    if (doc.NextChild("Latitude")) SetPointLatitude(BookmarkDegrees(ElementText(doc), kLatitudeUnitsPerDegree));
    if (doc.NextChild("Comment")) SetPointComment(ElementText(doc));
    if (doc.NextChild("Yomi")) SetPointReading(ElementText(doc));
    if (doc.NextChild("Address")) SetPointAddressAndArea(ElementText(doc));
    if (doc.NextChild("PhoneNo")) SetPointTel(ElementText(doc));

    SetPointDate(date);
    CommitPoint();
    SetNaviGuid(CMainApp::m_strGuid);
    return TRUE;
}

}  // namespace Olive
