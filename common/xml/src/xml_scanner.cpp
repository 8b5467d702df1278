// The tokenizer: one token per call, every loop bounded by the state's end and stepping by whole
// CP932 characters, so a trail byte is never taken for '<', '>', a quote or a delimiter.
#include <cstring>

#include "xml_chars.h"
#include "xml/xml_document.h"

using xml_chars::CharLen;
using xml_chars::IsLead;
using xml_chars::IsSpace;

namespace {

using xml_scan::At;
using xml_scan::kScanNameStop;
using xml_scan::StartsTag;
using xml_scan::StartTagEnd;
using xml_scan::TagNameEnd;

// Position after the next '>', or -1.
int NextGt(const char* s, int q, int end) {
    while (q < end) {
        if (s[q] == '>') return q + 1;
        q += CharLen(s, q, end);
    }
    return -1;
}

// Position after a '>' whose preceding characters are the delimiter (one or two characters), the
// characters counted from q on; -1 when the text ends first. The '>' must lie further into the text
// than the whole delimiter is long.
int DelimitedEnd(const char* s, int q, int end, const char* delimiter) {
    // Called with "--", "]]" or "?"; the search starts at q, so a delimiter byte at q itself
    // counts, as the '?' of "<?" does for a processing instruction.
    const bool two = delimiter[1] != '\0';
    const int minimum = two ? 3 : 2;
    char prev1 = 0, prev2 = 0;
    while (q < end) {
        const int n = CharLen(s, q, end);
        // A double-byte character becomes '\0' here, so neither its trail byte nor a pair around
        // it can pass for a delimiter character.
        const char c = n == 1 ? s[q] : '\0';
        if (c == '>' && q > minimum && prev1 == delimiter[two ? 1 : 0] && (!two || prev2 == delimiter[0]))
            return q + 1;
        prev2 = prev1;
        prev1 = c;
        q += n;
    }
    return -1;
}

// Erroneous markup runs to the next '>' or stops before the next '<'.
int ErrorEnd(const char* s, int q, int end) {
    // The '>' is kept in the bad token, but a '<' is left for the next call, so a following tag is
    // still scanned as its own token.
    while (q < end) {
        if (s[q] == '>') return q + 1;
        if (s[q] == '<') return q;
        q += CharLen(s, q, end);
    }
    return end;
}

// Each token's length counts from t.start, and st.pos moves to pos so the next call begins where
// this token ends.
int EndWith(XmlScanState& st, XmlToken& t, int kind, int pos) {
    t.kind = kind;
    t.length = pos - t.start;
    st.pos = pos;
    return kind;
}

int Incorrect(XmlScanState& st, XmlToken& t, const char* what, int offset, int from) {
    // The reported offset is shifted by st.reportBase, while the error token itself runs from
    // `from` to ErrorEnd, so the scan resumes after a '>' or stops before the next '<'.
    t.text.Format("Incorrect %s at offset %d", what, offset + st.reportBase);
    return EndWith(st, t, XML_TOKEN_ERROR, ErrorEnd(st.text, from, st.end));
}

int Unterminated(XmlScanState& st, XmlToken& t, const char* what) {
    // An unterminated construct swallows the rest of the text, so the following call sees pos ==
    // end and returns XML_TOKEN_EOF.
    t.text.Format("%s at offset %d unterminated", what, t.start + st.reportBase);
    return EndWith(st, t, XML_TOKEN_ERROR, st.end);
}

// The name's position is always recorded; a copy into t.text is made only when copy holds, which
// CXmlDocument::ScanToken asks for and ReadText's scan does not.
void SetName(XmlToken& t, const char* s, int first, int end, bool copy) {
    t.nameFirst = first;
    t.nameLength = end - first;
    if (copy) t.text = CString(s + first, end - first);
}

// Markup inside a document type declaration is skipped as a unit; the declaration ends at the first
// '>' outside it.
int ScanDoctype(XmlScanState& st, XmlToken& t) {
    const char* s = st.text;
    const int end = st.end;
    int lastGt = t.start;
    int q = t.start + 3;
    for (;;) {
        if (q >= end) return Unterminated(st, t, "Doctype");
        if (s[q] == '>') return EndWith(st, t, XML_TOKEN_DECLARATION, q + 1);
        if (s[q] != '<') {
            q += CharLen(s, q, end);
            continue;
        }
        if (q + 1 >= end) return Unterminated(st, t, "Doctype");
        const char c = s[q + 1];
        int after = -1;
        const char* bad = nullptr;
        if (c == '!') {
            if (q + 3 >= end) return Unterminated(st, t, "Doctype");
            const char d = s[q + 2];
            if (d == '-') {
                // An inner "<!--" runs to "-->", so a '>' inside a comment does not end the
                // declaration.
                if (s[q + 3] == '-')
                    after = DelimitedEnd(s, q + 2, end, "--");
                else
                    bad = "comment tag";
            } else if (d == 'E' || d == 'A' || d == 'N' || d == '[') {
                // These inner declarations run to the next '>' with no quote tracking, unlike the
                // top-level branch further down, which skips quoted '>'.
                after = NextGt(s, q + 2, end);
            } else {
                bad = "! tag";
            }
        } else if (c == '?') {
            after = DelimitedEnd(s, q + 1, end, "?");
        } else if (c == '/') {
            after = NextGt(s, q + 2, end);
        } else if (StartsTag(c)) {
            bool closed = false;
            // An inner start tag is measured by the same StartTagEnd as ordinary tags; whether it
            // was self-closed does not matter here.
            after = StartTagEnd(s, TagNameEnd(s, q + 1, end), end, closed);
        } else {
            bad = "tag name character";
        }
        if (bad) return Incorrect(st, t, bad, lastGt, q + 1);
        if (after < 0) return Unterminated(st, t, "Doctype");
        lastGt = after - 1;
        q = after;
    }
}

}  // namespace

