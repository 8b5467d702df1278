// The document object, its segmented record index and the one-pass element parser.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "xml_chars.h"
#include "xml/xml_document.h"

namespace {

constexpr int kSegmentRecords = 0x10000;

// A streamed parse holds one child of the root at a time, within the window: room for as many elements as dense
// markup puts in the window, and no more than a large window needs. Many small streamed texts then never take a
// large block each.
int StreamRecordHint(int window) { return window / 16 + 8 < 4096 ? window / 16 + 8 : 4096; }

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
    m_nBlockRecords = 0;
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
// The inline readers in the header spell these layouts out.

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

bool CXmlDocument::StreamText(const TextSource& source, const ChildVisitor& visit, int window) {
    m_strText.Empty();
    m_strError.Empty();
    m_pSource = &source;
    m_bSourceEnded = false;
    m_bTooLong = false;
    m_nWindow = window > 1 ? window : 2;
    ReserveText(static_cast<size_t>(m_nWindow) + 1);
    struct Reset {
        const TextSource*& source;
        ~Reset() { source = nullptr; }
    } reset{m_pSource};
    FillWindow();
    return Parse(&visit);
}

void CXmlDocument::FillWindow() {
    for (int length = m_strText.GetLength(); !m_bSourceEnded && length < m_nWindow;) {
        const bool more = (*m_pSource)(m_strText, m_nWindow - length);
        const int now = m_strText.GetLength();
        if (!more || now == length) m_bSourceEnded = true;
        length = now;
    }
}

void CXmlDocument::MoreText() {
    if (m_bSourceEnded) return;
    const int length = m_strText.GetLength();
    if (length >= m_nWindow) {
        if (m_nWindow >= 0x7FFFFFFE) {  // an offset is an int: a longer window cannot be read
            m_bTooLong = true;
            m_bSourceEnded = true;
            return;
        }
        m_nWindow = length > 0x1FFFFFFF ? 0x7FFFFFFE : 2 * length;
        ReserveText(static_cast<size_t>(m_nWindow) + 1);
        m_nRecordHint = StreamRecordHint(m_nWindow);
    }
    FillWindow();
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
    // The block of the last segment may be larger than the segment (m_nBlockRecords, from the parse's
    // estimate): it then grows in place. Its pages beyond the records handed out are never touched.
    auto grow = [&](XmlStoredRecord* block, int records) {
        if (block && records <= m_nBlockRecords) return block;
        m_nBlockRecords = records > m_nRecordHint ? records : m_nRecordHint;
        if (m_nBlockRecords > kSegmentRecords) m_nBlockRecords = kSegmentRecords;
        return ResizeSegment(block, m_nBlockRecords);
    };
    if (d > h && (m_nCapacity == 0 || m_nCapacity - h * kSegmentRecords < kSegmentRecords))
        m_segments[h] = grow(m_segments[h], kSegmentRecords);
    const int size = static_cast<int>(n - static_cast<long long>(d) * kSegmentRecords);
    m_segments[d] = grow(d == h ? m_segments[h] : nullptr, size);
    m_nCapacity = static_cast<int>(n);
    return true;
}

int CXmlDocument::NewRecord() {
    if (m_nNextFree >= m_nCapacity) ReserveRecords(0);
    const int index = m_nNextFree++;
    Rec(index) = XmlStoredRecord{};
    return index;
}

bool CXmlDocument::Parse() { return Parse(nullptr); }

bool CXmlDocument::Parse(const ChildVisitor* visit) {
    const CString kept = m_strError;
    ResetCursor();
    m_nNextFree = 1;
    // Dense markup holds about one element in 16 bytes: room for that many is set aside (untouched until
    // used), so that growing the index beyond its first size moves nothing.
    m_nRecordHint = visit ? StreamRecordHint(m_nWindow) : m_strText.GetLength() / 16 + 8;
    ReserveRecords(visit ? 1024 : m_strText.GetLength() / 64 + 8);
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
        Rec(0).length = m_strText.GetLength();  // a streamed parse's visitor sees the whole document's extent
        m_pVisit = visit;
        m_bHandedOver = false;
        try {
            root = ParseElements(st, 0);
        } catch (...) {
            m_pVisit = nullptr;
            throw;
        }
        m_pVisit = nullptr;
        Rec(0).length = m_strText.GetLength();
        if (!root) {
            m_strError = "No root element";
        } else {
            Rec(0).firstChild = root;
            // A root left open takes its children along as following siblings; a streamed parse has
            // handed them over already, and reports what the whole parse would.
            if (Rec(root).nextSibling || (m_bHandedOver && HasFlag(root, XML_NOT_ENDED)))
                m_strError = "Root element has sibling";
        }
    }
    ResetCursor();
    if (m_bTooLong) m_strError = "Text too long";
    if (!kept.IsEmpty()) m_strError = m_strError.IsEmpty() ? kept : kept + ", " + m_strError;
    return !m_bTooLong && !HasFlag(0, XML_SUBTREE_BAD) && root && !Rec(root).nextSibling;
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
constexpr uint64_t NativeLowBytes(uint64_t mask) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return __builtin_bswap64(mask);
#else
    return mask;
#endif
}

