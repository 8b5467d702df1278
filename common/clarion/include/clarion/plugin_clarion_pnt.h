// CPluginClarionPnt: the plug-in object base of the Clarion PNT deliverables, with the one reader and writer
// that Larch (550 points) and Rowan (250 points) compile with their own layout values.
#pragma once

#include <cstddef>
#include <cstdint>

#include <platform/platform.h>

#include <data_plugin/plugin.h>

namespace clarion {

// What tells the two variants apart; the rest of the record is the same.
struct ClarionVariant {
    uint8_t status;          // status byte of a point record this variant writes
    bool bReadsHigherStatus;  // the 550 reads every status from 2 on as a point, the 250 only its own
    size_t dateOffset;       // hour, minute, second, year - 2000, month, day
    size_t checksumOffset;   // sum of the big-endian words from offset 4 up to here
    bool bHasGroup;          // group in the high nibble of bytes 152 and 154
    int nCapacity;           // records the device holds; the file is padded to them
};

extern const ClarionVariant kPnt550;
extern const ClarionVariant kPnt250;

inline constexpr char kClarionSignature[] = "Clarion Point Data Format";
inline constexpr size_t kClarionHeaderSize = 48;
inline constexpr size_t kClarionRecordSize = 256;

class CPluginClarionPnt : public data_plugin::CPlugin {
public:
    explicit CPluginClarionPnt(const ClarionVariant& variant);
    ~CPluginClarionPnt() override;

    BOOL ImportFile(LPCSTR pszPath, UINT nOpenFlags) override;
    BOOL ExportFile(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount) override;

    BOOL ReadClarionFile(LPCSTR pszPath, UINT nOpenFlags);
    BOOL WriteClarionFile(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount);

    // The bytes up to the first NUL or nLength.
    virtual CString TextFromBytes(const BYTE* pSource, int nLength);
    // Two bytes a character: FF and the byte of a one-byte character, else its JIS X 0208 code.
    virtual CString TextFromJis(const BYTE* pSource, int nLength);
    // Whole characters of the text that fit in nWidth bytes of the zeroed field; no terminator of its own.
    virtual void TextToBytes(BYTE* pField, int nWidth, const CString& strText);
    // The text as JIS text, as many whole characters as fit in nWidth bytes.
    virtual void TextToJis(BYTE* pField, int nWidth, const CString& strText);

    const ClarionVariant& Variant() const { return m_variant; }

private:
    bool IsOtherVariant(uint8_t status) const;
    void ReadRecord(const BYTE* pRecord, int nId, const device_codecs::PointDateTime& fileDate);
    void BuildRecord(int i, BYTE* pRecord);

    const ClarionVariant& m_variant;
};

}  // namespace clarion
