// CXmlDocument: one CP932 text plus an index of element records that point into it by offset.
// Readers load with SetText and walk with the cursor; writers build with AppendElement and take GetText.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/cstring.h"

// Flag bits of XmlElementRecord::flags.
enum : uint32_t {
    XML_DISCARDED = 0x20000,      // taken out of the tree; chained on the discarded list
    XML_FIRST_CHILD = 0x80000,    // first child of its parent
    XML_NOT_ENDED = 0x100000,     // the text never ends it: no end tag, length = start-tag length
    XML_CONTENT_BAD = 0x200000,   // its content is not well formed
    XML_SUBTREE_BAD = 0x800000,   // on the parent of a parse: what was parsed under it is not well formed
};

// Token kinds of the scanner.
enum : int {
    XML_TOKEN_END_TAG = 0,
    XML_TOKEN_START_TAG = 1,
    XML_TOKEN_TEXT = 2,
    XML_TOKEN_SPACE = 4,
    XML_TOKEN_CDATA = 8,
    XML_TOKEN_PI = 16,
    XML_TOKEN_COMMENT = 32,
    XML_TOKEN_DECLARATION = 64,
    XML_TOKEN_ERROR = -1,
    XML_TOKEN_EOF = -2,
};

enum : int {
    XML_TOKEN_EMPTY_ELEMENT = 0x10000,  // XmlToken::flags: start tag closed by "/>"
};

// Insertion flags of AppendElement / InsertNodeText.
enum : int {
    XML_INSERT_SIBLING = 0,
    XML_INSERT_NO_BREAK = 2,
    XML_INSERT_CHILD = 0x4000,
};

enum : int {
    XML_ESCAPE_QUOTES = 0x100,  // Escape: quotes too (attribute values)
};

// One element as GetRecord reports it: every field of the record, the derived ones included.
struct XmlElementRecord {
    int32_t start;            // first tab of the indentation, else the '<'
    int32_t length;           // whole element; record 0: the text length
    int32_t startTagLength;   // indentation included
    int32_t endTagLength;     // 0 without end tag
    int32_t depth;            // top-level elements 0
    uint32_t flags;           // XML_FIRST_CHILD follows from the parent's first child
    int32_t parent;
    int32_t firstChild;
    int32_t nextSibling;
    int32_t previousSibling;  // first child: the parent's last child
    int32_t indentation;      // tabs between start and '<'
};

// A record as the index stores it: 32 bytes, two to a cache line. The first-child flag follows from the
// links. End-tag length, indentation, depth and flags share one word; a value too wide for its bits is
// kept in a side table, so no length or depth is ever cut short.
struct XmlStoredRecord {
    int32_t start;
    int32_t length;
    int32_t startTagLength;
    uint32_t packed;  // bits 0-11 end-tag length, 12-19 indentation, 20-27 depth (all ones: in the side
                      // table), 28-31 flags
    int32_t parent;
    int32_t firstChild;
    int32_t nextSibling;
    int32_t previousSibling;
};

struct XmlToken {
    int kind = XML_TOKEN_EOF;
    int start = 0;
    int length = 0;
    int flags = 0;
    CString text;  // tag name of a start tag or processing instruction; report of an erroneous token
    int nameFirst = 0;   // where that name stands in the scanned text
    int nameLength = 0;
};

// Scanner position. The explicit end keeps every scanner inside the text it was given.
struct XmlScanState {
    int nameFirst = 0;  // range of the last end-tag name, scanned name or attribute value
    int nameLast = -1;
    int pos = 0;
    const char* text = nullptr;
    int end = 0;
    bool quoted = false;  // ScanAttribute: the value was quoted
    bool valued = false;  // ScanAttribute: the attribute was written with '='
    int reportBase = 0;   // added to the offsets a report gives: where text stands in a streamed whole
};

struct XmlInsertion {
    int offset = 0;
    int flags = 0;
    CString text;
};

class CXmlDocument {
public:
    CXmlDocument();
    ~CXmlDocument();
    CXmlDocument(const CXmlDocument&) = delete;
    CXmlDocument& operator=(const CXmlDocument&) = delete;

    bool SetText(const char* text);
    // Adopts the text without a copy: a reader reads its file straight into a CString and hands it over.
    bool SetText(CString&& text);
    // By reference, so a writer can write the document without copying it.
    const CString& GetText() const { return m_strText; }
    // Room for a text of that many bytes, so a writer that knows its size appends without reallocating.
    void ReserveText(size_t bytes);
    CString GetError() const { return m_strError; }
    bool Parse();
    // Parses like SetText a text that is never held whole, and hands the root element's children to visit as
    // soon as they are complete, a few at a time, dropping their records afterwards: the index holds about
    // one child's subtree, however long the text. In visit the root is the current element and the children
    // handed over are its only ones; the root's own length is known only once it has ended. visit reads and
    // moves the cursor but never edits. The text comes from source, piece by piece, into a window of about a
    // MiB (more only while one child of the root needs it); the bytes the children handed over stood on are
    // dropped. Same answer and report as SetText of the whole text, the report's offsets included; the root
    // is left without children. The document's text holds the root's start tag followed by the window, and
    // the records' offsets point into it; once done, the root reads as it did in visit (its start tag and
    // attributes). window: the bytes it holds at first.
    using ChildVisitor = std::function<void(CXmlDocument&)>;
    // Supplies a streamed text piece by piece: appends its next bytes, at most room of them, to text, and
    // answers whether it appended any (false once the text has ended).
    using TextSource = std::function<bool(CString& text, int room)>;
    bool StreamText(const TextSource& source, const ChildVisitor& visit, int window = 1 << 20);
    bool ReserveRecords(int count);
    void DeleteRecords();

