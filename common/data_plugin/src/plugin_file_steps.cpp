#include <algorithm>
#include <cstring>

#include <device_codecs/codecs.h>

#include "data_plugin/main_app.h"
#include "data_plugin/plugin.h"

namespace data_plugin {

BOOL CPlugin::OpenImportFile(CFile& file, LPCSTR pszPath, UINT nOpenFlags, device_codecs::PointDateTime& fileDate) {
    if (!CMainApp::m_bCanImport || !file.Open(pszPath, nOpenFlags)) return FALSE;
    SYSTEMTIME fileTime;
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
    SetPointDate(device_codecs::IsValidPointDate(date) ? date : fileDate);
}

void CPlugin::SetPointAddressAndArea(const CString& address) { SetPointAddressAndArea(address.GetString()); }

void CPlugin::SetPointAddressAndArea(LPCSTR pszAddress) {
    if (pszAddress == nullptr) pszAddress = "";
    SetPointAddress(pszAddress);
    // An import asks this of every point: a usual address is answered on the stack, each in-place call given
    // a copy of its input in room of its length + 1 and a NUL, as the CString wrappers give it.
    const auto pfnPrefecture = CMainApp::m_HostFunction.GetPrefectureFromAddress;
    const auto pfnArea = CMainApp::m_HostFunction.GetAreaFromPrefecture;
    const size_t nAddress = std::strlen(pszAddress);
    char szPrefecture[256], szArea[sizeof szPrefecture + 2];
    if (pfnPrefecture == nullptr || pfnArea == nullptr || nAddress + 2 > sizeof szPrefecture) {
        const CString prefecture = GetPrefectureFromAddress(pszAddress);
        if (prefecture.IsEmpty()) return;
        const CString area = GetAreaFromPrefecture(prefecture);
        if (area.IsEmpty()) return;
        SetPointArea(area);
        SetPointPrefecture(prefecture);
        return;
    }
    std::memcpy(szPrefecture, pszAddress, nAddress + 1);
    szPrefecture[nAddress + 1] = '\0';
    pfnPrefecture(szPrefecture, pszAddress);
    // A host that wrote no NUL in its room is cut at the room's end.
    const size_t nPrefecture = strnlen(szPrefecture, std::min(nAddress + 2, sizeof szPrefecture - 1));
    if (nPrefecture == 0) return;
    szPrefecture[nPrefecture] = '\0';
    std::memcpy(szArea, szPrefecture, nPrefecture + 1);
    szArea[nPrefecture + 1] = '\0';
    pfnArea(szArea, szPrefecture);
    if (szArea[0] == '\0') return;
    szArea[sizeof szArea - 1] = '\0';
    SetPointArea(szArea);
    SetPointPrefecture(szPrefecture);
}

}  // namespace data_plugin
