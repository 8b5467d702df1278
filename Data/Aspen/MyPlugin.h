#pragma once

#include <data_plugin/plugin.h>

namespace Aspen {

// Pioneer V04 files: a fixed image of 200 points as one array per field; memos in DETAIL beside the file.
class CMyPlugin : public data_plugin::CPlugin {
public:
    BOOL ImportFile(LPCSTR pszPath, UINT nOpenFlags) override;
    BOOL ExportFile(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount) override;

    BOOL ReadV04File(LPCSTR pszPath, UINT nOpenFlags);
    BOOL WriteV04File(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount);
};

}  // namespace Aspen
