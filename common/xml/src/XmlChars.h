// Byte classes shared by the scanner, the readers and the editors.
#pragma once

#include "platform/cp932.h"

namespace xml_chars {

inline bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Bytes of the CP932 character at pos; a lead byte in the last position counts as one.
inline int CharLen(const char* text, int pos, int end) {
    return static_cast<int>(cp932::CharLen(text + pos, text + end));
}

inline bool IsLead(char c) { return cp932::IsLeadByte(static_cast<unsigned char>(c)); }

}  // namespace xml_chars

struct XmlScanState;
struct XmlToken;

namespace xml_scan {

// ScanToken; copyName false leaves a start tag's or processing instruction's name as a range in the text.
int ScanToken(XmlScanState& st, XmlToken& t, bool copyName);

// Position of the next '<' at a character boundary from q, or end. Texts between tags are short: a byte
// loop beats a library search here.
inline int SkipText(const char* s, int q, int end) {
    while (q < end) {
        const auto c = static_cast<unsigned char>(s[q]);
        if (c != '<' && c < 0x81) {
            ++q;
            continue;
        }
        if (c == '<') break;
        q += xml_chars::CharLen(s, q, end);
    }
    return q;
}

// The name-match rule on byte ranges: the wanted name's first n bytes are the name, ending on a character
// boundary, and the wanted name ends there or goes on with one of " =/[]".
bool MatchName(const char* name, int n, const char* wanted, int wantedLength);

}  // namespace xml_scan
