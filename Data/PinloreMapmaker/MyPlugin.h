// The host document plug-in: its own document in the binary form, and the text form read as well.
#pragma once

#include <data_plugin/plugin.h>

namespace PinloreMapmaker {

class CMyPlugin : public data_plugin::CPlugin {
public:
    CMyPlugin();
    ~CMyPlugin() override;

    BOOL ImportFile(LPCSTR pszPath, UINT nOpenFlags) override { return ReadPlrFile(pszPath, nOpenFlags); }
    BOOL ExportFile(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount) override {
        return WritePlrFile(pszPath, nFirst, nEnd, pnIndex, nIndexCount);
    }

    virtual BOOL ReadPlrTextFile(const char* pszPath);
    virtual BOOL WritePlrTextFile(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount);
    // Replaces a legacy device code ("S0" …) by the GUID text of the plug-in that reads such files now.
    virtual void MapLegacyNaviCode(CString& strCode);

    BOOL ReadPlrFile(LPCSTR pszPath, UINT nOpenFlags);
    BOOL WritePlrFile(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount);
};

}  // namespace PinloreMapmaker
