// The document object, its segmented record index and the one-pass element parser.
#include <cstdlib>
#include <cstring>
#include <new>

#include "XmlChars.h"
#include "xml/XmlDocument.h"

namespace {

constexpr int kSegmentRecords = 0x10000;

// Records are plain data: segments live in malloc'd blocks so that a growing segment can be realloc'd,
// which moves a large block's pages instead of copying them. A record is cleared when it is handed out,
// so pages that are never used are never touched.
XmlElementRecord* ResizeSegment(XmlElementRecord* segment, int count) {
    void* p = std::realloc(segment, sizeof(XmlElementRecord) * static_cast<size_t>(count));
    if (!p) throw std::bad_alloc();
    return static_cast<XmlElementRecord*>(p);
}

}  // namespace

CXmlDocument::CXmlDocument() { Parse(); }

CXmlDocument::~CXmlDocument() { DeleteRecords(); }

void CXmlDocument::DeleteRecords() {
    for (XmlElementRecord* segment : m_segments) std::free(segment);
    m_segments.clear();
    m_segments.shrink_to_fit();
    m_nCapacity = 0;
    m_nNextFree = 0;
    m_nDiscarded = 0;
    ResetCursor();
}

const XmlElementRecord* CXmlDocument::GetRecord(int index) const {
    return IsRecord(index) ? &Rec(index) : nullptr;
}

bool CXmlDocument::SetText(const char* text) {
    m_strText = text ? text : "";
    m_strError.Empty();
    return Parse();
}

void CXmlDocument::ResetCursor() {
    m_nParent = 0;
    m_nCurrent = 0;
    m_nChild = 0;
    m_bCurrentIsElement = 0;
}

// Grows in segments of 65536 records; full segments never move, so a large index is not copied on growth.
bool CXmlDocument::ReserveRecords(int count) {
    long long n = count;
    if (n == 0) n = m_nNextFree + m_nNextFree / 2;
    if (m_nCapacity >= n) return true;
    const int h = m_nCapacity ? (m_nCapacity - 1) >> 16 : 0;
    int d = static_cast<int>((n - 1) >> 16);
    if (d > h + 1) {
        d = h + 1;
        n = static_cast<long long>(h + 2) * kSegmentRecords;
    }
    if (static_cast<int>(m_segments.size()) <= d) m_segments.resize(static_cast<size_t>(2 * d + 4), nullptr);
    if (d > h && (m_nCapacity == 0 || m_nCapacity - h * kSegmentRecords < kSegmentRecords))
        m_segments[h] = ResizeSegment(m_segments[h], kSegmentRecords);
    const int size = static_cast<int>(n - static_cast<long long>(d) * kSegmentRecords);
    m_segments[d] = ResizeSegment(d == h ? m_segments[h] : nullptr, size);
    m_nCapacity = static_cast<int>(n);
    return true;
}

int CXmlDocument::NewRecord() {
    if (m_nNextFree >= m_nCapacity) ReserveRecords(0);
    const int index = m_nNextFree++;
    Rec(index) = XmlElementRecord{};
    return index;
}

bool CXmlDocument::Parse() {
    const CString kept = m_strError;
    ResetCursor();
    m_nNextFree = 1;
    ReserveRecords(m_strText.GetLength() / 64 + 8);
    m_nDiscarded = 0;
    Rec(0) = XmlElementRecord{};

    int root = 0;
    if (m_strText.IsEmpty()) {
        m_strError = "Empty document";
    } else {
        XmlScanState st;
        st.text = m_strText.GetString();
        st.end = m_strText.GetLength();
        root = ParseElements(st, 0);
        Rec(0).length = m_strText.GetLength();
        if (!root) {
            m_strError = "No root element";
        } else {
            Rec(0).firstChild = root;
            if (Rec(root).nextSibling) m_strError = "Root element has sibling";
        }
    }
    ResetCursor();
    if (!kept.IsEmpty()) m_strError = m_strError.IsEmpty() ? kept : kept + ", " + m_strError;
    return !(Rec(0).flags & XML_SUBTREE_BAD) && root && !Rec(root).nextSibling;
}

inline __attribute__((always_inline)) void CXmlDocument::LinkLast(int parent, int record) {
    XmlElementRecord& r = Rec(record);
    r.parent = parent;
    r.nextSibling = 0;
    const int first = Rec(parent).firstChild;
    if (first) {
        const int last = Rec(first).previousSibling;
        Rec(last).nextSibling = record;
        r.previousSibling = last;
        Rec(first).previousSibling = record;
    } else {
        Rec(parent).firstChild = record;
        r.flags |= XML_FIRST_CHILD;
        r.previousSibling = record;
    }
}

// Closes the `count` innermost open elements (the innermost is m_scratch.back() after collection) as not
// ended below the open element `stop`. Their children become their following siblings under `stop`.
// Splicing from the outermost inwards gives the same tree as closing one at a time from the innermost,
// but moves every child once, so unclosed deep nesting stays linear.
void CXmlDocument::CloseNotEnded(int stop, int count) {
    bool contentBad = false;
    for (int i = 0; i < count; ++i) {
        const int e = m_scratch[static_cast<size_t>(count - 1 - i)];  // outermost first
        XmlElementRecord& r = Rec(e);
        r.flags |= XML_NOT_ENDED;
        r.endTagLength = 0;
        r.length = r.startTagLength;
        if (r.flags & XML_CONTENT_BAD) {
            r.flags &= ~XML_CONTENT_BAD;
            contentBad = true;
        }
        const int fc = r.firstChild;
        if (!fc) continue;
        const int lc = Rec(fc).previousSibling;
        for (int c = fc; c; c = Rec(c).nextSibling) Rec(c).parent = stop;
        Rec(fc).flags &= ~XML_FIRST_CHILD;
        // e is the last child of stop here: the outer ones were spliced in front of it.
        Rec(lc).nextSibling = r.nextSibling;
        Rec(fc).previousSibling = e;
        r.nextSibling = fc;
        r.firstChild = 0;
        Rec(Rec(stop).firstChild).previousSibling = lc;
    }
    if (contentBad) Rec(stop).flags |= XML_CONTENT_BAD;
}

