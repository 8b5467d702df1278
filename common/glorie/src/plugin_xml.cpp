#include "glorie/plugin_xml.h"

#include <device_codecs/codecs.h>

#include <algorithm>
#include <array>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <platform/cp932.h>
#include <platform/numbers.h>

#include <data_plugin/export_loop.h>
#include <data_plugin/main_app.h>

#include "glorie/child_kind.h"
#include "glorie/glorie_text.h"
#include "glorie/point_writer.h"
#include "pending_points.h"

namespace glorie {

using data_plugin::CMainApp;

#define GLORIE_DOCTYPE_LINE "<!DOCTYPE glorie PUBLIC \"-//GLORIE//GLORIE V1.0//EN\" \"glorie.dtd\">\r\n"

const GlorieDialect kSonyXyz = {
    "SONY-XYZ", CategoryRule::GroupHex, LinkfileRule::ImageThenMultimedia, nullptr, false, false, true,
    WriterShape::SonyXyz,
    "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n" GLORIE_DOCTYPE_LINE
    "<glorie version=\"1.0\" model=\"Sony corporation:XYZ:v4.00\">\r\n"};

const GlorieDialect kKenwood = {
    "Kenwood.HDD-NAVI", CategoryRule::MarkLastTwo, LinkfileRule::OptionalMediaElseMultimedia, nullptr, false, false,
    false, WriterShape::Kenwood,
    "<?xml version=\"1.0\" encoding=\"Shift_JIS\" ?>\r\n" GLORIE_DOCTYPE_LINE
    "<glorie version=\"1.0\" model=\"Kenwood Corporation:HDD-NAVI\">\r\n"};

const GlorieDialect kItsMoNaviPc = {
    nullptr, CategoryRule::None, LinkfileRule::Multimedia, "zenrin:its-monavipc", true, true, true,
    WriterShape::ItsMoNaviPc,
    "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n" GLORIE_DOCTYPE_LINE
    "<glorie version=\"1.0\" model=\"zenrin:its-moNaviPC:v4.3\">\r\n"};

const GlorieDialect kAlpine = {
    "ALPINE", CategoryRule::MarkLastTwo, LinkfileRule::None, nullptr, false, false, true, WriterShape::None, nullptr};

#undef GLORIE_DOCTYPE_LINE

namespace {

constexpr const char kClosingLine[] = "</glorie>\r\n";

// No byte that decoding ('<' of markup, '&' of a reference) or cleaning (tab, line feed) would change among
// the n bytes at text; textEnd is where the whole text ends.
[[gnu::always_inline]] inline bool IsPlainText(const char* text, int n, const char* textEnd) {
    static constexpr auto kChanged = [] {
        std::array<bool, 256> set{};
        for (const char c : {'<', '&', '\t', '\n'}) set[static_cast<unsigned char>(c)] = true;
        return set;
    }();
    if (n < 0) return false;
    int i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time; the last few in one more block where the text goes on that far, the bytes past
    // them masked off.
    auto changed = [](const char* p) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')), _mm_cmpeq_epi8(v, _mm_set1_epi8('&'))),
                         _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\t')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
        return static_cast<unsigned>(_mm_movemask_epi8(hit));
    };
    for (; i + 16 <= n; i += 16)
        if (changed(text + i)) return false;
    if (i < n && textEnd - (text + i) >= 16) return (changed(text + i) & ((1u << (n - i)) - 1u)) == 0;
#else
    (void)textEnd;
#endif
    for (; i < n; ++i)
        if (kChanged[static_cast<unsigned char>(text[i])]) return false;
    return true;
}

// The cleaned text of an element: its bytes in place when they hold nothing to decode or clean, the usual
// case; else, when they hold references only and what they decode to needs no cleaning, the decoded bytes in
// scratch; else the document reads the text, it is cleaned, and scratch keeps it. The answer lasts until
// scratch is used again.
[[gnu::always_inline]] inline std::string_view CleanedText(const CXmlDocument& doc, int record, std::string& scratch) {
    const char* text = nullptr;
    int n = 0;
    if (doc.GetContent(record, text, n)) {
        const CString& whole = doc.GetText();
        if (IsPlainText(text, n, whole.GetString() + whole.GetLength())) return {text, static_cast<size_t>(n)};
        if (n > 0 && !std::memchr(text, '<', static_cast<size_t>(n))) {
            if (scratch.size() < static_cast<size_t>(n)) scratch.resize(static_cast<size_t>(n));
            const auto m = static_cast<size_t>(CXmlDocument::UnescapeInto(text, n, scratch.data()));
            if (!std::memchr(scratch.data(), '\t', m) && !std::memchr(scratch.data(), '\n', m)) return {scratch.data(), m};
        }
    }
    const CString cleaned = CleanText(doc.ReadText(record));
    scratch.assign(cleaned.GetString(), static_cast<size_t>(cleaned.GetLength()));
    return scratch;
}

// An attribute's value as ReadAttribute answers it: its bytes in place when they hold no reference, else
// decoded into held.
std::string_view AttributeText(const CXmlDocument& doc, int record, const char* name, CString& held) {
    const char* value = nullptr;
    int n = 0;
    if (!doc.FindAttribute(record, name, value, n) || n <= 0) return {};
    if (!std::memchr(value, '&', static_cast<size_t>(n))) return {value, static_cast<size_t>(n)};
    held = CXmlDocument::Unescape(value, n);
    return held.str();
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// No byte of 0x80 or above: every byte is a character of its own.
bool AllOneByte(std::string_view text) {
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    size_t i = 0;
    uint64_t high = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t v;
        std::memcpy(&v, text.data() + i, sizeof v);
        high |= v & kHighs;
    }
    for (; i < text.size(); ++i) high |= static_cast<unsigned char>(text[i]) & 0x80u;
    return high == 0;
}

// MakeLower's work on [p, end): one-byte characters lower-cased, double-byte ones kept. Eight bytes at a time
// while they are all below 0x80 (each a character of its own): 0x20 added where a byte is from 'A' to 'Z'.
void LowerCharacters(char* p, char* const end) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    while (p < end) {
        uint64_t v;
        if (end - p >= 8 && (std::memcpy(&v, p, sizeof v), (v & kHighs) == 0)) {
            const uint64_t fromA = v + kOnes * (0x80 - 'A');      // high bit: byte >= 'A'
            const uint64_t pastZ = v + kOnes * (0x80 - 'Z' - 1);  // high bit: byte > 'Z'
            v |= (fromA & ~pastZ & kHighs) >> 2;
            std::memcpy(p, &v, sizeof v);
            p += 8;
        } else if (static_cast<unsigned char>(*p) < 0x80) {
            *p = AsciiLower(*p);
            ++p;
        } else {
            p += cp932::CharLen(p, end);
        }
    }
}