    int ParseElements(XmlScanState& state);
    int ParseElements(XmlScanState& state, int parent);
    static int ScanToken(XmlScanState& state, XmlToken& token);
    static bool SkipSpace(int& pos, const char* text);
    static bool ScanName(XmlScanState& state);
    static CString GetTokenText(const XmlScanState& state);
    static bool MatchName(const XmlScanState& state, const char* wanted);

    // Navigation and reading.
    bool NextElement(const char* name);
    bool NextChild(const char* name);
    bool EnterElement();
    bool LeaveElement();
    void RewindChildren();
    int FindSibling(int parent, int after, const char* name) const;
    CString GetElementName(int record) const;
    CString ReadAttribute(int record, const char* name) const;
    CString ReadCurrentAttribute(const char* name) const { return ReadAttribute(m_nCurrent, name); }
    CString ReadChildAttribute(const char* name) const { return ReadAttribute(m_nChild, name); }
    CString ReadText(int record) const;
    // The bytes between an element's tags, undecoded, when it holds text and no element; false otherwise
    // (ReadText then answers an empty text).
    bool GetContent(int record, const char*& text, int& length) const {
        if (record == 0 || !IsRecord(record)) return false;
        const XmlStoredRecord& r = Rec(record);
        if (r.firstChild || r.startTagLength == r.length) return false;
        text = m_strText.GetString() + r.start + r.startTagLength;
        length = r.length - r.startTagLength - EndTagLength(record);
        return true;
    }
    CString ReadChildText() const { return ReadText(m_nChild); }
    // For readers that walk the records themselves, without the cursor: where the element's name starts as
    // FindSibling reads it (after the '<' and any space) with the bytes of text from there (the name is the
    // bytes up to the first that EndsName, or to the end); and an attribute's value as ReadAttribute finds it
    // but undecoded. All in place.
    const char* NameStart(int record, int& available) const {
        const char* s = m_strText.GetString();
        const int end = m_strText.GetLength();
        const int p = record > 0 && IsRecord(record) ? NameFrom(s, end, record) : end;
        available = end - p;
        return s + p;
    }
    // each(record, name, available) for each child of parent in order, with its name as NameStart answers
    // it: one pass over the links that reads each record once. A link to no record ends the walk.
    template <class Each>
    void ForEachChildName(int parent, Each&& each) const {
        if (parent <= 0 || !IsRecord(parent)) return;
        const char* s = m_strText.GetString();
        const int end = m_strText.GetLength();
        for (int e = Rec(parent).firstChild; e > 0 && IsRecord(e); e = Rec(e).nextSibling) {
            const int p = NameFrom(s, end, e);
            each(e, s + p, end - p);
        }
    }
    static constexpr bool EndsName(char c) {
        // Space, "<>=/?!" below 64, and the backslash.
        constexpr uint64_t kBelow64 = 1ull << ' ' | 1ull << '\t' | 1ull << '\n' | 1ull << '\r' | 1ull << '<' |
                                      1ull << '>' | 1ull << '=' | 1ull << '/' | 1ull << '?' | 1ull << '!';
        const auto u = static_cast<unsigned char>(c);
        return u < 64 ? (kBelow64 >> u & 1) != 0 : u == '\\';
    }
    bool FindAttribute(int record, const char* name, const char*& value, int& length) const;
    static bool ScanAttribute(XmlScanState& state, const char* name);
    static CString Unescape(const char* text, int length);
    // Unescape into out, which has room for length bytes (nothing decodes to more bytes than it spans);
    // answers the bytes written.
    static int UnescapeInto(const char* text, int length, char* out);

    // Editing.
    void SetIndentDepth(int depth) { m_nIndentDepth = depth > 0 ? depth : 0; }
    bool AppendElement(const char* name, const char* value, int flags);
    bool AppendChildFragment(const char* markup);
    bool WriteAttribute(int record, const char* name, const char* value);
    static CString Escape(const char* text, int flags);
    int InsertNodeText(int parent, int& sibling, XmlInsertion& insertion);
    void LinkElement(int parent, int sibling, int record);
    void ShiftFollowing(int record, int difference, bool skipChildren);
    void ReplaceRange(int offset, int count, const CString& text);