int CXmlDocument::ParseElements(XmlScanState& st) { return ParseElements(st, 0); }

int CXmlDocument::ParseElements(XmlScanState& st, int top) {
    m_strError.Empty();
    const int base = Rec(top).depth;
    const char* s = st.text;
    std::vector<XmlToken> stack(6);
    int open = 0;
    int cur = top;  // innermost open element
    int first = 0;
    // An end tag ends the open element at stack position k (record e) and, unended, every one above it.
    auto endElement = [&](int k, int e, int tagStart, int tagLength) __attribute__((always_inline)) {
        XmlElementRecord& f = Rec(e);
        f.length = tagStart + tagLength - f.start;
        f.endTagLength = tagLength;
        if (k < open - 1) {
            const XmlToken& inner = stack[static_cast<size_t>(open - 1)];
            if (m_strError.IsEmpty())
                m_strError.Format("End tag '%s' at offset %d does not match start tag '%s' at offset %d",
                                  GetTokenText(st).GetString(), tagStart + 1,
                                  CString(s + inner.nameFirst, inner.nameLength).GetString(), Rec(cur).start);
            Rec(top).flags |= XML_SUBTREE_BAD;
            m_scratch.clear();
            for (int x = cur; x != e; x = Rec(x).parent) m_scratch.push_back(x);
            CloseNotEnded(e, static_cast<int>(m_scratch.size()));
        }
        open = k;
        cur = Rec(e).parent;
    };
    for (;;) {
        if (open == static_cast<int>(stack.size())) stack.resize(2 * stack.size() + 6);
        XmlToken& tok = stack[static_cast<size_t>(open)];
        // Text and white space change nothing here: step over them without making a token.
        int p = st.pos;
        if (p < st.end && s[p] != '<') st.pos = p = xml_scan::SkipText(s, p, st.end);
        // The end tag of the innermost element, written exactly as its name and '>': no need to scan it.
        if (open > 0 && p + 1 < st.end && s[p + 1] == '/' && s[p] == '<') {
            const XmlToken& inner = stack[static_cast<size_t>(open - 1)];
            const int gt = p + 2 + inner.nameLength;
            bool same = gt < st.end && s[gt] == '>';
            for (int i = 0; same && i < inner.nameLength; ++i) same = s[p + 2 + i] == s[inner.nameFirst + i];
            if (same) {
                st.pos = gt + 1;
                endElement(open - 1, cur, p, gt + 1 - p);
                continue;
            }
        }
        const bool startTag = p + 1 < st.end && s[p] == '<' && xml_scan::StartsTag(s[p + 1]) &&
                              xml_scan::ScanStartTag(st, tok, false);
        switch (startTag ? XML_TOKEN_START_TAG : xml_scan::ScanToken(st, tok, false)) {
        case XML_TOKEN_START_TAG: {
            if (m_nNextFree >= m_nCapacity) ReserveRecords(0);
            const int n = m_nNextFree++;
            if (!first) first = n;
            XmlElementRecord& r = Rec(n);
            r = XmlElementRecord{tok.start, 0, tok.length, 0, open + base, 0, 0, 0, 0, 0, 0};
            LinkLast(cur, n);
            if (tok.flags & XML_TOKEN_EMPTY_ELEMENT) {
                r.length = r.startTagLength;
            } else {
                ++open;
                cur = n;
            }
            break;
        }
        case XML_TOKEN_END_TAG: {
            int k = open - 1;
            int e = cur;
            const char* endName = s + st.nameFirst;
            const int endLength = st.nameLast - st.nameFirst + 1;
            while (k >= 0 && !xml_scan::MatchName(endName, endLength, s + stack[static_cast<size_t>(k)].nameFirst,
                                                  stack[static_cast<size_t>(k)].nameLength)) {
                --k;
                e = Rec(e).parent;
            }
            if (k < 0) {
                Rec(top).flags |= XML_SUBTREE_BAD;
                Rec(cur).flags |= XML_CONTENT_BAD;
                if (m_strError.IsEmpty())
                    m_strError.Format("No start tag for end tag '%s' at offset %d", GetTokenText(st).GetString(),
                                      tok.start);
                break;
            }
            endElement(k, e, tok.start, tok.length);
            break;
        }
        case XML_TOKEN_ERROR:
            Rec(top).flags |= XML_SUBTREE_BAD;
            Rec(cur).flags |= XML_CONTENT_BAD;
            if (m_strError.IsEmpty()) m_strError = tok.text;
            break;
        case XML_TOKEN_EOF:
            if (open > 0) {
                const XmlToken& inner = stack[static_cast<size_t>(open - 1)];
                if (m_strError.IsEmpty())
                    m_strError.Format("Element '%s' at offset %d not ended",
                                      CString(s + inner.nameFirst, inner.nameLength).GetString(), Rec(cur).start);
                Rec(top).flags |= XML_SUBTREE_BAD;
                m_scratch.clear();
                for (int x = cur; x != top; x = Rec(x).parent) m_scratch.push_back(x);
                CloseNotEnded(top, static_cast<int>(m_scratch.size()));
            }
            return first;
        default:
            break;
        }
    }
}
