// The document object, its segmented record index and the one-pass element parser.
#include <cstdlib>
#include <cstring>
#include <new>

#include "XmlChars.h"
#include "xml/XmlDocument.h"

namespace {

constexpr int kSegmentRecords = 0x10000;


// Where a flag of XmlElementRecord::flags is kept in the packed word.
constexpr uint32_t StoredFlag(uint32_t flag) {
    return flag == XML_NOT_ENDED     ? 1u << 28
           : flag == XML_CONTENT_BAD ? 1u << 29
           : flag == XML_SUBTREE_BAD ? 1u << 30
           : flag == XML_DISCARDED   ? 1u << 31
                                     : 0;
}
constexpr uint32_t kKeptFlags[] = {XML_NOT_ENDED, XML_CONTENT_BAD, XML_SUBTREE_BAD, XML_DISCARDED};

// Records are plain data: segments live in malloc'd blocks so that a growing segment can be realloc'd,
// which moves a large block's pages instead of copying them. A record is cleared when it is handed out,
// so pages that are never used are never touched.
XmlStoredRecord* ResizeSegment(XmlStoredRecord* segment, int count) {
    void* p = std::realloc(segment, sizeof(XmlStoredRecord) * static_cast<size_t>(count));
    if (!p) throw std::bad_alloc();
    return static_cast<XmlStoredRecord*>(p);
}

}  // namespace

CXmlDocument::CXmlDocument() { Parse(); }

CXmlDocument::~CXmlDocument() { DeleteRecords(); }

void CXmlDocument::DeleteRecords() {
    for (XmlStoredRecord* segment : m_segments) std::free(segment);
    m_segments.clear();
    m_segments.shrink_to_fit();
    m_nCapacity = 0;
    m_nNextFree = 0;
    m_nDiscarded = 0;
    m_wideEndTags.clear();
    m_wideIndents.clear();
    m_wideDepths.clear();
    ResetCursor();
}

const CXmlDocument::PackedField CXmlDocument::kEndTagField{0, 0xFFF, &CXmlDocument::m_wideEndTags};
const CXmlDocument::PackedField CXmlDocument::kIndentField{12, 0xFF, &CXmlDocument::m_wideIndents};
const CXmlDocument::PackedField CXmlDocument::kDepthField{20, 0xFF, &CXmlDocument::m_wideDepths};

int CXmlDocument::Packed(int index, const PackedField& field) const {
    const uint32_t bits = Rec(index).packed >> field.shift & field.mask;
    return bits == field.mask ? (this->*field.wide).at(index) : static_cast<int>(bits);
}

void CXmlDocument::SetPacked(int index, const PackedField& field, int value) {
    auto bits = static_cast<uint32_t>(value);
    if (bits >= field.mask) {
        (this->*field.wide)[index] = value;
        bits = field.mask;
    }
    uint32_t& packed = Rec(index).packed;
    packed = (packed & ~(field.mask << field.shift)) | bits << field.shift;
}

int CXmlDocument::EndTagLength(int index) const { return Packed(index, kEndTagField); }
void CXmlDocument::SetEndTagLength(int index, int length) { SetPacked(index, kEndTagField, length); }
int CXmlDocument::Indentation(int index) const { return Packed(index, kIndentField); }
void CXmlDocument::SetIndentation(int index, int tabs) { SetPacked(index, kIndentField, tabs); }
int CXmlDocument::Depth(int index) const { return Packed(index, kDepthField); }
void CXmlDocument::SetDepth(int index, int depth) { SetPacked(index, kDepthField, depth); }

bool CXmlDocument::HasFlag(int index, uint32_t flag) const { return Rec(index).packed & StoredFlag(flag); }

void CXmlDocument::SetFlag(int index, uint32_t flag, bool on) {
    if (on)
        Rec(index).packed |= StoredFlag(flag);
    else
        Rec(index).packed &= ~StoredFlag(flag);
}