// Whether text, upper- (or lower-) cased character by character as MakeUpper (MakeLower) does, starts with
// the ASCII word (is it, when whole). A double-byte character never matches: its lead byte is no ASCII byte,
// so up to a mismatch every byte is a character of its own and the bytes can be compared one by one.
bool CasedStartsWith(std::string_view text, std::string_view word, bool upper, bool whole) {
    if (text.size() < word.size() || (whole && text.size() != word.size())) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if ((upper ? AsciiUpper(text[i]) : AsciiLower(text[i])) != word[i]) return false;
    return true;
}

// The children of one element that the reader looks for, in order, each named once; a search that went on
// after a child goes on after its position. They stay on a stack shared with the elements read around and
// below this one, so positions, not pointers, are kept.
class Children {
public:
    using Stack = std::vector<KindedChild>;
    Children(const CXmlDocument& doc, int parent, Stack& stack) : m_stack(stack), m_begin(stack.size()) {
        AppendKindedChildren(doc, parent, m_stack);
        m_end = m_stack.size();
    }
    ~Children() { m_stack.resize(m_begin); }
    Children(const Children&) = delete;
    Children& operator=(const Children&) = delete;

    // The position of the first child of that kind at or after from, or -1.
    int Find(int kind, int from = 0) const {
        for (size_t i = m_begin + static_cast<size_t>(from); i < m_end; ++i)
            if (m_stack[i].kind == kind) return static_cast<int>(i - m_begin);
        return -1;
    }
    // The record at a position, 0 for -1.
    int Record(int at) const { return at < 0 ? 0 : m_stack[m_begin + static_cast<size_t>(at)].record; }
    int First(int kind) const { return Record(Find(kind)); }
    // read(record, position) for each child of that kind from position from on, in order.
    template <class F>
    void ForEach(int kind, F&& read, int from = 0) const {
        for (int at = Find(kind, from); at >= 0; at = Find(kind, at + 1)) read(Record(at), at);
    }

private:
    Stack& m_stack;
    size_t m_begin;
    size_t m_end;
};

