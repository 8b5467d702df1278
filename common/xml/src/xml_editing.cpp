// Editing in place: every change to the text moves the records behind it, so the index stays valid
// without a new parse.
#include <cstring>
#include <functional>
#include <string_view>

#include "xml_chars.h"
#include "xml/xml_document.h"

using xml_chars::CharLen;
using xml_chars::IsSpace;

namespace {

const char kLineBreak[] = "\r\n";

// Appends n bytes at out and answers the place after them. The pieces of an element are mostly a few bytes:
// those are copied in two overlapping words instead of a call.
char* Put(char* out, const char* bytes, size_t n) {
    if (n >= 8 && n <= 16) {
        std::memcpy(out, bytes, 8);
        std::memcpy(out + n - 8, bytes + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(out, bytes, 4);
        std::memcpy(out + n - 4, bytes + n - 4, 4);
    } else if (n < 4) {
        for (size_t i = 0; i < n; ++i) out[i] = bytes[i];
    } else {
        std::memcpy(out, bytes, n);
    }
    return out + n;
}

// n tab characters (an indentation: a few).
char* PutTabs(char* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = '\t';
    return out + n;
}

char* Put(char* out, const CString& text) { return Put(out, text.GetString(), static_cast<size_t>(text.GetLength())); }

// A value as markup: the text itself when it holds nothing to escape (the usual case, without a copy),
// else its escaped form kept in store.
// Values are mostly short: one pass over the bytes finds the end and anything to escape, where the
// library's search and length would each set up for long texts.
constexpr xml_scan::ByteSet kEscapeStop = [] {
    xml_scan::ByteSet set = xml_scan::MakeSet("<&>", false);
    set[0] = true;
    return set;
}();
constexpr xml_scan::ByteSet kEscapeQuotesStop = [] {
    xml_scan::ByteSet set = xml_scan::MakeSet("<&>'\"", false);
    set[0] = true;
    return set;
}();

std::string_view EscapedView(const char* value, int flags, CString& store) {
    if (!value) return {};
    const xml_scan::ByteSet& stop = flags & XML_ESCAPE_QUOTES ? kEscapeQuotesStop : kEscapeStop;
    const char* p = value;
    while (!xml_scan::At(stop, *p)) ++p;
    if (!*p) return {value, static_cast<size_t>(p - value)};
    store = CXmlDocument::Escape(value, flags);
    return {store.GetString(), static_cast<size_t>(store.GetLength())};
}

// The edits write names and values straight into the document's text, which may move: one taken from that
// text itself is copied first.
const char* Outside(const CString& own, const char* text, CString& store) {
    const std::less<const char*> before;
    const char* const b = own.GetString();
    if (!text || before(text, b) || before(b + own.GetLength(), text)) return text;
    store = text;
    return store.GetString();
}

// Bytes that every scanner keeps inside a name and that stop none of them: ASCII letters, digits, "-_.:".
constexpr xml_scan::ByteSet kSimpleNameBytes =
    xml_scan::MakeSet("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.:", false);

bool IsSimpleNameByte(char c) { return xml_scan::At(kSimpleNameBytes, c); }

// Where a line inserted at point starts when only white space stands between point and the next tag (or
// the end): back over the parent's indentation, but only over tabs, so a shallower line cannot pull the
// insertion into an element. Before a parent's end tag the point is that tag itself, and its line's tabs
// stand in front of it.
int LineStart(const char* s, int length, int point, int indentation) {
    int q = point;
    while (q < length && IsSpace(s[q])) ++q;
    if (q < length && s[q] != '<') return point;
    for (int k = 0; k < indentation && q > 0 && s[q - 1] == '\t'; ++k) --q;
    return q;
}

// The length of the name at pos when it is simple and ends where the name scan stops (so that scan finds
// the same), else 0.
int SimpleNameLength(const char* s, int pos, int end) {
    int q = pos;
    while (q < end && IsSimpleNameByte(s[q])) ++q;
    return q == end || xml_scan::At(xml_scan::kScanNameStop, s[q]) ? q - pos : 0;
}

}  // namespace

CString CXmlDocument::Escape(const char* text, int flags) {
    if (!text || !*text) return CString();
    const int end = static_cast<int>(std::strlen(text));
    // None of the bytes that are escaped can be the second byte of a character, so a text without any of
    // them comes out as it is.
    const bool quotes = flags & XML_ESCAPE_QUOTES;
    if (!std::strpbrk(text, quotes ? "<&>'\"" : "<&>")) return CString(text, end);
    CString result;
    char* out = result.GetBuffer(end * 6);  // "&quot;" is the longest replacement
    int n = 0;
    auto put = [&](const char* s) {
        const size_t len = std::strlen(s);
        std::memcpy(out + n, s, len);
        n += static_cast<int>(len);
    };
    for (int i = 0; i < end;) {
        const int len = CharLen(text, i, end);
        const char c = text[i];
        if (len == 1 && c == '<')
            put("&lt;");
        else if (len == 1 && c == '&')
            put("&amp;");
        else if (len == 1 && c == '>')
            put("&gt;");
        else if (len == 1 && quotes && c == '\'')
            put("&apos;");
        else if (len == 1 && quotes && c == '"')
            put("&quot;");
        else {
            std::memcpy(out + n, text + i, static_cast<size_t>(len));
            n += len;
        }
        i += len;
    }
    result.ReleaseBuffer(n);
    return result;
}

void CXmlDocument::ReserveToGrow(int length) {
    // Geometric growth keeps a writer's appends amortised linear.
    if (static_cast<size_t>(length) > m_strText.str().capacity())
        ReserveText(static_cast<size_t>(length) + static_cast<size_t>(length / 2) + 128);
}

char* CXmlDocument::OpenGap(int& offset, int count, int inserted) {
    const int old = m_strText.GetLength();
    if (offset < 0) offset = 0;
    if (offset > old) offset = old;
    if (count < 0) count = 0;
    if (count > old - offset) count = old - offset;
    const int length = old - count + inserted;
    ReserveToGrow(length);
    const auto tail = static_cast<size_t>(old - offset - count);
    if (length >= old) {
        char* buf = m_strText.GetBufferSetLength(length);
        std::memmove(buf + offset + inserted, buf + offset + count, tail);
        return buf + offset;
    }
    char* buf = m_strText.GetBuffer(old);
    std::memmove(buf + offset + inserted, buf + offset + count, tail);
    m_strText.ReleaseBuffer(length);  // shrinking in place: buf stays valid
    return buf + offset;
}

void CXmlDocument::ReplaceRange(int offset, int count, const CString& text) {
    Put(OpenGap(offset, count, text.GetLength()), text);
}

namespace {

// Calls f on every record below root, in document order, without recursion.
template <class Rec, class F>
void ForEachDescendant(Rec&& rec, int root, F&& f) {
    int e = rec(root).firstChild;
    while (e) {
        f(e);
        if (rec(e).firstChild) {
            e = rec(e).firstChild;
            continue;
        }
        while (e != root && !rec(e).nextSibling) e = rec(e).parent;
        if (e == root) break;
        e = rec(e).nextSibling;
    }
}

}  // namespace

namespace {

// The starts of the elements after record (and of its children unless skipped) move by difference, and its
// ancestors grow by it; rec reaches a record.
template <class Rec>
void Shift(Rec&& rec, int record, int difference, bool skipChildren) {
    auto shift = [&](int i) { rec(i).start += difference; };
    if (!skipChildren) ForEachDescendant(rec, record, shift);
    for (int x = record;;) {
        for (int s = rec(x).nextSibling; s; s = rec(s).nextSibling) {
            shift(s);
            ForEachDescendant(rec, s, shift);
        }
        const int p = rec(x).parent;
        rec(p).length += difference;
        if (p == 0) break;
        x = p;
    }
}

}  // namespace

void CXmlDocument::ShiftFollowing(int record, int difference, bool skipChildren) {
    if (!IsRecord(record) || Rec(record).startTagLength == 0 || difference == 0) return;
    // A writer's document fits in the first segment: its records are then reached without the table.
    if (m_nNextFree <= 0x10000) {
        XmlStoredRecord* const first = m_segments[0];
        Shift([first](int i) -> XmlStoredRecord& { return first[i]; }, record, difference, skipChildren);
    } else {
        Shift([this](int i) -> XmlStoredRecord& { return Rec(i); }, record, difference, skipChildren);
    }
}

void CXmlDocument::LinkElement(int parent, int sibling, int record) {
    if (!IsRecord(parent) || !IsRecord(sibling) || record <= 0 || !IsRecord(record)) return;
    // The first-child flag follows from the links.
    XmlStoredRecord& n = Rec(record);
    n.parent = parent;
    if (sibling) {
        XmlStoredRecord& s = Rec(sibling);
        n.nextSibling = s.nextSibling;
        if (s.nextSibling)
            Rec(s.nextSibling).previousSibling = record;
        else
            Rec(Rec(parent).firstChild).previousSibling = record;
        s.nextSibling = record;
        n.previousSibling = sibling;
    } else {
        const int former = Rec(parent).firstChild;
        Rec(parent).firstChild = record;
        if (former) {
            XmlStoredRecord& f = Rec(former);
            n.nextSibling = former;
            n.previousSibling = f.previousSibling;
            f.previousSibling = record;
        } else {
            n.nextSibling = 0;
            n.previousSibling = record;
        }
    }
    if (parent) SetDepth(record, Depth(parent) + 1);
}

CXmlDocument::NodePlace CXmlDocument::PlaceNodeText(int parent, int& sibling, int flags, const char* text,
                                                     int textLength, bool terminated) {
    const char* s = m_strText.GetString();
    const int length = m_strText.GetLength();
    const bool top = parent == 0;
    // Field by field: a copy of the whole record would wait for the stores that just changed it.
    struct {
        int start, length, startTagLength, firstChild;
    } const p = {Rec(parent).start, Rec(parent).length, Rec(parent).startTagLength, Rec(parent).firstChild};
    const int pEndTag = EndTagLength(parent), pIndent = Indentation(parent);
    const bool noBreak = flags & XML_INSERT_NO_BREAK;
    const int breakLength = noBreak ? 0 : 2;  // the text ends with its line break when there is one
    const bool emptyNoEnd = !top && p.startTagLength == p.length;
    const bool emptyContent = !top && p.length == p.startTagLength + pEndTag;

    int point = -1;
    if (sibling)
        point = Rec(sibling).start + Rec(sibling).length;
    else if (!emptyNoEnd)
        point = top ? length : p.start + p.length - pEndTag;
    if (point >= 0 && !noBreak) point = LineStart(s, length, point, pIndent);
    if (!sibling && p.firstChild) sibling = Rec(p.firstChild).previousSibling;

    NodePlace place{0, 0};
    if (emptyNoEnd) {
        // <x/> (or an <x> never ended) receives content: it becomes <x>, the content and </x>.
        XmlScanState st;
        st.text = s;
        st.end = length;
        st.pos = p.start + pIndent + 1;
        const int simple = SimpleNameLength(s, st.pos, length);
        if (simple > 0) {
            st.nameFirst = st.pos;
            st.nameLast = st.pos + simple - 1;
        } else {
            ScanName(st);
        }
        const int nameLength = st.nameLast >= st.nameFirst ? st.nameLast - st.nameFirst + 1 : 0;
        int at = p.start + p.startTagLength - 2;
        if (HasFlag(parent, XML_NOT_ENDED) || at < p.start || s[at] != '/') {
            ++at;  // before the '>'
            SetFlag(parent, XML_NOT_ENDED, false);
        } else {
            place.replaced = 1;
            Rec(parent).startTagLength -= 1;
        }
        const int lead = 1 + breakLength;
        char* out = OpenGap(at, place.replaced, lead + textLength + pIndent + 2 + nameLength);
        out = Put(out, ">", 1);
        out = Put(out, kLineBreak, static_cast<size_t>(breakLength));
        out = Put(out, text, static_cast<size_t>(textLength));
        out = Put(PutTabs(out, pIndent), "</", 2);
        // The name stands in the start tag, in front of the edit: the gap did not move it.
        Put(out, m_strText.GetString() + st.nameFirst, static_cast<size_t>(nameLength));
        SetEndTagLength(parent, nameLength + 3);
        place.offset = at + lead;
    } else if (emptyContent) {
        int at = p.start + p.startTagLength;
        Put(Put(OpenGap(at, 0, 2 + textLength), kLineBreak, 2), text, static_cast<size_t>(textLength));
        place.offset = at + 2;
    } else if (terminated) {
        // The usual edit of a writer: one call moves what follows and copies the text, nothing is filled.
        ReserveToGrow(length + textLength);
        m_strText.Insert(point, text, textLength);
        place.offset = point;
    } else {
        Put(OpenGap(point, 0, textLength), text, static_cast<size_t>(textLength));
        place.offset = point;
    }
    return place;
}

int CXmlDocument::InsertNodeText(int parent, int& sibling, XmlInsertion& ins) {
    if (!IsRecord(parent) || !IsRecord(sibling)) return 0;
    if (!(ins.flags & XML_INSERT_NO_BREAK)) ins.text += kLineBreak;
    const NodePlace place =
        PlaceNodeText(parent, sibling, ins.flags, ins.text.GetString(), ins.text.GetLength(), false);
    ins.offset = place.offset;
    return place.replaced;
}

bool CXmlDocument::AppendElement(const char* name, const char* value, int flags) {
    if ((flags & XML_INSERT_CHILD) && !m_nCurrent) return false;
    if (m_nNextFree == 0) return false;  // records deleted: there is no document record to insert under
    if (!name) name = "";
    const bool child = flags & XML_INSERT_CHILD;
    const int parent = child ? m_nCurrent : m_nParent;
    int sibling = child ? m_nChild : m_nCurrent;

    const int record = NewRecord();
    const int d = m_nIndentDepth;
    const auto nameLength = static_cast<int>(std::strlen(name));
    CString store;
    const std::string_view escaped = EscapedView(value, 0, store);
    const auto valueLength = static_cast<int>(escaped.size());
    int length, startTagLength, endTagLength = 0;
    if (valueLength) {
        length = d + 2 * nameLength + valueLength + 5;
        startTagLength = d + nameLength + 2;
        endTagLength = nameLength + 3;
    } else {
        length = startTagLength = d + nameLength + 3;
    }

    // The element's line, built apart (so a name or value taken from this text stays valid) and put in
    // place with one edit.
    const int lineLength = length + ((flags & XML_INSERT_NO_BREAK) ? 0 : 2);
    char local[256];
    CString large;
    char* const line = lineLength < static_cast<int>(sizeof local) ? local : large.GetBuffer(lineLength);
    char* out = Put(PutTabs(line, d), "<", 1);
    out = Put(out, name, static_cast<size_t>(nameLength));
    if (valueLength) {
        out = Put(out, ">", 1);
        out = Put(out, escaped.data(), escaped.size());
        out = Put(out, "</", 2);
        out = Put(out, name, static_cast<size_t>(nameLength));
        out = Put(out, ">", 1);
    } else {
        out = Put(out, "/>", 2);
    }
    if (lineLength > length) out = Put(out, kLineBreak, 2);
    *out = '\0';

    XmlStoredRecord& r = Rec(record);
    r.length = length;
    r.startTagLength = startTagLength;
    SetEndTagLength(record, endTagLength);
    SetIndentation(record, d);
    const int before = m_strText.GetLength();
    Rec(record).start = PlaceNodeText(parent, sibling, flags, line, lineLength, true).offset;
    LinkElement(parent, sibling, record);
    ShiftFollowing(record, m_strText.GetLength() - before, true);  // a new element has no children
    if (child) {
        m_nCurrent = parent;
        m_nChild = record;
    } else {
        m_nParent = parent;
        m_nCurrent = record;
        m_nChild = 0;
    }
    m_bCurrentIsElement = m_nCurrent != 0;
    return true;
}

bool CXmlDocument::WriteAttribute(int record, const char* name, const char* value) {
    if (record == 0 || !m_nCurrent || !IsRecord(record) || !name) return false;
    CString nameStore, valueStore;
    name = Outside(m_strText, name, nameStore);
    value = Outside(m_strText, value, valueStore);
    // Field by field: a copy of the whole record would wait for the stores that just changed it.
    const struct {
        int start, startTagLength;
    } r = {Rec(record).start, Rec(record).startTagLength};
    const int indentation = Indentation(record);
    CString store;
    const std::string_view escaped = EscapedView(value, XML_ESCAPE_QUOTES, store);
    const char* s = m_strText.GetString();
    // The tag's own end: its '>', or the '/' of "/>".
    int tagEnd = r.start + r.startTagLength - 1;
    if (EndTagLength(record) == 0 && !HasFlag(record, XML_NOT_ENDED) && s[tagEnd - 1] == '/') --tagEnd;
    XmlScanState st;
    st.text = s;
    st.end = r.start + r.startTagLength;  // never another element's attribute (see ReadAttribute)
    st.pos = r.start + indentation + 1;
    int at, removed = 0;
    std::string_view space, equals;  // with the name between them, what goes before the quoted value
    std::string_view newName;
    if (ScanAttribute(st, name)) {
        if (st.valued) {
            at = st.quoted ? st.nameFirst - 1 : st.nameFirst;
            // A value whose quote is not closed inside the tag stops short of the tag's end.
            removed = (st.pos < tagEnd ? st.pos : tagEnd) - at;
        } else {
            // Written without '=': give it the value rather than replace its name.
            at = st.nameLast + 1;
            equals = "=";
        }
    } else {
        at = tagEnd;
        while (at > r.start + indentation + 1 && IsSpace(s[at - 1])) --at;
        space = " ";
        newName = name;
        equals = "=";
    }
    const auto inserted = static_cast<int>(space.size() + newName.size() + equals.size() + escaped.size() + 2);
    char* out = OpenGap(at, removed, inserted);
    out = Put(out, space.data(), space.size());
    out = Put(out, newName.data(), newName.size());
    out = Put(out, equals.data(), equals.size());
    out = Put(Put(out, "\"", 1), escaped.data(), escaped.size());
    Put(out, "\"", 1);
    const int difference = inserted - removed;
    Rec(record).startTagLength += difference;
    Rec(record).length += difference;
    ShiftFollowing(record, difference, false);
    return true;
}

bool CXmlDocument::AppendChildFragment(const char* markup) {
    if (!m_nCurrent) return false;
    const char* f = markup ? markup : "";
    const int parent = m_nCurrent;
    int sibling = m_nChild;

    const int temp = NewRecord();
    SetDepth(temp, Depth(parent) + 1);
    XmlScanState st;
    st.text = f;
    st.end = static_cast<int>(std::strlen(f));
    const int first = ParseElements(st, temp);
    const bool wellFormed = first && !HasFlag(temp, XML_SUBTREE_BAD);
    if (HasFlag(temp, XML_CONTENT_BAD)) SetFlag(parent, XML_CONTENT_BAD);
    std::vector<int> tops;
    for (int c = Rec(temp).firstChild; c; c = Rec(c).nextSibling) tops.push_back(c);

    XmlInsertion ins;
    int origin = 0;  // offset in f that lands on the reported offset
    if (wellFormed) {
        const int d = m_nIndentDepth;
        XmlStoredRecord& a = Rec(tops.front());
        const XmlStoredRecord& z = Rec(tops.back());
        const int from = a.start, to = z.start + z.length;
        ins.text = CString('\t', d);
        ins.text += CString(f + from, to - from);
        a.start -= d;
        a.length += d;
        a.startTagLength += d;
        SetIndentation(tops.front(), d);
        origin = from - d;
        ins.flags = XML_INSERT_CHILD;
    } else {
        ins.text = f;
        ins.flags = XML_INSERT_CHILD | XML_INSERT_NO_BREAK;
    }

    const int before = m_strText.GetLength();
    InsertNodeText(parent, sibling, ins);
    const int delta = ins.offset - origin;
    auto rec = [this](int i) -> XmlStoredRecord& { return Rec(i); };
    ForEachDescendant(rec, temp, [&](int i) { Rec(i).start += delta; });
    int previous = sibling;
    for (int c : tops) {
        LinkElement(parent, previous, c);
        previous = c;
    }
    SetFlag(temp, XML_DISCARDED);
    Rec(temp).firstChild = 0;
    Rec(temp).nextSibling = m_nDiscarded;
    m_nDiscarded = temp;

    const int difference = m_strText.GetLength() - before;
    if (!tops.empty()) {
        ShiftFollowing(tops.back(), difference, true);
    } else if (sibling) {
        ShiftFollowing(sibling, difference, true);
    } else {
        ShiftFollowing(parent, difference, true);
        Rec(parent).length += difference;
    }
    m_nCurrent = parent;
    m_nChild = tops.empty() ? 0 : tops.front();
    m_bCurrentIsElement = 1;
    return wellFormed && tops.size() == 1;
}