std::optional<XmlElementRecord> CXmlDocument::GetRecord(int index) const {
    if (!IsRecord(index)) return std::nullopt;
    const XmlStoredRecord& r = Rec(index);
    uint32_t flags = 0;
    for (const uint32_t f : kKeptFlags)
        if (HasFlag(index, f)) flags |= f;
    if (index != 0 && !HasFlag(index, XML_DISCARDED) && Rec(r.parent).firstChild == index) flags |= XML_FIRST_CHILD;
    return XmlElementRecord{r.start,        r.length,      r.startTagLength,     EndTagLength(index),
                            Depth(index),   flags,         r.parent,
                            r.firstChild,   r.nextSibling, r.previousSibling,    Indentation(index)};
}

bool CXmlDocument::SetText(const char* text) {
    m_strText = text ? text : "";
    m_strError.Empty();
    return Parse();
}

bool CXmlDocument::SetText(CString&& text) {
    m_strText = std::move(text);
    m_strError.Empty();
    return Parse();
}

void CXmlDocument::ReserveText(size_t bytes) {
    const int length = m_strText.GetLength();
    if (bytes <= m_strText.str().capacity() || bytes > 0x7FFFFFFE) return;
    m_strText.GetBuffer(static_cast<int>(bytes));
    m_strText.ReleaseBuffer(length);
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
    Rec(index) = XmlStoredRecord{};
    return index;
}

bool CXmlDocument::Parse() {
    const CString kept = m_strError;
    ResetCursor();
    m_nNextFree = 1;
    ReserveRecords(m_strText.GetLength() / 64 + 8);
    m_nDiscarded = 0;
    m_wideEndTags.clear();
    m_wideIndents.clear();
    m_wideDepths.clear();
    Rec(0) = XmlStoredRecord{};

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
    return !HasFlag(0, XML_SUBTREE_BAD) && root && !Rec(root).nextSibling;
}

// Closes the `count` innermost open elements (the innermost is m_scratch.front()) as not ended below the
// open element `stop`. Their children become their following siblings under `stop`.
// Splicing from the outermost inwards gives the same tree as closing one at a time from the innermost,
// but moves every child once, so unclosed deep nesting stays linear.
void CXmlDocument::CloseNotEnded(int stop, int count) {
    bool contentBad = false;
    for (int i = 0; i < count; ++i) {
        const int e = m_scratch[static_cast<size_t>(count - 1 - i)];  // outermost first
        SetFlag(e, XML_NOT_ENDED);
        SetEndTagLength(e, 0);
        XmlStoredRecord& r = Rec(e);
        r.length = r.startTagLength;
        if (HasFlag(e, XML_CONTENT_BAD)) {
            SetFlag(e, XML_CONTENT_BAD, false);
            contentBad = true;
        }
        const int fc = r.firstChild;
        if (!fc) continue;
        const int lc = Rec(fc).previousSibling;
        for (int c = fc; c; c = Rec(c).nextSibling) Rec(c).parent = stop;
        // e is the last child of stop here: the outer ones were spliced in front of it.
        Rec(lc).nextSibling = r.nextSibling;
        Rec(fc).previousSibling = e;
        r.nextSibling = fc;
        r.firstChild = 0;
        Rec(Rec(stop).firstChild).previousSibling = lc;
    }
    if (contentBad) SetFlag(stop, XML_CONTENT_BAD);
}

int CXmlDocument::ParseElements(XmlScanState& st) { return ParseElements(st, 0); }

namespace {

// The mask of the first bytes in memory, given as the mask of the low bytes of a little-endian word.
inline uint64_t NativeLowBytes(uint64_t mask) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return __builtin_bswap64(mask);
#else
    return mask;
#endif
}

// An element whose end tag has not been seen yet (or the parent of the parse, at the bottom of the stack).
// Its last child is kept here and written to its first child's previous-sibling link only when it closes:
// one write per parent instead of one per child.
// Its name follows its '<', at the record's start.
struct OpenElement {
    int record;
    int nameLength;
    int firstChild;
    int lastChild;
};

}  // namespace