bool StartsWith(const CString& text, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return static_cast<size_t>(text.GetLength()) >= n && std::memcmp(text.GetString(), prefix, n) == 0;
}

// The file's text through one buffer of about 1 MiB: the output is never held whole. The first failed
// write is kept by the file (CFile::GetErrorCode) and ends the writing.
class ChunkWriter {
public:
    explicit ChunkWriter(CFile& file) : m_file(file), m_data(new char[kChunk + kSpare]), m_capacity(kChunk + kSpare) {}

    bool Put(const char* text, size_t n) {
        std::memcpy(Room(n), text, n);
        m_size += n;
        return Settle();
    }
    // Room for n more bytes, for a writer that writes its text in place; Commit takes what it wrote (up to
    // end), and Settle writes the buffer out once it holds a chunk.
    char* Room(size_t n) {
        if (m_size + n > m_capacity) {
            const size_t capacity = std::max(m_size + n, 2 * m_capacity);
            std::unique_ptr<char[]> data(new char[capacity]);
            std::memcpy(data.get(), m_data.get(), m_size);
            m_data = std::move(data);
            m_capacity = capacity;
        }
        return m_data.get() + m_size;
    }
    void Commit(const char* end) { m_size = static_cast<size_t>(end - m_data.get()); }
    bool Settle() { return m_size < kChunk || Flush(); }

    bool Flush() {
        if (m_size != 0) m_file.Write(m_data.get(), static_cast<UINT>(m_size));
        m_size = 0;
        return Good();
    }

private:
    static constexpr size_t kChunk = size_t{1} << 20;
    static constexpr size_t kSpare = size_t{1} << 16;  // a point's room past a chunk not yet full
    bool Good() const { return m_file.GetErrorCode() == 0; }
    CFile& m_file;
    std::unique_ptr<char[]> m_data;
    size_t m_capacity;
    size_t m_size = 0;
};

// The text of a file being imported, read and repaired a piece ahead of the parse on a thread of its own,
// so that the parse never waits for the system's copy of the bytes or the repair's search. The text ends
// at its first NUL, at the length given or at a failed read, as a read in one go would end it. The file is
// the thread's until the reader is gone.
class ReadAhead {
public:
    ReadAhead(CFile& file, size_t length) : m_file(file), m_left(length), m_thread([this] { Run(); }) {}
    ~ReadAhead() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The document's text source: appends about room bytes of the text; false at its end.
    bool Append(CString& text, int room) {
        for (;;) {
            const int n = std::min(room, m_current.GetLength() - m_used);
            if (n > 0) {
                text.Insert(text.GetLength(), m_current.GetString() + m_used, n);
                m_used += n;
                return true;
            }
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_free.push_back(std::move(m_current));  // its room serves a later piece
                m_changed.notify_all();
                m_changed.wait(lock, [this] { return !m_ready.empty() || m_done; });
                if (m_failure) std::rethrow_exception(m_failure);  // as if it had failed on this thread
                if (m_ready.empty()) return false;
                m_current = std::move(m_ready.front());
                m_ready.pop_front();
            }
            m_changed.notify_all();
            m_used = 0;
        }
    }

