#pragma once

#include <data_plugin/plugin.h>

namespace Willow {

// Pioneer V01 files, read only.
class CMyPlugin : public data_plugin::CPlugin {
public:
    CMyPlugin();
    ~CMyPlugin() override;

    BOOL ImportFile(LPCSTR pszPath, UINT nOpenFlags) override { return ReadV01File(pszPath, nOpenFlags); }

    BOOL ReadV01File(LPCSTR pszPath, UINT nOpenFlags);
};

}  // namespace Willow