inline uint64_t Load8(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The first n bytes (0 to 8) of a word as they lie in memory.
constexpr uint64_t FirstBytes(int n) { return NativeLowBytes(n >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * n)) - 1); }
constexpr uint64_t kFirstBytes[9] = {FirstBytes(0), FirstBytes(1), FirstBytes(2), FirstBytes(3), FirstBytes(4),
                                     FirstBytes(5), FirstBytes(6), FirstBytes(7), FirstBytes(8)};

// An element whose end tag has not been seen yet (or the parent of the parse, at the bottom of the stack).
// Its last child is kept here and written to its first child's previous-sibling link only when it closes:
// one write per parent instead of one per child.
// Its name follows its '<', at the record's start. The bytes its end tag is expected to hold after "</"
// (the name and '>', or a long name's first eight bytes) are kept as a word, so that the usual end tag
// is recognised by one compare.
struct OpenElement {
    XmlStoredRecord* rec;      // its record; both pointers are renewed when the index grows
    XmlStoredRecord* lastRec;  // its last child's record, null before the first
    int record;
    int nameLength;
    int firstChild;
    int lastChild;
    uint64_t endWord;
    uint64_t endMask;
};

// The end tag's word of a name of n bytes whose first eight bytes (as far as they are in the text) are
// word.
inline void SetEndWord(OpenElement& e, uint64_t word, int n) {
    if (n < 8) {
        e.endMask = FirstBytes(n + 1);
        e.endWord = (word & FirstBytes(n)) | NativeLowBytes(uint64_t{'>'} << (8 * n));
    } else {
        e.endMask = ~uint64_t{0};
        e.endWord = word;
    }
}

#if defined(__SSE2__)
// A start tag seen through a window of 32 bytes from the byte after its '<': the name's end, and the tag's
// end when the window shows it for certain. A tag with a byte from 0x80, a single quote or a name stop
// other than white space, '/' or '>' before its end is left to the general scan, as is one longer than the
// window.
struct WindowTag {
    int nameEnd;  // offset in the window; -1: use the general scan
    int after;    // offset in the window after the closing '>'
    bool closed;
};

inline uint32_t Mask32(__m128i lo, __m128i hi, char c) {
    const __m128i k = _mm_set1_epi8(c);
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(lo, k))) |
           static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(hi, k))) << 16;
}

// Name stops: control bytes, space and bytes from 0x80 (negative as signed bytes), '/' and '>'.
inline uint32_t NameStops(__m128i v) {
    const __m128i stops = _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x21)),
                                       _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('/')),
                                                    _mm_cmpeq_epi8(v, _mm_set1_epi8('>'))));
    return static_cast<uint32_t>(_mm_movemask_epi8(stops));
}