private:
    static constexpr size_t kAhead = 2;  // pieces ready and waiting at most

    void Run() {
        try {
            ReadPieces();
        } catch (...) {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_failure = std::current_exception();
            m_done = true;
        }
        m_changed.notify_all();
    }

    void ReadPieces() {
        for (bool bEnded = false; !bEnded;) {
            CString out;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [this] { return m_stop || m_ready.size() < kAhead; });
                if (m_stop) return;
                if (!m_free.empty()) {
                    out = std::move(m_free.back());
                    m_free.pop_back();
                }
            }
            out.Empty();
            char* const piece = m_repair.Room();
            const size_t nWant = std::min(m_left, NameEndTagRepair::kPiece);
            const UINT nRead = nWant ? m_file.Read(piece, static_cast<UINT>(nWant)) : 0;
            m_left -= nRead;
            const auto* nul = static_cast<const char*>(std::memchr(piece, '\0', nRead));
            m_repair.Take(nul ? static_cast<size_t>(nul - piece) : nRead, out);
            bEnded = nul || nRead == 0;
            if (bEnded) m_repair.Finish(out);
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_ready.push_back(std::move(out));
                m_done = bEnded;
            }
            m_changed.notify_all();
        }
    }

    CFile& m_file;
    size_t m_left;
    NameEndTagRepair m_repair;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<CString> m_ready;  // repaired pieces, in order
    std::vector<CString> m_free;  // pieces handed on, kept for their room
    bool m_done = false;          // the last piece is among the ready ones
    bool m_stop = false;
    std::exception_ptr m_failure;  // what ended the reading thread, for the parse's thread to throw
    CString m_current;  // the piece being handed on, from m_used on (the parse's thread only)
    int m_used = 0;
    std::thread m_thread;  // last: it starts once everything above is there
};

}  // namespace

CPluginXml::CPluginXml(const GlorieDialect& dialect) : m_dialect(dialect) {}

CPluginXml::~CPluginXml() = default;

BOOL CPluginXml::ImportFile(LPCSTR pszPath, UINT nOpenFlags) { return ReadGlorieFile(pszPath, nOpenFlags); }

BOOL CPluginXml::ExportFile(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount) {
    if (m_dialect.writer == WriterShape::None) return FALSE;
    return WriteGlorieFile(pszPath, nFirst, nEnd, pnIndex, nIndexCount);
}

// ---- Reading ----------------------------------------------------------------------------------------------

BOOL CPluginXml::ReadGlorieFile(LPCSTR pszPath, UINT nOpenFlags) {
    CFile file;
    device_codecs::PointDateTime fileDate;
    if (!OpenImportFile(file, pszPath, nOpenFlags, fileDate)) return FALSE;

    // The file is never held whole: the document reads it through a window, a piece at a time, as it
    // parses. Each piece is repaired on the way in (name end tags) and the text ends at its first NUL.
    const ULONGLONG nLength = file.GetLength();
    if (nLength >= static_cast<ULONGLONG>(INT_MAX)) return FALSE;  // more than a text can hold
    ReadAhead text(file, static_cast<size_t>(nLength));  // no more than the length taken at the start
    const CXmlDocument::TextSource source = [&text](CString& window, int room) { return text.Append(window, room); };

    // The points are read while the document is parsed, one child of the root at a time, and reach the
    // host only once the whole text has parsed: the index never holds the whole file.
    PendingPoints pending;
    m_pPending = &pending;
    struct Reset {
        PendingPoints*& p;
        ~Reset() { p = nullptr; }
    } reset{m_pPending};
    {
        bool bCategoryMatched = false;
        bool bFailed = false;
        bool bTimeSeen = false;  // a time text stands before the current child
        int lastTime[6] = {};
        bool bLastTimeRead = false;
        int n = 1;
        CXmlDocument doc;
        const bool bParsed = doc.StreamText(source, [&](CXmlDocument& d) {
            // The root's children in order, each named where it stands (the cursor is not needed here).
            d.ForEachChildName(d.GetCurrent(), [&](int nChild, const char* name, int available) {
                const int kind = ChildKind(name, available);
                if (kind == kFormat) {
                    const Children format(d, nChild, m_children);
                    const int time = format.First(kTime);
                    if (time) {
                        const std::string_view text = CleanedText(d, time, m_text);
                        bLastTimeRead = ParseTimeText(text.data(), static_cast<int>(text.size()), lastTime);
                        if (!bTimeSeen && bLastTimeRead) pending.SetFirstTime(lastTime);
                        bTimeSeen = true;
                    }
                } else if (!bFailed && kind == kGpoi) {
                    // The first point takes the file's first time text; a later one the last written before it.
                    if (n == 1 || !bTimeSeen)
                        pending.Add(PendingPoints::DateFromFirstTime);
                    else if (bLastTimeRead)
                        pending.AddDateTime(lastTime);
                    pending.Add(PendingPoints::Id, n++);
                    ReadPoint(d, nChild, bCategoryMatched, bFailed);
                    pending.Add(bFailed ? PendingPoints::Fail : PendingPoints::Commit);
                }
            });
        });
        if (!bParsed) return FALSE;

        doc.NextElement("glorie");
        if (m_dialect.pszModelPrefix) {
            CString model = doc.ReadCurrentAttribute("model");
            model.MakeLower();
            model.Trim();
            if (!StartsWith(model, m_dialect.pszModelPrefix)) return FALSE;
        }
    }
    if (!pending.Replay(*this, fileDate)) return FALSE;
    SetNaviGuid(CMainApp::m_strGuid);
    return TRUE;
}

