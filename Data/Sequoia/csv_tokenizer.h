// The field tokenizer of the MioMap CSV reader: a state table over the bytes of the file, read in blocks.
#pragma once

#include <platform/platform.h>

namespace Sequoia {

inline constexpr UINT kCsvBlockSize = 1000;
// A field buffer holds this many bytes; a field keeps at most one less, then its NUL.
inline constexpr int kCsvFieldSize = 1024;

// Next state by state (rows) and byte class (columns: comma, quote, CR or LF, other). A byte is stored when the
// new state is 3 or 4; states 1 (comma) and 2 (line break) end the field.
//   0 start of a field, 3 unquoted text, 4 inside quotes, 5 a quote inside quotes, 6 the opening quote.
extern const int CsvStateTable[7][4];

struct CsvTokenizer {
    CFile* pFile = nullptr;
    char buffer[kCsvBlockSize] = {};
    UINT nPos = 0;   // next byte of the buffer
    UINT nRead = 0;  // bytes the last read delivered
    int nState = 0;
};

// Reads the next field into pszField (kCsvFieldSize bytes) and answers its length, or -1 at the end of the file;
// *pnEndOfLine is 1 when a line break ended the field. The end of the file ends a field begun on a last line
// without line break as a line break would, so that line is not lost.
int ReadCsvField(CsvTokenizer* pTokenizer, int* pnEndOfLine, char* pszField);

}  // namespace Sequoia
