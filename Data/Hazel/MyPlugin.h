#pragma once

#include <data_plugin/plugin.h>

namespace Hazel {

// Pioneer DAT files: 1000 records of 356 bytes and a partial copy; memos in DETAIL in a folder named after the file.
class CMyPlugin : public data_plugin::CPlugin {
public:
    BOOL ImportFile(LPCSTR pszPath, UINT nOpenFlags) override;
    BOOL ExportFile(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount) override;

    BOOL ReadDatFile(LPCSTR pszPath, UINT nOpenFlags);
    BOOL WriteDatFile(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount);
};

}  // namespace Hazel
