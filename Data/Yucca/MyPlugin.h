#pragma once

#include <platform/platform.h>

#include <data_plugin/plugin.h>

namespace Yucca {

// The 8 telephone bytes: two digits a byte, 0xFF bytes left out.
CString DecodeBcdPhone(const BYTE phone[8]);

// The direction text of a direction code: 0x40 is 0 degrees, each step of -8 one class on; "" for a code that is
// not a multiple of 8.
const char* DirectionFromCode(BYTE code);

// Kenwood MEM files; import only.
class CMyPlugin : public data_plugin::CPlugin {
public:
    CMyPlugin();
    ~CMyPlugin() override;

    BOOL ImportFile(LPCSTR pszPath, UINT nOpenFlags) override;
    BOOL ExportFile(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount) override;

    BOOL ReadMemFile(LPCSTR pszPath, UINT nOpenFlags);

private:
    // FALSE when the record ends the file.
    bool ReadRecord(const BYTE* pRecord, size_t nSize, int nId, const device_codecs::PointDateTime& fileDate);
};

}  // namespace Yucca
