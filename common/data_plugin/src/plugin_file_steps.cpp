/*
 * Provides the import and export steps shared by the file readers and writers. OpenImportFile and
 * OpenExportFile are gated by the application's capability flags. Opening an import file also
 * hands the file's time to the host and returns it as a date, which SetPointDate uses when a
 * point's own date is invalid. SetPointAddressAndArea always sets the address, and sets the
 * prefecture and area only when both can be derived.
 */
#include <device_codecs/codecs.h>

#include "data_plugin/main_app.h"
#include "data_plugin/plugin.h"

namespace data_plugin {

BOOL CPlugin::OpenImportFile(CFile& file, LPCSTR pszPath, UINT nOpenFlags, device_codecs::PointDateTime& fileDate) {
    // When import is disabled the file is not opened at all.
    if (!CMainApp::m_bCanImport || !file.Open(pszPath, nOpenFlags)) return FALSE;
    SYSTEMTIME fileTime;
    // fileDate is the fallback date for points, and fileTime is passed on as the source file time.
    fileDate = device_codecs::OpenFileTimes(file, fileTime);
    SetSourceFileTime(&fileTime);
    return TRUE;
}

BOOL CPlugin::OpenExportFile(CFile& file, LPCSTR pszPath) {
    return CMainApp::m_bCanExport && file.Open(pszPath, CFile::modeCreate | CFile::modeWrite);
}

void CPlugin::SetPointDate(const device_codecs::PointDateTime& date) {
    SetPointDateTime(&date.year, &date.month, &date.day, &date.hour, &date.minute, &date.second);
}

void CPlugin::SetPointDate(const device_codecs::PointDateTime& date, const device_codecs::PointDateTime& fileDate) {
    // An invalid point date is replaced by the file's date from OpenImportFile.
    SetPointDate(device_codecs::IsValidPointDate(date) ? date : fileDate);
}

void CPlugin::SetPointAddressAndArea(const CString& address) { SetPointAddressAndArea(address.GetString()); }

void CPlugin::SetPointAddressAndArea(LPCSTR pszAddress) {
    // A null address is set as an empty one.
    if (pszAddress == nullptr) pszAddress = "";
    SetPointAddress(pszAddress);
    const CString prefecture = GetPrefectureFromAddress(pszAddress);
    // If either lookup finds nothing, only the address is set and the point keeps its earlier area
    // and prefecture.
    if (prefecture.IsEmpty()) return;
    const CString area = GetAreaFromPrefecture(prefecture);
    if (area.IsEmpty()) return;
    SetPointArea(area);
    SetPointPrefecture(prefecture);
}

}  // namespace data_plugin