int CXmlDocument::ScanToken(XmlScanState& st, XmlToken& t) { return xml_scan::ScanToken(st, t, true); }

int xml_scan::ScanToken(XmlScanState& st, XmlToken& t, bool copyName) {
    const char* s = st.text;
    const int end = st.end;
    const int p = st.pos;
    t.start = p;
    t.flags = 0;
    // The token's text is cleared only when it holds something, so a reused token never keeps a
    // previous name or message.
    if (!t.text.IsEmpty()) t.text.Empty();
    if (p >= end) return EndWith(st, t, XML_TOKEN_EOF, p);

    // t.start stays at p, so a text token includes its leading space; only a run that is all space
    // up to '<' or the end becomes XML_TOKEN_SPACE.
    if (s[p] != '<') {
        int q = p;
        while (q < end && IsSpace(s[q])) ++q;
        if (q >= end || s[q] == '<') return EndWith(st, t, XML_TOKEN_SPACE, q);
        return EndWith(st, t, XML_TOKEN_TEXT, xml_scan::SkipText(s, q, end));
    }

    if (p + 1 >= end) return Unterminated(st, t, "tag");
    const char c = s[p + 1];
    if (c == '/') {
        // The end tag's name bounds go into st, not t; whatever follows the name, up to the next
        // '>', belongs to the tag.
        const int nameEnd = TagNameEnd(s, p + 2, end);
        st.nameFirst = p + 2;
        st.nameLast = nameEnd - 1;
        const int after = NextGt(s, nameEnd, end);
        if (after < 0) return Unterminated(st, t, "Element end tag");
        return EndWith(st, t, XML_TOKEN_END_TAG, after);
    }
    if (StartsTag(c)) {
        // ScanStartTag advances st and fills t itself, so EndWith is not called here.
        if (!xml_scan::ScanStartTag(st, t, copyName)) return Unterminated(st, t, "Element tag");
        return XML_TOKEN_START_TAG;
    }
    if (c == '?') {
        // The target name runs from after "<?" to the first name-stop byte and can be empty, as in
        // "<? x?>".
        int q = p + 2;
        while (q < end && !At(kScanNameStop, s[q])) q += CharLen(s, q, end);
        // The '?' of "<?" can complete "?>".
        const int after = DelimitedEnd(s, p + 1, end, "?");
        if (after < 0) return Unterminated(st, t, "Processing instruction");
        SetName(t, s, p + 2, q, copyName);
        return EndWith(st, t, XML_TOKEN_PI, after);
    }
    // For "< a>" at 0, the error token covers "< a>" (ErrorEnd from 1 returns 4).
    if (c != '!') return Incorrect(st, t, "tag name character", p, p + 1);

    if (p + 2 >= end) return Unterminated(st, t, "tag");
    const char d = s[p + 2];
    if (d == '-') {
        if (p + 3 >= end) return Unterminated(st, t, "tag");
        if (s[p + 3] != '-') return Incorrect(st, t, "comment tag", p, p + 1);
        const int after = DelimitedEnd(s, p + 2, end, "--");
        if (after < 0) return Unterminated(st, t, "Comment");
        return EndWith(st, t, XML_TOKEN_COMMENT, after);
    }
    if (d == '[') {
        if (p + 3 >= end) return Unterminated(st, t, "tag");
        // Only the 'C' is checked; the section runs to the first "]]>". ReadText later drops the 9
        // leading and 3 trailing bytes of that span.
        if (s[p + 3] != 'C') return Incorrect(st, t, "tag", p, p + 1);
        const int after = DelimitedEnd(s, p + 2, end, "]]");
        if (after < 0) return Unterminated(st, t, "CDATA Section");
        return EndWith(st, t, XML_TOKEN_CDATA, after);
    }
    if (d == 'D') return ScanDoctype(st, t);
    if (d == 'E' || d == 'A' || d == 'N') {
        char quote = 0;
        // A quote opens at the first '"' or '\'' and closes only at the same character, so a '>'
        // inside quotes does not end the declaration; an unclosed quote leaves it unterminated.
        for (int q = p + 2; q < end; q += CharLen(s, q, end)) {
            if (quote) {
                if (s[q] == quote) quote = 0;
            } else if (s[q] == '"' || s[q] == '\'') {
                quote = s[q];
            } else if (s[q] == '>') {
                return EndWith(st, t, XML_TOKEN_DECLARATION, q + 1);
            }
        }
        return Unterminated(st, t, "Doctype");
    }
    return Incorrect(st, t, "! tag", p, p + 1);
}

