// Cursor navigation, element names, attribute values and text content.
#include <cstring>

#include "unicode_to_cp932.h"
#include "xml_chars.h"
#include "xml/xml_document.h"

using xml_chars::CharLen;
using xml_chars::IsLead;
using xml_chars::IsSpace;

namespace {

// What ends an attribute name; a NUL too.
constexpr xml_scan::ByteSet kAttributeNameStop = [] {
    xml_scan::ByteSet set = xml_scan::MakeSet("= \t\n\r>/?", false);
    set[0] = true;
    return set;
}();

bool AnyName(const char* name) { return !name || !*name; }

// From q over whole characters while keep holds for their first byte: bytes below 0x80 are characters of
// their own and are stepped over without measuring them.
template <class Keep>
int SkipChars(const char* s, int q, int end, Keep keep) {
    while (q < end && keep(s[q])) q += static_cast<unsigned char>(s[q]) < 0x80 ? 1 : CharLen(s, q, end);
    return q;
}

// SkipChars to the quote: eight bytes at a time while they hold neither it nor a byte of 0x80 or above (so
// every byte is a character of its own).
int SkipQuoted(const char* s, int q, int end, char quote) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    const uint64_t quotes = kOnes * static_cast<unsigned char>(quote);
    for (; end - q >= 8; q += 8) {
        uint64_t v;
        std::memcpy(&v, s + q, sizeof v);
        const uint64_t x = v ^ quotes;
        if (((x - kOnes) & ~x & kHighs) | (v & kHighs)) break;
    }
    return SkipChars(s, q, end, [quote](char b) { return b != quote; });
}

// Past the bytes 0x40-0x7F from q on, sixteen at a time where the text goes on that far: each is a character
// of its own that ends no attribute name (every byte that does is below 0x40).
int SkipLetters(const char* s, int q, int end) {
#if defined(__SSE2__)
    for (; end - q >= 16; q += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + q));
        // Signed, the bytes from 0x80 on are below 0x40 too.
        const auto stop = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(0x40))));
        if (stop) return q + __builtin_ctz(stop);
    }
#else
    (void)s;
    (void)end;
#endif
    return q;
}
static_assert([] {
    for (int b = 0x40; b < 0x80; ++b)
        if (kAttributeNameStop[static_cast<size_t>(b)]) return false;
    return true;
}(), "no byte from 0x40 to 0x7F ends an attribute name");

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "&#N;" or "&#xN;" at s[i]: the number of bytes it spans (through its ';') and its value, or 0.
int CharacterReference(const char* s, int i, int end, unsigned long& value) {
    int p = i + 2;
    const bool hex = p < end && s[p] == 'x';
    if (hex) ++p;
    const int digits = p;
    int semicolon = -1;
    for (int k = p; k < end && k < p + 7; ++k)
        if (s[k] == ';') {
            semicolon = k;
            break;
        }
    if (semicolon < 0) return 0;
    value = 0;
    int q = digits;
    for (; q < semicolon; ++q) {
        const int v = hex ? HexValue(s[q]) : (IsDigit(s[q]) ? s[q] - '0' : -1);
        if (v < 0) break;
        value = value * (hex ? 16 : 10) + static_cast<unsigned long>(v);
    }
    if (q == digits) return 0;
    return semicolon + 1 - i;
}

struct NamedEntity {
    const char* name;
    int length;
    char value;
};
constexpr NamedEntity kEntities[] = {
    {"&lt;", 4, '<'}, {"&amp;", 5, '&'}, {"&gt;", 4, '>'}, {"&apos;", 6, '\''}, {"&quot;", 6, '"'},
};

}  // namespace

bool CXmlDocument::NextElement(const char* name) {
    if (m_nCapacity == 0 || !IsRecord(m_nParent)) return false;
    const int found = FindSibling(m_nParent, m_nCurrent, name);
    if (!found) return false;
    m_nCurrent = found;
    m_nParent = Rec(found).parent;
    m_nChild = 0;
    m_bCurrentIsElement = 1;
    return true;
}

bool CXmlDocument::NextChild(const char* name) {
    if (!m_nCurrent) NextElement(nullptr);
    if (m_nCapacity == 0) return false;
    const int found = FindSibling(m_nCurrent, m_nChild, name);
    if (!found) return false;
    m_nChild = found;
    m_nCurrent = Rec(found).parent;
    m_nParent = m_nCurrent ? Rec(m_nCurrent).parent : 0;
    m_bCurrentIsElement = m_nCurrent != 0;
    return true;
}

