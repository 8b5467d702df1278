/*
 * The import and export entry points pass every argument straight to the DAT reader and writer.
 */
#include "MyPlugin.h"

namespace Hazel {

BOOL CMyPlugin::ImportFile(LPCSTR pszPath, UINT nOpenFlags) { return ReadDatFile(pszPath, nOpenFlags); }

BOOL CMyPlugin::ExportFile(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount) {
    return WriteDatFile(pszPath, nFirst, nEnd, pnIndex, nIndexCount);
}

}  // namespace Hazel