// The content of one gpoi. Each element's children are named once; a search that FindSibling would start
// "from the first child" starts at the first position, one that goes on after an earlier find after it.
void CPluginXml::ReadPoint(const CXmlDocument& doc, int gpoi, bool& bCategoryMatched, bool& bFailed) {
    const Children point(doc, gpoi, m_children);
    if (m_dialect.category != CategoryRule::None) {
        point.ForEach(kCategory, [&](int c, int) {
            CString held;
            const std::string_view vendor = AttributeText(doc, c, "vendor", held);
            if (vendor != std::string_view(m_dialect.pszVendor ? m_dialect.pszVendor : "")) return;
            const std::string_view text = CleanedText(doc, c, m_text);
            const char* const begin = text.data();
            if (m_dialect.category == CategoryRule::GroupHex) {
                // Space before or after the number reads as its trimmed text does.
                int nGroup = crt32::strtol(begin, begin + text.size(), nullptr, 16);
                if (nGroup < 0) nGroup = 1;
                m_pPending->Add(PendingPoints::Group, nGroup);
            } else {
                int nMark = LastTwoCharsHex(begin, static_cast<int>(text.size()));
                if (nMark < 1) nMark = 1;
                m_pPending->Add(PendingPoints::Mark, nMark - 1);
            }
            bCategoryMatched = true;
        });
        // Only the first point can fail here: once matched, later points may carry no category.
        if (!bCategoryMatched) {
            bFailed = true;
            return;
        }
    }

    point.ForEach(kPoi, [&](int poi, int) { ReadPoi(doc, poi); });
    point.ForEach(kLinkfile, [&](int linkfile, int) { ReadLinkfile(doc, linkfile); });
    if (m_dialect.bReadAddress)
        point.ForEach(kAddress, [&](int a, int) {
            const Children address(doc, a, m_children);
            AddText(doc, address.First(kZip), PendingPoints::Zip);
            AddText(doc, address.First(kAddressText), PendingPoints::AddressAndArea);
        });
    point.ForEach(kAvailableTime, [&](int t, int) {
        const Children time(doc, t, m_children);
        AddText(doc, time.First(kTimeText), PendingPoints::BusinessHours);
    });
}

void CPluginXml::ReadPoi(const CXmlDocument& doc, int poi) {
    const Children children(doc, poi, m_children);
    children.ForEach(kPoint, [&](int point, int) {
        const Children positions(doc, point, m_children);
        positions.ForEach(kPos, [&](int pos, int) {
            // "lon" is looked for after "lat" only.
            const Children pair(doc, pos, m_children);
            const int lat = pair.Find(kLat);
            AddText(doc, pair.Record(lat), PendingPoints::Latitude);
            AddText(doc, pair.Record(pair.Find(kLon, lat + 1)), PendingPoints::Longitude);
        });
    });

    children.ForEach(kName, [&](int name, int) {
        const Children pair(doc, name, m_children);
        const int nb = pair.Find(kNb);
        AddText(doc, pair.Record(nb), PendingPoints::SaveFlagAndName);
        AddText(doc, pair.Record(pair.Find(kRt, nb + 1)), PendingPoints::Reading);
    });

    if (m_dialect.bReadAccess) {
        const int access = children.First(kAccess);
        if (access) {
            const Children notes(doc, access, m_children);
            AddText(doc, notes.First(kNote), PendingPoints::Access);
        }
    }

    AddText(doc, children.First(kNote), PendingPoints::Comment);

    children.ForEach(kContact, [&](int c, int) {
        // The reference is read lower-cased, character by character.
        CString held;
        const std::string_view href = AttributeText(doc, c, "href", held);
        const bool tel = CasedStartsWith(href, "tel:", false, false);
        if (!tel && !(m_dialect.bReadHomePage && CasedStartsWith(href, "http", false, false))) return;
        // The prefix is four one-byte characters, lower-case already as compared.
        const size_t skip = tel ? 4 : 0;
        char small[64];
        std::string large;
        const size_t n = href.size() - skip;
        char* const lower = n <= sizeof small ? small : (large.resize(n), large.data());
        std::memcpy(lower, href.data() + skip, n);
        LowerCharacters(lower, lower + n);
        m_pPending->Add(tel ? PendingPoints::Tel : PendingPoints::HomePage, lower, static_cast<int>(n));
    });
}