// Out of line: most tags have no attributes, and the loop that reads them stays small.
__attribute__((noinline)) WindowTag ScanWindowAttributes(const char* w, int i) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 16));
    // The first '>' outside double quotes ends the tag when nothing before it needs a closer look. Quotes
    // in the name are not quotes.
    const uint32_t from = ~((1u << i) - 1);
    uint32_t inside = Mask32(lo, hi, '"') & from;
    inside ^= inside << 1;
    inside ^= inside << 2;
    inside ^= inside << 4;
    inside ^= inside << 8;
    inside ^= inside << 16;  // set from an opening quote up to the byte before its closing one
    const uint32_t ends = Mask32(lo, hi, '>') & ~inside;
    if (!ends) return {-1, 0, false};
    const int g = __builtin_ctz(ends);
    const uint32_t high =
        static_cast<uint32_t>(_mm_movemask_epi8(lo)) | static_cast<uint32_t>(_mm_movemask_epi8(hi)) << 16;
    const uint32_t before = (1u << g) - 1;  // g < 32
    if ((high | Mask32(lo, hi, '\'')) & from & before) return {-1, 0, false};
    // The '/' right before the '>' lies outside quotes; it closes the tag after the name, white space or a
    // quote.
    bool closed = false;
    if (w[g - 1] == '/') {
        const char b = w[g - 2];
        closed = g - 1 == i || b == ' ' || b == '\t' || b == '\n' || b == '\r' || b == '"' || b == '\'';
    }
    return {i, g + 1, closed};
}
#endif

}  // namespace

