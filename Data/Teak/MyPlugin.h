#pragma once

#include <data_plugin/plugin.h>

namespace Teak {

// Pioneer V03 files, read only.
class CMyPlugin : public data_plugin::CPlugin {
public:
    CMyPlugin();
    ~CMyPlugin() override;

    BOOL ImportFile(LPCSTR pszPath, UINT nOpenFlags) override;

    BOOL ReadV03File(LPCSTR pszPath, UINT nOpenFlags);
};

}  // namespace Teak