int CXmlDocument::ParseElements(XmlScanState& st, int top) {
    m_strError.Empty();
    const char* const s = st.text;
    const int end = st.end;
    const int base = Depth(top);
    // The innermost open element lives in locals; the ones around it wait on the stack. The rare paths
    // (an end tag that is not the innermost's, an error, the end of the text) push it and work on the
    // stack alone.
    std::vector<OpenElement> stack;
    stack.reserve(16);
    OpenElement cur{top, 0, Rec(top).firstChild, 0};
    if (cur.firstChild) cur.lastChild = Rec(cur.firstChild).previousSibling;
    int open = 0;  // elements open below top: the stack's size
    int nextFree = m_nNextFree;
    int capacity = m_nCapacity;
    XmlStoredRecord* const* segments = m_segments.data();  // changes only when the index grows
    auto rec = [&](int index) -> XmlStoredRecord& { return segments[index >> 16][index & 0xFFFF]; };
    // Records are handed out in order and only here, so the first one created is the first one free now.
    const int firstFree = nextFree;
    XmlToken tok;
    // Writes the deferred last-child links from stack position k up, so the records alone describe the
    // tree there.
    auto settle = [&](size_t k) {
        for (; k < stack.size(); ++k)
            if (stack[k].lastChild) Rec(stack[k].firstChild).previousSibling = stack[k].lastChild;
    };
    // Closes the elements above stack position k as not ended, below the element at k.
    auto closeAbove = [&](size_t k) {
        settle(k);
        m_scratch.clear();
        for (size_t i = stack.size() - 1; i > k; --i) m_scratch.push_back(stack[i].record);
        CloseNotEnded(stack[k].record, static_cast<int>(m_scratch.size()));
        stack.resize(k + 1);
        if (stack[k].firstChild) stack[k].lastChild = Rec(stack[k].firstChild).previousSibling;
    };
    auto nameFirst = [&](const OpenElement& e) { return Rec(e.record).start + 1; };
    auto innerName = [&]() { return CString(s + nameFirst(stack.back()), stack.back().nameLength); };
    // Closes the innermost open element with the end tag at tagStart.
    auto endInnermost = [&](int tagStart, int tagLength) __attribute__((always_inline)) {
        if (cur.lastChild != cur.firstChild) rec(cur.firstChild).previousSibling = cur.lastChild;
        XmlStoredRecord& f = rec(cur.record);
        f.length = tagStart + tagLength - f.start;
        // An open element's end-tag bits are still 0.
        if (static_cast<uint32_t>(tagLength) < kEndTagField.mask)
            f.packed |= static_cast<uint32_t>(tagLength);
        else
            SetEndTagLength(cur.record, tagLength);
        cur = stack.back();
        stack.pop_back();
        --open;
    };
    int p = st.pos;
    for (;;) {
        // Text and white space change nothing here: step over them without making a token.
        if (p < end && s[p] != '<') p = xml_scan::SkipText(s, p, end);
        if (p + 1 < end) {
            const char c = s[p + 1];
            // The end tag of the innermost element, written exactly as its name and '>': no need to scan it.
            if (c == '/' && !stack.empty()) {
                const int gt = p + 2 + cur.nameLength;
                const int curName = rec(cur.record).start + 1;
                bool same;
                if (cur.nameLength < 8 && p + 10 <= end && curName + 8 <= end) {
                    // Most names are short: one word compares them.
                    uint64_t a, b;
                    std::memcpy(&a, s + p + 2, sizeof a);
                    std::memcpy(&b, s + curName, sizeof b);
                    const uint64_t mask = (uint64_t{1} << (8 * cur.nameLength)) - 1;
                    same = ((a ^ b) & NativeLowBytes(mask)) == 0 && s[gt] == '>';
                } else {
                    same = gt < end && s[gt] == '>';
                    for (int i = 0; same && i < cur.nameLength; ++i) same = s[p + 2 + i] == s[curName + i];
                }
                if (same) {
                    endInnermost(p, gt + 1 - p);
                    p = gt + 1;
                    continue;
                }
            } else if (xml_scan::StartsTag(c)) {
                const int nameEnd = xml_scan::TagNameEnd(s, p + 1, end);
                bool closed = false;
                const int after =
                    nameEnd < end && s[nameEnd] == '>' ? nameEnd + 1 : xml_scan::StartTagEnd(s, nameEnd, end, closed);
                if (after >= 0) {
                    if (nextFree >= capacity) {
                        m_nNextFree = nextFree;
                        ReserveRecords(0);
                        capacity = m_nCapacity;
                        segments = m_segments.data();
                    }
                    const int n = nextFree++;
                    int previous = n;
                    if (cur.lastChild) {
                        rec(cur.lastChild).nextSibling = n;
                        previous = cur.lastChild;
                    } else {
                        rec(cur.record).firstChild = n;
                        cur.firstChild = n;
                    }
                    cur.lastChild = n;
                    const int length = after - p;
                    const int depth = open + base;
                    const uint32_t packed = depth < 0xFF ? static_cast<uint32_t>(depth) << kDepthField.shift : 0;
                    rec(n) = XmlStoredRecord{p, closed ? length : 0, length, packed, cur.record, 0, 0, previous};
                    if (depth >= 0xFF) SetDepth(n, depth);
                    if (!closed) {
                        stack.push_back(cur);
                        cur = OpenElement{n, nameEnd - p - 1, 0, 0};
                        ++open;
                    }
                    p = after;
                    continue;
                }
            }
        }
        st.pos = p;
        const int kind = xml_scan::ScanToken(st, tok, false);
        p = st.pos;
        if (kind == XML_TOKEN_TEXT || kind == XML_TOKEN_SPACE || kind == XML_TOKEN_CDATA || kind == XML_TOKEN_PI ||
            kind == XML_TOKEN_COMMENT || kind == XML_TOKEN_DECLARATION)
            continue;
        // From here on the whole stack is in `stack`, the innermost element on top.
        stack.push_back(cur);
        m_nNextFree = nextFree;
        switch (kind) {
        case XML_TOKEN_END_TAG: {
            const char* endName = s + st.nameFirst;
            const int endLength = st.nameLast - st.nameFirst + 1;
            size_t k = stack.size() - 1;
            while (k > 0 && !xml_scan::MatchName(endName, endLength, s + nameFirst(stack[k]), stack[k].nameLength))
                --k;
            if (k == 0) {
                SetFlag(top, XML_SUBTREE_BAD);
                SetFlag(stack.back().record, XML_CONTENT_BAD);
                if (m_strError.IsEmpty())
                    m_strError.Format("No start tag for end tag '%s' at offset %d", GetTokenText(st).GetString(),
                                      tok.start);
            } else if (k + 1 < stack.size()) {
                if (m_strError.IsEmpty())
                    m_strError.Format("End tag '%s' at offset %d does not match start tag '%s' at offset %d",
                                      GetTokenText(st).GetString(), tok.start + 1, innerName().GetString(),
                                      Rec(stack.back().record).start);
                SetFlag(top, XML_SUBTREE_BAD);
                closeAbove(k);
            }
            if (k > 0) {
                cur = stack.back();
                stack.pop_back();
                open = static_cast<int>(stack.size());
                endInnermost(tok.start, tok.length);
                continue;
            }
            break;
        }
        case XML_TOKEN_ERROR:
            SetFlag(top, XML_SUBTREE_BAD);
            SetFlag(stack.back().record, XML_CONTENT_BAD);
            if (m_strError.IsEmpty()) m_strError = tok.text;
            break;
        case XML_TOKEN_EOF:
            if (stack.size() > 1) {
                if (m_strError.IsEmpty())
                    m_strError.Format("Element '%s' at offset %d not ended", innerName().GetString(),
                                      Rec(stack.back().record).start);
                SetFlag(top, XML_SUBTREE_BAD);
                closeAbove(0);
            }
            settle(0);
            return nextFree > firstFree ? firstFree : 0;
        default:  // a start tag is never left to the scanner
            break;
        }
        cur = stack.back();
        stack.pop_back();
        open = static_cast<int>(stack.size());
    }
}