bool CXmlDocument::EnterElement() {
    if (!m_nCurrent) return false;
    m_nParent = m_nCurrent;
    m_nCurrent = m_nChild;
    m_nChild = 0;
    m_bCurrentIsElement = m_nCurrent != 0;
    return true;
}

bool CXmlDocument::LeaveElement() {
    if (!m_nParent) return false;
    m_nChild = m_nCurrent;
    m_nCurrent = m_nParent;
    m_nParent = Rec(m_nParent).parent;
    m_bCurrentIsElement = 1;
    return true;
}

void CXmlDocument::RewindChildren() {
    m_nChild = 0;
    m_bCurrentIsElement = m_nCurrent != 0;
}

namespace {

// Whether the element name that starts at s[p] matches name, the way FindSibling matches names. A plain name
// (wanted bytes, see WantedLength) matches exactly the element whose name bytes equal it and end where it
// ends, so the tag is compared in place; any other name, or a tag that starts with space, takes the scan.
bool NameMatches(const char* s, int end, int p, const char* name, int wanted, bool plain) {
    if (plain && p < end && !IsSpace(s[p]))
        return s[p] == name[0] && end - p >= wanted && std::memcmp(s + p, name, static_cast<size_t>(wanted)) == 0 &&
               (p + wanted == end || xml_scan::StopsScannedName(s[p + wanted]));
    XmlScanState st;
    st.text = s;
    st.end = end;
    st.pos = p;
    CXmlDocument::ScanName(st);
    return CXmlDocument::MatchName(st, name);
}

}  // namespace

namespace {

// A wanted name matched against the tags of one text. A tag whose name begins with a name byte other than
// the wanted name's first cannot match, whatever the wanted name: most tags are passed over that way,
// without measuring the wanted name at all.
class NameMatcher {
public:
    NameMatcher(const char* s, int end, const char* name) : m_s(s), m_end(end), m_name(name) {}

    // Whether the tag whose name starts at p matches.
    bool At(int p) {
        if (p < m_end && m_s[p] != m_name[0] && xml_scan::At(xml_scan::kPlainNameBytes, m_s[p])) return false;
        if (m_wanted < 0) m_wanted = xml_scan::WantedLength(m_name, m_plain);
        return NameMatches(m_s, m_end, p, m_name, m_wanted, m_plain);
    }

private:
    const char* m_s;
    int m_end;
    const char* m_name;
    int m_wanted = -1;
    bool m_plain = false;
};

}  // namespace

int CXmlDocument::FindSibling(int parent, int after, const char* name) const {
    if (m_nCapacity == 0 || !IsRecord(parent) || !IsRecord(after)) return 0;
    int e = after ? Rec(after).nextSibling : Rec(parent).firstChild;
    if (AnyName(name)) return e;
    NameMatcher matcher(m_strText.GetString(), m_strText.GetLength(), name);
    for (; e; e = Rec(e).nextSibling)
        if (matcher.At(Rec(e).start + Indentation(e) + 1)) return e;
    return 0;
}

CString CXmlDocument::GetElementName(int record) const {
    if (record == 0 || !IsRecord(record)) return CString();
    XmlScanState st;
    st.text = m_strText.GetString();
    st.end = m_strText.GetLength();
    st.pos = Rec(record).start + Indentation(record) + 1;
    ScanName(st);
    return GetTokenText(st);
}