// The cleaned text of an element, when there is one.
void CPluginXml::AddText(const CXmlDocument& doc, int record, int op) {
    if (!record) return;
    const std::string_view text = CleanedText(doc, record, m_text);
    m_pPending->Add(static_cast<PendingPoints::Op>(op), text.data(), static_cast<int>(text.size()));
}

void CPluginXml::ReadLinkfile(const CXmlDocument& doc, int linkfile) {
    if (m_dialect.linkfile == LinkfileRule::None) return;
    const Children media(doc, linkfile, m_children);
    switch (m_dialect.linkfile) {
    case LinkfileRule::None:
        return;
    case LinkfileRule::ImageThenMultimedia:
        if (const int image = media.First(kImage)) {
            const Children comments(doc, image, m_children);
            if (const int comment = comments.First(kComment)) {
                const std::string_view text = CleanedText(doc, comment, m_text);
                m_pPending->Add(PendingPoints::MarkFromImage, crt32::strtol(text.data(), text.data() + text.size(), nullptr, 10));
            }
        }
        ReadMultimedia(doc, media.First(kMultimedia));
        return;
    case LinkfileRule::OptionalMediaElseMultimedia: {
        const int optional = media.First(kOptionalMedia);
        if (!optional) {
            ReadMultimedia(doc, media.First(kMultimedia));
            return;
        }
        CString held;
        if (!CasedStartsWith(AttributeText(doc, optional, "format", held), "MSNAVI", true, true)) return;
        const std::string_view id = AttributeText(doc, optional, "id", held);
        m_pPending->Add(PendingPoints::Sound, crt32::strtol(id.data(), id.data() + id.size(), nullptr, 10));
        ReadActivateCondition(doc, optional);
        return;
    }
    case LinkfileRule::Multimedia:
        ReadMultimedia(doc, media.First(kMultimedia));
        return;
    }
}

// The first "multimedia" of a linkfile, when its format is the XYZ sound.
void CPluginXml::ReadMultimedia(const CXmlDocument& doc, int multimedia) {
    if (!multimedia) return;
    CString held;
    if (!CasedStartsWith(AttributeText(doc, multimedia, "format", held), "XYZ-SOUND", true, true)) return;
    // The number after the last '/' that is a character of its own.
    const std::string_view href = AttributeText(doc, multimedia, "href", held);
    const char* const end = href.data() + href.size();
    const char* slash = nullptr;
    if (AllOneByte(href)) {
        const size_t at = href.rfind('/');
        if (at != std::string_view::npos) slash = href.data() + at;
    } else {
        for (const char* p = href.data(); p < end; p += static_cast<unsigned char>(*p) < 0x80 ? 1 : cp932::CharLen(p, end))
            if (*p == '/') slash = p;
    }
    int nSound = slash ? crt32::strtol(slash + 1, end, nullptr, 10) : 16;
    if (nSound < 16 || nSound > 21) nSound = 16;
    m_pPending->Add(PendingPoints::Sound, nSound - 15);
    ReadActivateCondition(doc, multimedia);
}

