// The PMF line's codes: coordinates as DDDMMSSs, the sound table, directions and distance steps, and the number
// reading of the option page. Plain functions; texts are CP932.
#pragma once

#include <platform/platform.h>

namespace Dogwood {

constexpr int kPmfSoundCount = 65;

struct PmfSound {
    const char* pszCode;
    const char* pszName;
};
extern const PmfSound PmfSoundCodeTable[kPmfSoundCount];

// The sound number of a code as the device wrote it (upper-cased here): "FFFF" 0, an unknown code 1.
int SoundFromCode(const CString& strCode);
// Numbers outside the table are written as sound 1.
const PmfSound& SoundEntry(int nSound);

// The angle text the reader sets for direction code 0..7; NULL for any other code.
LPCSTR DirectionAngleText(int nCode);
// The code of a whole-degree angle: 0..7.
int DirectionCode(int nAngle);

// 0, 50, 100, 200, 300, 400 or 500 metres.
int QuantiseDistance(int nDistance);

// Degrees as the integer DDDMMSSs; the tenths are rounded without carrying into the seconds. Beyond an int the
// code saturates.
int EncodeDddmmss(double dDegrees);
double DecodeDddmmss(int nCode);
// The checksum share of one written code: degrees + minutes + seconds + tenths as its text's digit groups.
int CodeChecksum(LPCSTR pszCode);

// The host's number texts (coordinates, angle, distance) lose LF, TAB, spaces and the two characters "\n".
CString CleanNumberText(CString strText);

// The option page's number texts: leading white space, then leading '0's, then trailing white space trimmed;
// then decimal read as its absolute value, or hexadecimal read as an unsigned 32-bit number. Texts beyond the
// range saturate.
CString TrimOptionText(CString strText);
int AbsDecimal(LPCSTR pszText);
int UnsignedHex(LPCSTR pszText);

}  // namespace Dogwood