bool CXmlDocument::ScanAttribute(XmlScanState& st, const char* name) {
    const char* s = st.text;
    const int end = st.end;
    bool firstToken = true;
    bool afterEquals = false;  // the next token is a value
    bool valueWanted = false;  // ... and it is the wanted attribute's
    bool remembered = false;   // the last name token was the wanted attribute
    int nameFirst = 0, nameLast = -1;
    // A name token is never empty: one whose first byte differs from the wanted name's cannot match.
    const int wantedLength = name ? static_cast<int>(std::strlen(name)) : 0;
    // The wanted attribute written without '=': its value is its own name.
    auto ownName = [&]() {
        st.nameFirst = nameFirst;
        st.nameLast = nameLast;
        st.quoted = false;
        st.valued = false;
        return true;
    };
    for (;;) {
        int p = st.pos;
        while (p < end && IsSpace(s[p])) ++p;
        st.pos = p;
        if (p >= end) return remembered && ownName();
        const char c = s[p];
        if (c == '"' || c == '\'') {
            int q = SkipQuoted(s, p + 1, end, c);
            st.pos = q < end ? q + 1 : end;
            if (afterEquals) {
                afterEquals = false;
                if (valueWanted) {
                    st.nameFirst = p + 1;
                    st.nameLast = q - 1;
                    st.quoted = true;
                    st.valued = true;
                    return true;
                }
            } else if (remembered) {
                return ownName();
            }
            firstToken = false;
            continue;
        }
        int q = p;
        if (afterEquals) {
            q = SkipChars(s, q, end, [](char b) { return !IsSpace(b) && b != '>'; });
            st.pos = q;
            afterEquals = false;
            if (valueWanted) {
                st.nameFirst = p;
                st.nameLast = q - 1;
                st.quoted = false;
                st.valued = true;
                return true;
            }
            continue;
        }
        q = SkipChars(s, SkipLetters(s, q, end), end, [](char b) { return !xml_scan::At(kAttributeNameStop, b); });
        if (q == p) q = p + 1;
        st.pos = q;
        if (firstToken) {
            firstToken = false;
            continue;
        }
        if (q == p + 1 && s[p] == '=') {
            afterEquals = true;
            valueWanted = remembered;
            remembered = false;
            continue;
        }
        if (q == p + 1 && (s[p] == '>' || s[p] == '/' || s[p] == '?')) return remembered && ownName();
        if (remembered) return ownName();
        st.nameFirst = p;
        st.nameLast = q - 1;
        // A token as long as the wanted name matches it exactly when their bytes are the same.
        if (name && s[p] == name[0] &&
            (q - p == wantedLength ? std::memcmp(s + p, name, static_cast<size_t>(wantedLength)) == 0
                                   : xml_scan::MatchName(s + p, q - p, name, wantedLength))) {
            remembered = true;
            nameFirst = p;
            nameLast = q - 1;
        }
    }
}

static_assert([] {
    for (int b = 0; b < 256; ++b)
        if (CXmlDocument::EndsName(static_cast<char>(b)) != xml_scan::kScanNameStop[static_cast<size_t>(b)]) return false;
    return true;
}(), "EndsName ends a name where a name scan stops");

namespace {

enum class Quick { Found, Absent, Scan };

// ScanAttribute's answer for the usual tag, found without its general scan: a name, then attributes each
// written as space, name, '=' and a quoted value. Anything else answers Scan, and the general scan, which
// reads every such tag the same way, decides.
Quick QuickAttribute(const char* s, int p, int end, const char* name, int wantedLength, int& first, int& last) {
    auto token = [s, end](int a) {
        return SkipChars(s, SkipLetters(s, a, end), end, [](char b) { return !xml_scan::At(kAttributeNameStop, b); });
    };
    if (p >= end || IsSpace(s[p]) || s[p] == '"' || s[p] == '\'') return Quick::Scan;
    int q = token(p);
    if (q == p) return Quick::Scan;
    for (;;) {
        if (q >= end) return Quick::Scan;
        if (s[q] == '>' || s[q] == '/' || s[q] == '?') return Quick::Absent;
        if (!IsSpace(s[q])) return Quick::Scan;
        int a = q + 1;
        while (a < end && IsSpace(s[a])) ++a;
        if (a >= end || s[a] == '"' || s[a] == '\'') return Quick::Scan;
        q = token(a);
        if (q == a) return s[a] == '>' || s[a] == '/' || s[a] == '?' ? Quick::Absent : Quick::Scan;
        if (end - q < 2 || s[q] != '=' || (s[q + 1] != '"' && s[q + 1] != '\'')) return Quick::Scan;
        const bool wanted = s[a] == name[0] && (q - a == wantedLength
                                                    ? std::memcmp(s + a, name, static_cast<size_t>(wantedLength)) == 0
                                                    : xml_scan::MatchName(s + a, q - a, name, wantedLength));
        const int v = SkipQuoted(s, q + 2, end, s[q + 1]);
        if (wanted) {
            first = q + 2;
            last = v - 1;
            return Quick::Found;
        }
        if (v >= end) return Quick::Scan;
        q = v + 1;
    }
}

}  // namespace

