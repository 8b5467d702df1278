// Byte classes shared by the scanner, the readers and the editors.
#pragma once

#include <array>

#include "platform/cp932.h"
#include "xml/XmlDocument.h"

namespace xml_chars {

inline bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Bytes of the CP932 character at pos; a lead byte in the last position counts as one.
inline int CharLen(const char* text, int pos, int end) {
    return static_cast<int>(cp932::CharLen(text + pos, text + end));
}

inline bool IsLead(char c) { return cp932::IsLeadByte(static_cast<unsigned char>(c)); }

}  // namespace xml_chars

namespace xml_scan {

using xml_chars::CharLen;
using xml_chars::IsLead;
using xml_chars::IsSpace;

using ByteSet = std::array<bool, 256>;

constexpr ByteSet MakeSet(const char* chars, bool withLeads) {
    ByteSet set{};
    for (const char* c = chars; *c; ++c) set[static_cast<unsigned char>(*c)] = true;
    if (withLeads)
        for (int b = 0; b < 256; ++b)
            if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) set[b] = true;  // CP932 lead bytes
    return set;
}

// Bytes that stop the fast skips; lead bytes stop them so the skip can step over the whole character.
constexpr ByteSet kTextStop = MakeSet("<", true);
constexpr ByteSet kTagNameStop = MakeSet(" \t\n\r/>", true);
constexpr ByteSet kTagBodyStop = MakeSet("\"'/>", true);
constexpr ByteSet kScanNameStop = MakeSet(" \t\n\r<>=\\/?!", false);

inline bool At(const ByteSet& set, char c) { return set[static_cast<unsigned char>(c)]; }

// End of a start-tag name (white space, '/' or '>').
inline int TagNameEnd(const char* s, int q, int end) {
    while (q < end) {
        if (!At(kTagNameStop, s[q])) {
            ++q;
            continue;
        }
        if (!IsLead(s[q])) break;
        q += CharLen(s, q, end);
    }
    return q;
}

// Position after the first '>' outside quotes, or -1 when the text ends first. closed: the tag ends
// in "/>" with the '/' right after the name, white space or a quote.
inline int StartTagEnd(const char* s, int nameEnd, int end, bool& closed) {
    char quote = 0;
    int slashPos = -2;
    bool slashOk = false;
    int afterDouble = -1;  // position right after the last double-byte character
    for (int q = nameEnd; q < end;) {
        const char c = s[q];
        if (!At(kTagBodyStop, c)) {
            ++q;
            continue;
        }
        if (IsLead(c)) {
            const int n = CharLen(s, q, end);
            q += n;
            if (n == 2) afterDouble = q;
            continue;
        }
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '/') {
            slashPos = q;
            const char before = s[q - 1];
            slashOk = q == nameEnd ||
                      (afterDouble != q && (IsSpace(before) || before == '"' || before == '\''));
        } else {  // '>'
            closed = slashPos == q - 1 && slashOk;
            return q + 1;
        }
        ++q;
    }
    return -1;
}

inline bool StartsTag(char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b >= 'A' && b <= 'Z') || b == '_' || b == ':' || b > 0x60;
}

// The start tag whose '<' is at the scan position; false, with nothing changed, when the text ends inside it.
inline bool ScanStartTag(XmlScanState& st, XmlToken& t, bool copyName) {
    const char* s = st.text;
    const int p = st.pos;
    const int nameEnd = TagNameEnd(s, p + 1, st.end);
    bool closed = false;
    const int after = StartTagEnd(s, nameEnd, st.end, closed);
    if (after < 0) return false;
    t.kind = XML_TOKEN_START_TAG;
    t.start = p;
    t.length = after - p;
    t.flags = closed ? XML_TOKEN_EMPTY_ELEMENT : 0;
    t.nameFirst = p + 1;
    t.nameLength = nameEnd - p - 1;
    if (copyName) t.text = CString(s + p + 1, nameEnd - p - 1);
    st.pos = after;
    return true;
}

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