int CXmlDocument::ParseElements(XmlScanState& st, int top) {
    m_strError.Empty();
    const char* s = st.text;  // a windowed parse moves both
    int end = st.end;
    const int base = Depth(top);
    // The innermost open element lives in `cur`; the ones around it wait on the stack, stk[0..open). The
    // rare paths (an end tag that is not the innermost's, an error, the end of the text) push it and work
    // on the stack alone.
    std::vector<OpenElement> store(16);
    OpenElement* stk = store.data();
    int open = 0;  // elements open below top
    auto push = [&](const OpenElement& e) __attribute__((always_inline)) {
        if (open == static_cast<int>(store.size())) {
            store.resize(2 * store.size() + 6);
            stk = store.data();
        }
        stk[open++] = e;
    };
    OpenElement cur{&Rec(top), nullptr, top, 0, Rec(top).firstChild, 0, 0, 0};
    if (cur.firstChild) {
        cur.lastChild = Rec(cur.firstChild).previousSibling;
        cur.lastRec = &Rec(cur.lastChild);
    }
    // Records are handed out in order and only here, so the first one created is the first one free now.
    // freeRec points to record nextFree; the records up to freeLimit follow it in its segment within the
    // capacity.
    int nextFree = m_nNextFree;
    const int firstFree = nextFree;
    XmlStoredRecord* freeRec = nullptr;
    int freeLimit = nextFree;
    // The record pointers of the open elements, taken again from their indices.
    auto renewOpen = [&]() {
        auto renew = [&](OpenElement& e) {
            e.rec = &Rec(e.record);
            e.lastRec = e.lastChild ? &Rec(e.lastChild) : nullptr;
        };
        renew(cur);
        for (int k = 0; k < open; ++k) renew(stk[k]);
    };
    // A new record index, and a growing index renews every record pointer held.
    auto refill = [&]() __attribute__((noinline)) {
        if (nextFree >= m_nCapacity) {
            m_nNextFree = nextFree;
            ReserveRecords(0);
            renewOpen();
        }
        freeRec = &Rec(nextFree);
        const int segmentEnd = ((nextFree >> 16) + 1) << 16;
        freeLimit = m_nCapacity < segmentEnd ? m_nCapacity : segmentEnd;
    };
    XmlToken tok;
    int p = st.pos;
    // A windowed parse (m_pSource) keeps the text from the root's start tag's end (keep) up to the first
    // child not yet handed over; what stood between is gone, shift bytes of it. Positions from keep on are
    // window positions; a report gives them as offsets in the whole text.
    int keep = INT_MAX;
    int keeper = 0;  // the element whose start tag ends at keep
    int shift = 0;
    auto reported = [&](int pos) { return pos < keep ? pos : pos + shift; };
    // Where a windowed parse starts again when it reaches the window's end before the text's: the state
    // after the last hand-over (or the start), with which nothing the visitor saw is parsed twice.
    struct Checkpoint {
        int p, open, nextFree;
        OpenElement cur, outer;
        XmlStoredRecord top, current;
        CString error;
    };
    std::optional<Checkpoint> checkpoint;
    auto windowMoved = [&]() {
        s = m_strText.GetString();
        end = m_strText.GetLength();
        st.text = s;
        st.end = end;
        st.reportBase = shift;
        Rec(0).length = end;
    };
    auto save = [&](int resumeAt) {
        checkpoint = Checkpoint{resumeAt, open, nextFree, cur, open ? stk[0] : cur, Rec(top), Rec(cur.record), m_strError};
    };
    if (m_pSource) save(p);
    // At the window's end: false when it is the text's end. Otherwise the parse goes back to the last
    // hand-over, the bytes of the children handed over before it make room in the window (it grows when
    // there are none) and more text comes in. Only the child cut by the window's end is parsed again.
    auto resumeWithMoreText = [&]() __attribute__((noinline)) {
        if (m_bSourceEnded) return false;
        Checkpoint& c = *checkpoint;
        p = c.p;
        open = c.open;
        if (open) stk[0] = c.outer;
        cur = c.cur;
        nextFree = c.nextFree;
        m_nNextFree = nextFree;
        Rec(top) = c.top;
        Rec(cur.record) = c.current;
        m_strError = c.error;
        renewOpen();
        refill();
        // Below the first top-level element only: a later one is an error, parsed in a window that grows.
        if (open == 1 && cur.record == keeper && p > keep) {
            char* const text = m_strText.GetBuffer(0);
            std::memmove(text + keep, text + p, static_cast<size_t>(end - p));
            m_strText.ReleaseBuffer(keep + end - p);
            shift += p - keep;
            p = keep;
            c.p = p;
        }
        MoreText();
        windowMoved();
        return true;
    };
    // A streamed parse hands the complete children of a top-level element to the visitor and reuses their
    // records. Only children are handed over: every one that was started is complete when its parent is
    // the innermost open element again. A windowed parse starts again from here (resumeAt) when it must.
    auto handOver = [&](int resumeAt) __attribute__((noinline)) {
        if (cur.lastChild != cur.firstChild) Rec(cur.firstChild).previousSibling = cur.lastChild;
        m_nNextFree = nextFree;
        m_nParent = 0;
        m_nCurrent = cur.record;
        m_nChild = 0;
        m_bCurrentIsElement = 1;
        m_bHandedOver = true;
        (*m_pVisit)(*this);
        ResetCursor();
        nextFree = cur.record + 1;
        m_nNextFree = nextFree;
        cur.rec->firstChild = 0;
        cur.firstChild = 0;
        cur.lastChild = 0;
        cur.lastRec = nullptr;
        refill();
        if (keep == INT_MAX) {
            keep = cur.rec->start + cur.rec->startTagLength;
            keeper = cur.record;
        }
        save(resumeAt);
    };
    // Writes the deferred last-child links from stack position k up, so the records alone describe the
    // tree there.
    auto settle = [&](int k) {
        for (; k < open; ++k)
            if (stk[k].lastChild) Rec(stk[k].firstChild).previousSibling = stk[k].lastChild;
    };
    // Closes the elements above stack position k as not ended, below the element at k.
    auto closeAbove = [&](int k) {
        settle(k);
        m_scratch.clear();
        for (int i = open - 1; i > k; --i) m_scratch.push_back(stk[i].record);
        CloseNotEnded(stk[k].record, static_cast<int>(m_scratch.size()));
        open = k + 1;
        OpenElement& e = stk[k];
        if (e.firstChild) {
            e.lastChild = Rec(e.firstChild).previousSibling;
            e.lastRec = &Rec(e.lastChild);
        }
    };
    auto nameFirst = [&](const OpenElement& e) { return e.rec->start + 1; };
    auto innerName = [&]() { return CString(s + nameFirst(stk[open - 1]), stk[open - 1].nameLength); };
    // Closes the innermost open element with the end tag at tagStart.
    auto endInnermost = [&](int tagStart, int tagLength) __attribute__((always_inline)) {
        if (open == 1 && cur.firstChild && m_pVisit && top == 0) handOver(tagStart);
        if (cur.lastChild != cur.firstChild) Rec(cur.firstChild).previousSibling = cur.lastChild;
        XmlStoredRecord& f = *cur.rec;
        f.length = tagStart + tagLength - f.start;
        // An open element's end-tag bits are still 0.
        if (static_cast<uint32_t>(tagLength) < kEndTagField.mask)
            f.packed |= static_cast<uint32_t>(tagLength);
        else
            SetEndTagLength(cur.record, tagLength);
        cur = stk[--open];
    };
    // Hands out the record of a start tag from p to after and links it as the innermost element's last
    // child; the element is complete (no end tag) when closed.
    auto startElement = [&](int after, bool closed) __attribute__((always_inline)) {
        if (nextFree == freeLimit) refill();
        const int n = nextFree++;
        XmlStoredRecord* const r = freeRec++;
        int previous = n;
        if (cur.lastRec) {
            cur.lastRec->nextSibling = n;
            previous = cur.lastChild;
        } else {
            cur.rec->firstChild = n;
            cur.firstChild = n;
        }
        cur.lastChild = n;
        cur.lastRec = r;
        const int length = after - p;
        const int depth = open + base;
        const uint32_t packed = depth < 0xFF ? static_cast<uint32_t>(depth) << kDepthField.shift : 0;
        *r = XmlStoredRecord{p, closed ? length : 0, length, packed, cur.record, 0, 0, previous};
        if (depth >= 0xFF) SetDepth(n, depth);
        return r;
    };
    // Makes the element just started the innermost open one.
    auto openElement = [&](XmlStoredRecord* r, int nameLength, uint64_t nameWord) __attribute__((always_inline)) {
        push(cur);
        cur.rec = r;
        cur.lastRec = nullptr;
        cur.record = cur.lastChild;
        cur.nameLength = nameLength;
        cur.firstChild = 0;
        cur.lastChild = 0;
        SetEndWord(cur, nameWord, nameLength);
    };
#if defined(__SSE2__)
    // Windows of this many bytes from a '<' are read at once.
    constexpr int kWindow = 34;
#endif
    for (;;) {
        // A scan that runs to the window's end may be cut by it, and every other one ends before it: at the
        // window's end nothing is handed over, the parse goes back for more text.
        if (p >= end && m_pSource && resumeWithMoreText()) continue;
        if (open == 1 && cur.firstChild && m_pVisit && top == 0) handOver(p);
        // Text and white space change nothing here: step over them without making a token.
        if (p < end && s[p] != '<') p = xml_scan::SkipText(s, p, end);
#if defined(__SSE2__)
        // A run of children that hold text only, each written "<name>text</name>" with a short name: each is
        // complete at once, and the run works in locals. Anything else ends the run before its record.
        if (p + kWindow <= end && xml_scan::StartsTag(s[p + 1]) && open + base < 0xFF) {
            int n = nextFree;
            XmlStoredRecord* r = freeRec;
            int lastChild = cur.lastChild;
            XmlStoredRecord* lastRec = cur.lastRec;
            const int parent = cur.record;
            const uint32_t packed = static_cast<uint32_t>(open + base) << kDepthField.shift;
            do {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + p + 1));
                const uint32_t stops = NameStops(v);
                const int i = __builtin_ctz(stops | 0x10000);
                if (i > 7 || s[p + 1 + i] != '>') break;
                // A short text ends inside the bytes already loaded.
                const uint32_t lt = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')))) >> i;
                const int q = lt ? p + 1 + i + __builtin_ctz(lt) : xml_scan::SkipText(s, p + 17, end);
                // The end tag holds the same name and '>'.
                if (q + 10 > end || s[q + 1] != '/' ||
                    ((Load8(s + q + 2) ^ static_cast<uint64_t>(_mm_cvtsi128_si64(v))) & kFirstBytes[i + 1]) != 0)
                    break;
                if (n == freeLimit) break;
                if (lastRec) {
                    lastRec->nextSibling = n;
                } else {
                    cur.rec->firstChild = n;
                    cur.firstChild = n;
                    lastChild = n;
                }
                const int after = q + i + 3;
                *r = XmlStoredRecord{p, after - p, i + 2, packed | static_cast<uint32_t>(i + 3), parent, 0, 0, lastChild};
                lastRec = r++;
                lastChild = n++;
                p = after;
                if (p + 16 > end) break;
                // Mostly a line break and indentation up to the next tag.
                const uint32_t next =
                    static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + p)), _mm_set1_epi8('<'))));
                p = next ? p + __builtin_ctz(next) : xml_scan::SkipText(s, p + 16, end);
            } while (p + kWindow <= end && xml_scan::StartsTag(s[p + 1]));
            nextFree = n;
            freeRec = r;
            cur.lastChild = lastChild;
            cur.lastRec = lastRec;
            if (p < end && s[p] != '<') p = xml_scan::SkipText(s, p, end);  // the run ended near the text's end
        }
        if (p + kWindow <= end) {
            const char c = s[p + 1];
            if (c == '/') {
                // The end tag of the innermost element, written exactly as its name and '>'.
                if (open && ((Load8(s + p + 2) ^ cur.endWord) & cur.endMask) == 0) {
                    const int gt = p + 2 + cur.nameLength;
                    if (cur.nameLength < 8 ||
                        (gt < end && s[gt] == '>' &&
                         std::memcmp(s + p + 10, s + nameFirst(cur) + 8, static_cast<size_t>(cur.nameLength - 8)) == 0)) {
                        endInnermost(p, gt + 1 - p);
                        p = gt + 1;
                        continue;
                    }
                }
            } else if (xml_scan::StartsTag(c)) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + p + 1));
                const uint64_t nameWord = static_cast<uint64_t>(_mm_cvtsi128_si64(v));
                const uint32_t stops = NameStops(v);
                const int i = stops ? __builtin_ctz(stops) : 16;
                const char d = s[p + 1 + i];
                WindowTag w{-1, 0, false};
                if (d == '>')
                    w = WindowTag{i, i + 1, false};
                else if (i < 16 && (d == ' ' || d == '\t' || d == '\n' || d == '\r' || d == '/'))
                    w = ScanWindowAttributes(s + p + 1, i);
                if (w.nameEnd >= 0) {
                    const int after = p + 1 + w.after;
                    XmlStoredRecord* const r = startElement(after, w.closed);
                    if (w.closed) {
                        p = after;
                        continue;
                    }
                    // The usual element holds text only: its end tag follows. It is complete at once and
                    // never waits on the stack.
                    int q = after;
                    if (q < end && s[q] != '<') q = xml_scan::SkipText(s, q, end);
                    const int nameLength = w.nameEnd;
                    if (q + 10 <= end && s[q + 1] == '/') {
                        const int gt = q + 2 + nameLength;
                        // The name's first eight bytes in one compare.
                        const bool same =
                            ((Load8(s + q + 2) ^ nameWord) & kFirstBytes[nameLength < 8 ? nameLength : 8]) == 0 &&
                            gt < end && s[gt] == '>' &&
                            (nameLength <= 8 ||
                             std::memcmp(s + q + 10, s + p + 9, static_cast<size_t>(nameLength - 8)) == 0);
                        if (same) {
                            const int tagLength = gt + 1 - q;
                            r->length = gt + 1 - p;
                            if (static_cast<uint32_t>(tagLength) < kEndTagField.mask)
                                r->packed |= static_cast<uint32_t>(tagLength);
                            else
                                SetEndTagLength(cur.lastChild, tagLength);
                            p = gt + 1;
                            continue;
                        }
                    }
                    openElement(r, nameLength, nameWord);
                    p = q;
                    continue;
                }
            }
        }
