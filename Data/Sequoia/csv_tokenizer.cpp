#include "csv_tokenizer.h"

namespace Sequoia {

const int CsvStateTable[7][4] = {
    {1, 6, 2, 3},  // 0 start of a field
    {0, 0, 0, 0},  // 1 ended by a comma
    {0, 0, 0, 0},  // 2 ended by a line break
    {1, 3, 2, 3},  // 3 unquoted text
    {4, 5, 4, 4},  // 4 inside quotes
    {1, 4, 2, 3},  // 5 a quote inside quotes
    {4, 5, 4, 4},  // 6 the opening quote
};

namespace {

// The three special bytes never occur as the trail byte of a double-byte character.
int ByteClass(unsigned char c) {
    switch (c) {
    case ',':
        return 0;
    case '"':
        return 1;
    case '\r':
    case '\n':
        return 2;
    default:
        return 3;
    }
}

}  // namespace

int ReadCsvField(CsvTokenizer* t, int* pnEndOfLine, char* pszField) {
    *pnEndOfLine = 0;
    t->nState = 0;
    int n = 0;
    for (;;) {
        if (t->nPos >= t->nRead) {
            t->nPos = 0;
            t->nRead = t->pFile->Read(t->buffer, kCsvBlockSize);
            if (t->nRead == 0) {
                pszField[n] = '\0';
                if (t->nState == 0) return -1;
                *pnEndOfLine = 1;
                return n;
            }
        }
        const unsigned char c = static_cast<unsigned char>(t->buffer[t->nPos++]);
        t->nState = CsvStateTable[t->nState][ByteClass(c)];
        switch (t->nState) {
        case 2:
            *pnEndOfLine = 1;
            [[fallthrough]];
        case 1:
            pszField[n] = '\0';
            return n;
        case 3:
        case 4:
            if (n < kCsvFieldSize - 1) pszField[n++] = static_cast<char>(c);
            break;
        default:
            break;
        }
    }
}

}  // namespace Sequoia
