/*
 * Sends the base import and export calls straight on to the V04 reader and writer, passing every
 * argument through unchanged.
 */
#include "MyPlugin.h"

namespace Aspen {

BOOL CMyPlugin::ImportFile(LPCSTR pszPath, UINT nOpenFlags) { return ReadV04File(pszPath, nOpenFlags); }

BOOL CMyPlugin::ExportFile(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount) {
    return WriteV04File(pszPath, nFirst, nEnd, pnIndex, nIndexCount);
}

}  // namespace Aspen