void CPluginXml::ReadActivateCondition(const CXmlDocument& doc, int media) {
    const Children conditions(doc, media, m_children);
    conditions.ForEach(kActivateCondition, [&](int ac, int) {
        const Children condition(doc, ac, m_children);
        int last = -1;
        condition.ForEach(kActivateDirection, [&](int d, int at) {
            last = at;
            const Children direction(doc, d, m_children);
            direction.ForEach(kDcenter, [&](int c, int) { AddText(doc, c, PendingPoints::DirectionAngle); });
        });
        // Goes on after the last direction: a radius written before it is not read.
        condition.ForEach(
            kActivateRadius,
            [&](int r, int) {
                const Children radius(doc, r, m_children);
                radius.ForEach(kOutmost, [&](int o, int) { AddText(doc, o, PendingPoints::Distance); });
            },
            last + 1);
    });
}

// ---- Writing ----------------------------------------------------------------------------------------------

BOOL CPluginXml::WriteGlorieFile(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount) {
    if (!CMainApp::m_bCanExport || m_dialect.writer == WriterShape::None) return FALSE;
    // The file is opened before the points are read, so each point's text goes out as it is made. The
    // getters only read the host's points: a file that cannot be opened still writes nothing and answers 0.
    CFile file;
    if (!OpenExportFile(file, pszPath)) return FALSE;
    ChunkWriter out(file);
    bool bWritten = out.Put(m_dialect.pszHeader, std::strlen(m_dialect.pszHeader));
    // A point's text does not depend on the points before it: each is written straight into the buffer.
    WrittenPoint point;
    if (bWritten) {
        data_plugin::ForEachExportPoint(
            *this, {nFirst, nEnd, pnIndex, nIndexCount}, data_plugin::SaveFlagRule::Skip, -1, [&](const int* pn) {
                ReadWrittenPoint(*pn, *pn == nFirst, point);
                out.Commit(PutPointText(m_dialect.writer, point, out.Room(PointTextRoom(point))));
                bWritten = out.Settle();
                return bWritten;
            });
    }
    // A full disk or a failed close is a failed export, not a written file.
    bWritten = bWritten && out.Put(kClosingLine, sizeof kClosingLine - 1) && out.Flush();
    file.Close();
    return bWritten && file.GetErrorCode() == 0;
}

// The host's fields read in the order the file has them, each only where the dialect writes it.
void CPluginXml::ReadWrittenPoint(int i, bool bFirst, WrittenPoint& p) {
    const WriterShape shape = m_dialect.writer;
    if (shape == WriterShape::SonyXyz) {
        int t[6] = {0, 0, 0, 0, 0, 0};
        GetPointDateTime(&i, &t[0], &t[1], &t[2], &t[3], &t[4], &t[5]);
        // "%d-%02d-%02dT%02d:%02d:%02d+09:00"
        char* q = PutNumber(p.time, t[0]);
        static const char kSeparators[] = "--T::";
        for (int k = 1; k < 6; ++k) {
            *q++ = kSeparators[k - 1];
            q = PutNumber(q, t[k], 2);
        }
        std::memcpy(q, "+09:00", 7);
    }
    p.format = bFirst;
    GetPointLatitude(&i, p.lat);
    GetPointLongitude(&i, p.lon);
    p.lat = NumberText(std::move(p.lat));
    p.lon = NumberText(std::move(p.lon));
    if (shape != WriterShape::Kenwood) {
        GetPointComment(&i, p.memo);
        p.memo = PrepareText(std::move(p.memo));
    }

    ReadNameTexts(i, p.name, p.reading);

    if (shape == WriterShape::ItsMoNaviPc) {
        GetPointAccess(&i, p.access);
        p.access = PrepareText(std::move(p.access));
    }
    GetPointTel(&i, p.tel);
    p.tel = PrepareText(std::move(p.tel));
    if (shape == WriterShape::ItsMoNaviPc) {
        GetPointHomePage(&i, p.home);
        p.home = PrepareText(std::move(p.home));
        GetPointBusinessHours(&i, p.hours);
        p.hours = PrepareText(std::move(p.hours));
    }
    if (shape != WriterShape::Kenwood) {
        GetPointAddress(&i, p.address);
        GetPointZip(&i, p.zip);
        p.address = FullWidthMarkup(PrepareText(std::move(p.address)));
        p.zip = FullWidthMarkup(PrepareText(std::move(p.zip)));
    }
    if (shape == WriterShape::ItsMoNaviPc) return;

    int nMark = 0, nSound = 0;
    GetPointMark(&i, &nMark);
    if (nMark < 0) nMark = 0;
    if (shape == WriterShape::SonyXyz) {
        int nGroup = 0;
        GetPointGroup(&i, &nGroup);
        p.group = nGroup < 0 ? 0 : nGroup;
    }
    GetPointSound(&i, &nSound);
    p.sound = nSound < 0 ? 0 : nSound;
    if (shape == WriterShape::SonyXyz) {
        const int nToHost = 0;
        ConvertMarkNumber(&nMark, &nToHost);
        p.mark = nMark;
        if (p.sound != 0) {
            CString distance;
            GetPointDistance(&i, distance);
            p.radius = SonyXyzRadius(distance);
        }
        return;
    }
    p.mark = nMark;
    p.direction = 0;
    GetPointDirection(&i, &p.direction);
    if (p.sound != 0 && p.direction != 0) {
        GetPointDirectionAngle(&i, p.angle);
        p.angle = NumberText(std::move(p.angle));
        if (p.angle.IsEmpty()) p.angle = "0";
    }
}

