// CPluginPioneerPnt: the plug-in object base of the PNT deliverables, with the reader and writer of the fixed
// PNT image. A deliverable's CMyPlugin only names its version text.
#pragma once

#include <cstddef>
#include <cstdint>

#include <platform/platform.h>

#include <data_plugin/plugin.h>
#include <device_codecs/codecs.h>

namespace pioneer {

// The first 8 bytes of a file, which also tell the two versions apart.
inline constexpr char kPntVersion101[] = "PONT1.01";
inline constexpr char kPntVersion102[] = "PONT1.02";

// A 112-byte header, then 100 records of 92 bytes; numbers big-endian.
inline constexpr size_t kPntHeaderSize = 112;
inline constexpr size_t kPntRecordSize = 92;
inline constexpr int kPntRecordCount = 100;
inline constexpr size_t kPntImageSize = kPntHeaderSize + kPntRecordSize * kPntRecordCount;

// Coordinate code: whole arc-seconds as 24 bits big-endian, then the remaining sixtieths of a second.
double DecodePntCoordinate(const BYTE code[4]);
// The host's degree text (LF, TAB, spaces and "\n" removed); the fraction byte may round up to 60.
void EncodePntCoordinate(const char* text, BYTE code[4]);

class CPluginPioneerPnt : public data_plugin::CPlugin {
public:
    explicit CPluginPioneerPnt(const char* pszVersion);
    ~CPluginPioneerPnt() override;

    BOOL ImportFile(LPCSTR pszPath, UINT nOpenFlags) override;
    BOOL ExportFile(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount) override;

    BOOL ReadPntFile(LPCSTR pszPath, UINT nOpenFlags);
    BOOL WritePntFile(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount);

    const char* Version() const { return m_pszVersion; }

private:
    void ReadRecord(const BYTE* record, int nId, const device_codecs::PointDateTime& fileDate);
    void WriteRecord(int nIndex, int nRecord, BYTE* record);

    const char* m_pszVersion;
};

}  // namespace pioneer
