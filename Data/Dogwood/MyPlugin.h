/*
 * Declares the PMF plug-in and the options its writer uses. CMyPlugin keeps one PmfSettings copy,
 * which the Save page reads and replaces through the virtual get and set methods and which
 * FormatRecord applies on every export.
 */
#pragma once

#include <data_plugin/plugin.h>

namespace Dogwood {

// The writer's options, in registry order; units are 0 = characters, 1 = bytes.
struct PmfSettings {
    // Each Fixed value is written as hex into fields 6 to 9, 26 and 27.
    int Fixed6Value;
    int Fixed7Value;
    int Fixed8Value;
    int Fixed9Value;
    int Fixed26Value;
    int Fixed27Value;
    // In each Unit and Value pair, Value is the limit and Unit picks characters or bytes; a zero
    // Value for the address, memo or reading leaves that field empty.
    int CharPointNameUnit;
    int CharPointNameValue;
    int CharAddressUnit;
    int CharAddressValue;
    int CharComment1Unit;
    int CharComment1Value;
    int CharComment2Unit;
    int CharComment2Value;
    // The reading and tel limits are always counted in bytes.
    int CharVoiceWordValue;
    int CharTelValue;
    // A non-zero CheckSumAuto computes field 25; otherwise CheckSumValue is written.
    int CheckSumAuto;
    int CheckSumValue;
    // Non-zero forces fields 26 and 27 out even without an extended mark.
    int Enable26After;
};

// PMF files: one TAB-separated text line per point.
class CMyPlugin : public data_plugin::CPlugin {
public:
    CMyPlugin();
    ~CMyPlugin() override;

    BOOL ImportFile(LPCSTR pszPath, UINT nOpenFlags) override;
    BOOL ExportFile(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount) override;
    void LoadSettings() override;
    void SaveSettings() override;

    virtual void SetPmfSettings(int nFixed6, int nFixed7, int nFixed8, int nFixed9, int nFixed26, int nFixed27,
                                int nNameUnit, int nNameValue, int nAddressUnit, int nAddressValue,
                                int nComment1Unit, int nComment1Value, int nComment2Unit, int nComment2Value,
                                int nVoiceWordValue, int nTelValue, int nCheckSumAuto, int nCheckSumValue,
                                int nEnable26After);
    virtual PmfSettings* GetPmfSettings(PmfSettings* pSettings);
    virtual PmfSettings* GetDefaultPmfSettings(PmfSettings* pSettings);

    BOOL ReadPmfFile(LPCSTR pszPath, UINT nOpenFlags);
    BOOL WritePmfFile(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount);

private:
    // One record line without its CR LF.
    void FormatRecord(int i, CString& line);
    void ReadRecord(const char* pLine, size_t nLength, int nId, const device_codecs::PointDateTime& fileDate);
    void LimitText(CString& strText, int nCount, int nUnit);
    void SplitMemo(CString strComment, CString& memo1, CString& memo2);

    // Read by every export and replaced as a whole by SetPmfSettings and LoadSettings.
    PmfSettings m_settings;
};

}  // namespace Dogwood