void CPluginXml::ReadNameTexts(int i, CString& name, CString& reading) {
    GetPointName(&i, name);
    name = PrepareText(std::move(name));
    if (name.IsEmpty()) name = "無題";
    if (m_dialect.writer != WriterShape::ItsMoNaviPc) {
        GetPointReading(&i, reading);
        reading = FullWidthMarkup(PrepareText(std::move(reading)));
    }
    name = FullWidthMarkup(std::move(name));
}

void CPluginXml::WriteNameElement(int nIndex, CXmlDocument* pDoc, BOOL bSetDepth, int nDepth) {
    CString name, reading;
    ReadNameTexts(nIndex, name, reading);

    if (bSetDepth) pDoc->SetIndentDepth(nDepth);
    pDoc->AppendElement("name", nullptr, XML_INSERT_CHILD);
    pDoc->EnterElement();
    if (bSetDepth) pDoc->SetIndentDepth(nDepth + 1);
    pDoc->AppendElement("nb", name, XML_INSERT_CHILD);
    if (!reading.IsEmpty()) pDoc->AppendElement("rt", reading, XML_INSERT_CHILD);
    pDoc->LeaveElement();
    if (bSetDepth) pDoc->SetIndentDepth(nDepth);
}

void CPluginXml::WriteContactElement(int nIndex, CXmlDocument* pDoc, BOOL bSetDepth, int nDepth) {
    CString tel;
    GetPointTel(&nIndex, tel);
    tel = PrepareText(std::move(tel));
    if (!tel.IsEmpty()) {
        if (bSetDepth) pDoc->SetIndentDepth(nDepth);
        pDoc->AppendElement("contact", nullptr, XML_INSERT_CHILD);
        pDoc->WriteAttribute(pDoc->GetChild(), "href", "tel:" + tel);
    }
    if (m_dialect.writer != WriterShape::ItsMoNaviPc) return;
    CString home;
    GetPointHomePage(&nIndex, home);
    home = PrepareText(std::move(home));
    if (home.IsEmpty()) return;
    if (bSetDepth) pDoc->SetIndentDepth(nDepth);
    pDoc->AppendElement("contact", nullptr, XML_INSERT_CHILD);
    pDoc->WriteAttribute(pDoc->GetChild(), "href", home);
}

void CPluginXml::WriteAccessElement(int nIndex, CXmlDocument* pDoc, BOOL bSetDepth, int nDepth) {
    CString access;
    GetPointAccess(&nIndex, access);
    access = PrepareText(std::move(access));
    if (!access.IsEmpty()) {
        if (bSetDepth) pDoc->SetIndentDepth(nDepth);
        pDoc->AppendElement("access", nullptr, XML_INSERT_CHILD);
        pDoc->EnterElement();
        if (bSetDepth) pDoc->SetIndentDepth(nDepth + 1);
        pDoc->AppendElement("note", access, XML_INSERT_CHILD);
        pDoc->LeaveElement();
    }
    if (bSetDepth) pDoc->SetIndentDepth(nDepth);
}

}  // namespace glorie