    // Cursor and index, for callers that hold record indices.
    int GetParent() const { return m_nParent; }
    int GetCurrent() const { return m_nCurrent; }
    int GetChild() const { return m_nChild; }
    bool IsCurrentElement() const { return m_bCurrentIsElement != 0; }
    int GetRecordCount() const { return m_nNextFree; }
    int GetIndentDepth() const { return m_nIndentDepth; }
    int GetDiscarded() const { return m_nDiscarded; }
    // The record at index, or none for an index that was never handed out by the last parse or edit.
    std::optional<XmlElementRecord> GetRecord(int index) const;

private:
    XmlStoredRecord& Rec(int index) { return m_segments[index >> 16][index & 0xFFFF]; }
    const XmlStoredRecord& Rec(int index) const { return m_segments[index >> 16][index & 0xFFFF]; }
    struct PackedField {
        int shift;
        uint32_t mask;
        std::unordered_map<int, int> CXmlDocument::*wide;
    };
    static const PackedField kEndTagField, kIndentField, kDepthField;
    int Packed(int index, const PackedField& field) const;
    void SetPacked(int index, const PackedField& field, int value);
    // The packed bits inline; only a value kept in its side table takes the call. kShift and kMask repeat
    // the field's own, so they are constants here.
    template <int kShift, uint32_t kMask>
    int PackedBits(int index, const PackedField& field) const {
        const uint32_t bits = Rec(index).packed >> kShift & kMask;
        return bits == kMask ? Packed(index, field) : static_cast<int>(bits);
    }
    template <int kShift, uint32_t kMask>
    void SetPackedBits(int index, const PackedField& field, int value) {
        const auto bits = static_cast<uint32_t>(value);
        if (bits >= kMask) return SetPacked(index, field, value);
        uint32_t& packed = Rec(index).packed;
        packed = (packed & ~(kMask << kShift)) | bits << kShift;
    }
    int EndTagLength(int index) const { return PackedBits<0, 0xFFF>(index, kEndTagField); }
    void SetEndTagLength(int index, int length) { SetPackedBits<0, 0xFFF>(index, kEndTagField, length); }
    int Indentation(int index) const { return PackedBits<12, 0xFF>(index, kIndentField); }
    void SetIndentation(int index, int tabs) { SetPackedBits<12, 0xFF>(index, kIndentField, tabs); }
    int Depth(int index) const { return PackedBits<20, 0xFF>(index, kDepthField); }
    void SetDepth(int index, int depth) { SetPackedBits<20, 0xFF>(index, kDepthField, depth); }
    bool HasFlag(int index, uint32_t flag) const;
    void SetFlag(int index, uint32_t flag, bool on = true);
    bool IsRecord(int index) const { return index >= 0 && index < m_nNextFree; }
    // Where a record's name starts in the text s of end bytes: after its '<' and any white space.
    int NameFrom(const char* s, int end, int record) const {
        int p = Rec(record).start + Indentation(record) + 1;
        while (p < end && (s[p] == ' ' || s[p] == '\t' || s[p] == '\n' || s[p] == '\r')) ++p;
        return p < end ? p : end;
    }
    int NewRecord();
    // The room an edit needs: count characters at offset (clamped to the text) give way to inserted ones,
    // left unwritten; answers where they go.
    char* OpenGap(int& offset, int count, int inserted);
    // Room for a text of length bytes, with more to spare as the text grows.
    void ReserveToGrow(int length);
    // InsertNodeText's edit: text (textLength bytes, its line break included) goes in, with the markup
    // around it that the parent needs. A terminated text holds no NUL before its end.
    struct NodePlace {
        int offset;
        int replaced;
    };
    NodePlace PlaceNodeText(int parent, int& sibling, int flags, const char* text, int textLength, bool terminated);
    void CloseNotEnded(int stop, int count);
    void ResetCursor();
    bool Parse(const ChildVisitor* visit);
    // The streamed window: appends from the source up to the window's size; MoreText first doubles a window
    // that is full.
    void FillWindow();
    void MoreText();

    CString m_strText;
    CString m_strError;
    int m_nParent = 0;
    int m_nCurrent = 0;
    int m_nChild = 0;
    int m_nNextFree = 0;
    int m_nDiscarded = 0;
    int m_bCurrentIsElement = 0;
    int m_nIndentDepth = 0;
    std::vector<XmlStoredRecord*> m_segments;  // its size is the segment table size
    int m_nCapacity = 0;
    int m_nBlockRecords = 0;  // records the last segment's block can hold (at least its size)
    int m_nRecordHint = 0;    // records a block is given room for when it is allocated
    const ChildVisitor* m_pVisit = nullptr;  // set while StreamText parses
    bool m_bHandedOver = false;              // the streamed parse handed children over
    const TextSource* m_pSource = nullptr;   // set while StreamText parses
    bool m_bSourceEnded = false;
    bool m_bTooLong = false;                 // the window would have grown beyond what an offset can say
    int m_nWindow = 0;                       // bytes the window's text may hold before it moves or grows
    std::vector<int> m_scratch;  // elements closed together by CloseNotEnded
    std::unordered_map<int, int> m_wideEndTags;  // end-tag lengths too wide for their bits, by record
    std::unordered_map<int, int> m_wideIndents;  // indentations too wide for their bits, by record
    std::unordered_map<int, int> m_wideDepths;   // depths too wide for their bits, by record
};
