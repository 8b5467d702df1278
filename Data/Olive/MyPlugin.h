#pragma once

#include <data_plugin/plugin.h>

namespace Olive {

// A web map's bookmark file: one place in a small XML file; import only.
class CMyPlugin : public data_plugin::CPlugin {
public:
    CMyPlugin();
    ~CMyPlugin() override;

    BOOL ImportFile(LPCSTR pszPath, UINT nOpenFlags) override;

    BOOL ReadBookmarkFile(LPCSTR pszPath, UINT nOpenFlags);
};

// The file's angles count units just short of 1/256 arc-second, a little different for each axis.
inline constexpr double kLongitudeUnitsPerDegree = 921599.9971381649;
inline constexpr double kLatitudeUnitsPerDegree = 921599.9775770444;

// An angle text of the file as the host's degree text, "%.6f" of the angle over the divisor.
CString BookmarkDegrees(const char* pszAngle, double dUnitsPerDegree);

}  // namespace Olive
