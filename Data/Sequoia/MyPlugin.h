#pragma once

#include <data_plugin/plugin.h>

namespace Sequoia {

// The MioMap CSV point file: one line of eight columns per point.
class CMyPlugin : public data_plugin::CPlugin {
public:
    CMyPlugin();
    ~CMyPlugin() override;

    BOOL ImportFile(LPCSTR pszPath, UINT nOpenFlags) override;
    BOOL ExportFile(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount) override;

    BOOL ReadCsvFile(LPCSTR pszPath, UINT nOpenFlags);
    BOOL WriteCsvFile(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount);

private:
    CString MakeCsvLine(int nIndex);
};

// A column of thousandths of an arc-second as the host's degree text.
CString ArcMillisecondsToDegrees(const char* pszField);
// The host's degree text as thousandths of an arc-second, rounded half up (negatives cut toward zero).
int DegreesToArcMilliseconds(const char* pszDegrees);
// The host's distance text as the file's radius: cut down to a multiple of 10, a negative one 100.
int DistanceToRadius(const char* pszDistance);

}  // namespace Sequoia