bool CXmlDocument::FindAttribute(int record, const char* name, const char*& value, int& length) const {
    if (record <= 0 || !IsRecord(record) || !name) return false;
    const XmlStoredRecord& r = Rec(record);
    XmlScanState st;
    st.text = m_strText.GetString();
    // Within the start tag: a quote the tag scanner saw as closed can open a value here that would
    // otherwise run on into the attributes of later elements.
    st.end = r.start + r.startTagLength;
    st.pos = r.start + Indentation(record) + 1;
    int first = 0, last = -1;
    switch (QuickAttribute(st.text, st.pos, st.end, name, static_cast<int>(std::strlen(name)), first, last)) {
    case Quick::Found:
        value = st.text + first;
        length = last - first + 1;
        return true;
    case Quick::Absent:
        return false;
    case Quick::Scan:
        break;
    }
    if (!ScanAttribute(st, name)) return false;
    value = st.text + st.nameFirst;
    length = st.nameLast - st.nameFirst + 1;
    return true;
}

CString CXmlDocument::ReadAttribute(int record, const char* name) const {
    const char* value = nullptr;
    int length = 0;
    if (!m_nCurrent || !FindAttribute(record, name, value, length)) return CString();
    return Unescape(value, length);
}

CString CXmlDocument::ReadText(int record) const {
    const char* content = nullptr;
    int length = 0;
    if (!GetContent(record, content, length)) return CString();
    const char* s = m_strText.GetString();
    const int first = static_cast<int>(content - s);
    const int end = first + length;
    if (!std::memchr(s + first, '<', static_cast<size_t>(end - first))) return Unescape(s + first, end - first);
    CString result;
    XmlScanState st;
    st.text = s;
    st.pos = first;
    st.end = end;
    XmlToken tok;
    for (;;) {
        const int kind = xml_scan::ScanToken(st, tok, false);
        if (kind == XML_TOKEN_EOF) break;
        if (kind == XML_TOKEN_TEXT) {
            result += Unescape(s + tok.start, tok.length);
        } else if (kind == XML_TOKEN_CDATA) {
            // "<![CDATA[" ... "]]>"; a section shorter than both delimiters holds nothing.
            const int inner = tok.length - 12;
            if (inner > 0) result += CString(s + tok.start + 9, inner);
        }
    }
    return result;
}

CString CXmlDocument::Unescape(const char* text, int length) {
    if (!text) return CString();
    const int end = length < 0 ? static_cast<int>(std::strlen(text)) : length;
    if (end <= 0) return CString();
    if (!std::memchr(text, '&', static_cast<size_t>(end))) return CString(text, end);
    CString result;
    const int n = UnescapeInto(text, end, result.GetBuffer(end));
    result.ReleaseBuffer(n);
    return result;
}

int CXmlDocument::UnescapeInto(const char* text, int end, char* out) {
    int n = 0;
    for (int i = 0; i < end;) {
        if (text[i] != '&') {
            // A run of whole characters up to the next '&' that stands as one, copied at once. An '&' after a
            // byte that can lead no character starts one; after a lead byte it may be the trail byte, and the
            // characters are stepped through from the run's start.
            const void* amp = std::memchr(text + i + 1, '&', static_cast<size_t>(end - i - 1));
            int q = amp ? static_cast<int>(static_cast<const char*>(amp) - text) : end;
            if (q < end && IsLead(text[q - 1])) {
                q = i;
                while (q < end && text[q] != '&') q += static_cast<unsigned char>(text[q]) < 0x80 ? 1 : CharLen(text, q, end);
                if (q > end) q = end;
            }
            std::memcpy(out + n, text + i, static_cast<size_t>(q - i));
            n += q - i;
            i = q;
            continue;
        }
        if (i + 1 < end && text[i + 1] == '#') {
            unsigned long value = 0;
            const int span = CharacterReference(text, i, end, value);
            char bytes[2];
            int count = 0;
            if (span && value != 0 && UnicodeToCp932(value, bytes, count)) {
                std::memcpy(out + n, bytes, static_cast<size_t>(count));
                n += count;
                i += span;
                continue;
            }
        } else {
            bool named = false;
            for (const NamedEntity& e : kEntities)
                if (end - i >= e.length && std::memcmp(text + i, e.name, static_cast<size_t>(e.length)) == 0) {
                    out[n++] = e.value;
                    i += e.length;
                    named = true;
                    break;
                }
            if (named) continue;
        }
        out[n++] = text[i++];
    }
    return n;
}