// This relies on a terminating NUL rather than an end index: pos stops at the first non-space
// byte, and false means the text has ended.
bool CXmlDocument::SkipSpace(int& pos, const char* text) {
    while (IsSpace(text[pos])) ++pos;
    return text[pos] != '\0';
}

bool CXmlDocument::ScanName(XmlScanState& st) {
    const char* s = st.text;
    int p = st.pos;
    while (p < st.end && IsSpace(s[p])) ++p;
    st.nameFirst = p;
    if (p >= st.end) {
        // An empty scan leaves nameLast one before nameFirst, which GetTokenText and MatchName
        // read as an empty name.
        st.nameLast = p - 1;
        st.pos = p;
        return false;
    }
    int q = p;
    // A name-stop byte at the start forms a one-byte name of its own (for instance '=' or '>'), so
    // each call advances st.pos by at least one byte unless the text has ended.
    if (At(kScanNameStop, s[q]))
        ++q;
    else
        while (q < st.end && !At(kScanNameStop, s[q])) q += CharLen(s, q, st.end);
    st.nameLast = q - 1;
    st.pos = q;
    return true;
}

CString CXmlDocument::GetTokenText(const XmlScanState& st) {
    if (st.nameLast < st.nameFirst) return CString();
    return CString(st.text + st.nameFirst, st.nameLast - st.nameFirst + 1);
}

bool CXmlDocument::MatchName(const XmlScanState& st, const char* wanted) {
    if (!wanted) return false;
    const int n = st.nameLast >= st.nameFirst ? st.nameLast - st.nameFirst + 1 : 0;
    return xml_scan::MatchName(st.text + st.nameFirst, n, wanted, static_cast<int>(std::strlen(wanted)));
}

bool xml_scan::MatchName(const char* name, int n, const char* wanted, int wantedLength) {
    // name matches when it is a leading part of wanted that ends on a whole character followed by
    // ' ', '=', '/', '[' or ']'. For example, "item" matches "item/x" (wanted[4] is '/') but not
    // "items".
    if (wantedLength < n || std::memcmp(name, wanted, static_cast<size_t>(n)) != 0) return false;
    if (wantedLength == n) return true;
    // Whole characters only: a name cut inside a double-byte character does not match.
    int i = 0;
    while (i < n) i += IsLead(wanted[i]) && i + 1 < wantedLength ? 2 : 1;
    if (i != n) return false;
    const char c = wanted[n];
    return c == ' ' || c == '=' || c == '/' || c == '[' || c == ']';
}
