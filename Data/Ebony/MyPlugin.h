#pragma once

#include <platform/platform.h>

#include <data_plugin/plugin.h>

namespace Ebony {

// Offsets in degrees added to a file's direction angle for the car model it was made for.
inline constexpr char kModeOdyssey[] = "EBONY_MODE_ODYSSEY";
inline constexpr char kModeStep[] = "EBONY_MODE_STEP";
inline constexpr char kModeAccord[] = "EBONY_MODE_ACCORD";
double CarModeOffset(const CString& strMode);

// The POIX reader (one point per file) and the car-mode settings that decide how its direction angle is read.
class CMyPlugin : public data_plugin::CPlugin {
public:
    CMyPlugin();
    ~CMyPlugin() override;

    void Init() override;
    BOOL ImportFile(LPCSTR pszPath, UINT nOpenFlags) override;
    BOOL ExportFile(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount) override;
    void LoadSettings() override;
    void SaveSettings() override;

    virtual void SetNaviSubModeValue(UINT nValue);
    virtual int GetNaviSubModeValue();
    virtual int GetDefaultNaviSubModeValue();
    virtual void SetNaviSubMode(LPCSTR pszMode);
    virtual LPCSTR GetNaviSubMode();
    virtual LPCSTR GetDefaultNaviSubMode();
    virtual double ParseCoordinate(CString strText);
    virtual CString DirectionFromAngle(CString strAngle, double dOffset);
    virtual void AskNaviSubMode();

    BOOL ReadPoixFile(LPCSTR pszPath, UINT nOpenFlags);

    // The mode chosen for the current import session ("" after the host's reset).
    const CString& SessionMode() const { return m_strSession; }

protected:
    int m_nNaviSubModeValue = 0;  // 0 ask, 1 fixed
    CString m_strNaviSubMode;
    CString m_strDefaultNaviSubMode;

private:
    void ReadDirection(const CString& strAngle);
};

}  // namespace Ebony