#endif
        if (p + 1 < end) {
            const char c = s[p + 1];
            // The end tag of the innermost element, written exactly as its name and '>': no need to scan it.
            if (c == '/') {
                if (open) {
                    const int gt = p + 2 + cur.nameLength;
                    const int curName = nameFirst(cur);
                    bool same = gt < end && s[gt] == '>';
                    for (int i = 0; same && i < cur.nameLength; ++i) same = s[p + 2 + i] == s[curName + i];
                    if (same) {
                        endInnermost(p, gt + 1 - p);
                        p = gt + 1;
                        continue;
                    }
                }
            } else if (xml_scan::StartsTag(c)) {
                bool closed = false;
                const int nameEnd = xml_scan::TagNameEnd(s, p + 1, end);
                const int after = nameEnd < end && s[nameEnd] == '>' ? nameEnd + 1
                                                                      : xml_scan::StartTagEnd(s, nameEnd, end, closed);
                if (after >= 0) {
                    XmlStoredRecord* const r = startElement(after, closed);
                    if (!closed) {
                        uint64_t nameWord = 0;
                        std::memcpy(&nameWord, s + p + 1, static_cast<size_t>(end - p - 1 < 8 ? end - p - 1 : 8));
                        openElement(r, nameEnd - p - 1, nameWord);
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
        // From here on the whole stack is on the stack, the innermost element on top.
        push(cur);
        m_nNextFree = nextFree;
        switch (kind) {
        case XML_TOKEN_END_TAG: {
            const char* endName = s + st.nameFirst;
            const int endLength = st.nameLast - st.nameFirst + 1;
            int k = open - 1;
            while (k > 0 && !xml_scan::MatchName(endName, endLength, s + nameFirst(stk[k]), stk[k].nameLength))
                --k;
            if (k == 0) {
                SetFlag(top, XML_SUBTREE_BAD);
                SetFlag(stk[open - 1].record, XML_CONTENT_BAD);
                if (m_strError.IsEmpty())
                    m_strError.Format("No start tag for end tag '%s' at offset %d", GetTokenText(st).GetString(),
                                      reported(tok.start));
            } else if (k + 1 < open) {
                if (m_strError.IsEmpty())
                    m_strError.Format("End tag '%s' at offset %d does not match start tag '%s' at offset %d",
                                      GetTokenText(st).GetString(), reported(tok.start) + 1, innerName().GetString(),
                                      reported(stk[open - 1].rec->start));
                SetFlag(top, XML_SUBTREE_BAD);
                closeAbove(k);
            }
            if (k > 0) {
                cur = stk[--open];
                endInnermost(tok.start, tok.length);
                continue;
            }
            break;
        }
        case XML_TOKEN_ERROR:
            SetFlag(top, XML_SUBTREE_BAD);
            SetFlag(stk[open - 1].record, XML_CONTENT_BAD);
            if (m_strError.IsEmpty()) m_strError = tok.text;
            break;
        case XML_TOKEN_EOF:
            // The window's end, not the text's: parse again from the last hand-over with more text.
            if (m_pSource && resumeWithMoreText()) continue;
            if (open > 1) {
                if (m_strError.IsEmpty())
                    m_strError.Format("Element '%s' at offset %d not ended", innerName().GetString(),
                                      reported(stk[open - 1].rec->start));
                SetFlag(top, XML_SUBTREE_BAD);
                closeAbove(0);
            }
            settle(0);
            return nextFree > firstFree ? firstFree : 0;
        default:  // a start tag is never left to the scanner
            break;
        }
        cur = stk[--open];
    }
}
