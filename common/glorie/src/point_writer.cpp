#include "glorie/point_writer.h"

#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <platform/cp932.h>

namespace glorie {

namespace {

// The bytes that stop the search for markup in a value: those escaped, and the NUL that ends it.
using StopSet = std::array<bool, 256>;
constexpr StopSet MakeStops(bool quotes) {
    StopSet set{};
    for (const char c : {'\0', '<', '&', '>'}) set[static_cast<unsigned char>(c)] = true;
    if (quotes) set['\''] = set['"'] = true;
    return set;
}
constexpr StopSet kTextStops = MakeStops(false);
constexpr StopSet kAttributeStops = MakeStops(true);

// The pieces of a line.
char* Put(char* out, const char* bytes, size_t n) {
    std::memcpy(out, bytes, n);
    return out + n;
}
char* Put(char* out, std::string_view text) {
    if (!text.empty()) std::memcpy(out, text.data(), text.size());  // an empty view may have no bytes at all
    return out + text.size();
}
// A piece known when compiling: a copy of its size.
template <size_t N>
char* Put(char* out, const char (&literal)[N]) {
    std::memcpy(out, literal, N - 1);
    return out + N - 1;
}

// An element or attribute name, padded: it is copied in a few fixed moves, its bytes past the name
// overwritten by what follows.
struct Name {
    static constexpr size_t kRoom = 24;
    char bytes[kRoom] = {};
    size_t size = 0;
    constexpr Name() = default;
    // Implicit: the writers name elements by their literals.
    template <size_t N>
    consteval Name(const char (&name)[N]) : size(N - 1) {
        static_assert(N - 1 <= kRoom, "a longer name needs more room");
        for (size_t i = 0; i + 1 < N; ++i) bytes[i] = name[i];
    }
};
char* Put(char* out, const Name& name) {
    std::memcpy(out, name.bytes, Name::kRoom);
    return out + name.size;
}
// A value to write: its bytes up to the end of its buffer, where a NUL stands; the value itself ends at its
// first NUL, as a document's edit reads it.
struct Value {
    const char* text;
    size_t length;
    // Implicit: the writers pass literals, number texts and the point's texts alike.
    Value(const char* value) : text(value), length(std::strlen(value)) {}
    Value(const CString& value) : text(value.GetString()), length(static_cast<size_t>(value.GetLength())) {}
    bool Empty() const { return text[0] == '\0'; }
};

// Room the fixed markup of a point takes at most, with the bytes a piece may write past its end.
constexpr size_t kMarkupRoom = 4096;
// No escaped character is longer than "&quot;".
constexpr size_t kEscapedGrowth = 6;

// An element's lines as a document's editing builds them, when each element is appended as the last child
// of the one entered last: an element without content is "<name/>", one that receives children is closed by
// its own line at its indentation. The start tag of the element opened last stays open for attributes until
// a child or its end is written. Writes at out, which has the room the point needs.
class Lines {
public:
    explicit Lines(char* out) : m_out(out) {}
    char* End() const { return m_out; }

    void Open(int depth, const Name& name) {
        EndStartTag();
        Start(depth, name);
        m_open[m_count++] = {depth, name};
        m_pending = true;
    }

    // An attribute of the element opened last, before its children. A prefix of plain one-byte characters
    // may go before the value: escaped as one text, the two come out the same.
    void Attribute(const Name& name, Value value, std::string_view prefix = {}) {
        *m_out++ = ' ';
        m_out = Put(m_out, name);
        m_out = Put(m_out, "=\"");
        m_out = Put(m_out, prefix);
        PutEscaped(value, kAttributeStops, true);
        *m_out++ = '"';
    }

    // Ends the element opened last; one without children takes value (none when empty) as its text.
    void Close(Value value = "") {
        const OpenElement& e = m_open[--m_count];
        if (m_pending) {
            m_pending = false;
            EndElement(e.name, value);
            return;
        }
        PutTabs(e.depth);
        EndTag(e.name);
    }

    // An element with a text and no attribute or child.
    void Text(int depth, const Name& name, Value value) {
        EndStartTag();
        Start(depth, name);
        EndElement(name, value);
    }

    // Markup of a whole line (its indentation and line break added), as a child of the element open last.
    void Line(int depth, std::string_view markup) {
        EndStartTag();
        PutTabs(depth);
        m_out = Put(Put(m_out, markup), "\r\n");
    }

private:
    struct OpenElement {
        int depth;
        Name name;
    };

    void PutTabs(int depth) {
        std::memcpy(m_out, "\t\t\t\t\t\t\t\t", 8);  // the writers nest no deeper
        m_out += depth;
    }
    void Start(int depth, const Name& name) {
        PutTabs(depth);
        *m_out++ = '<';
        m_out = Put(m_out, name);
    }
    void EndElement(const Name& name, Value value) {
        if (!value.Empty()) {
            *m_out++ = '>';
            PutEscaped(value, kTextStops, false);
            EndTag(name);
        } else {
            m_out = Put(m_out, "/>\r\n");
        }
    }
    void EndTag(const Name& name) {
        m_out = Put(m_out, "</");
        m_out = Put(m_out, name);
        m_out = Put(m_out, ">\r\n");
    }
    void EndStartTag() {
        if (!m_pending) return;
        m_out = Put(m_out, ">\r\n");
        m_pending = false;
    }
    // Copies the value when it holds nothing to escape and no NUL, and answers whether it did.
    bool PutPlain(Value value, const StopSet& stops, bool quotes) {
        const char* const s = value.text;
        const size_t n = value.length;
        size_t i = 0;
#if defined(__SSE2__)
        if (n >= 16) {
            const __m128i lt = _mm_set1_epi8('<'), amp = _mm_set1_epi8('&'), gt = _mm_set1_epi8('>');
            const __m128i nul = _mm_setzero_si128();
            const __m128i apos = _mm_set1_epi8(quotes ? '\'' : '<'), quot = _mm_set1_epi8(quotes ? '"' : '<');
            for (; i + 16 <= n; i += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(m_out + i), v);  // within the point's room
                const __m128i hit = _mm_or_si128(
                    _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, amp)),
                                 _mm_or_si128(_mm_cmpeq_epi8(v, gt), _mm_cmpeq_epi8(v, nul))),
                    _mm_or_si128(_mm_cmpeq_epi8(v, apos), _mm_cmpeq_epi8(v, quot)));
                if (_mm_movemask_epi8(hit) != 0) return false;
            }
        }
#endif
        for (; i < n; ++i) {
            const char c = s[i];
            if (stops[static_cast<unsigned char>(c)]) return false;
            m_out[i] = c;
        }
        m_out += n;
        return true;
    }

    // Values are mostly plain: copied sixteen bytes at a time while no byte to escape (or NUL) turns up. A
    // value with markup is escaped from its start character by character, as the document escapes it: a '<'
    // after a lead byte is that character's second byte and stays.
    void PutEscaped(Value value, const StopSet& stops, bool quotes) {
        if (PutPlain(value, stops, quotes)) return;
        const char* p = value.text;
        const char* const end = p + std::strlen(p);
        for (; p < end;) {
            const size_t n = cp932::CharLen(p, end);
            if (n == 1) {
                switch (*p) {
                case '<':
                    m_out = Put(m_out, "&lt;");
                    break;
                case '&':
                    m_out = Put(m_out, "&amp;");
                    break;
                case '>':
                    m_out = Put(m_out, "&gt;");
                    break;
                case '\'':
                    m_out = quotes ? Put(m_out, "&apos;") : Put(m_out, p, 1);
                    break;
                case '"':
                    m_out = quotes ? Put(m_out, "&quot;") : Put(m_out, p, 1);
                    break;
                default:
                    *m_out++ = *p;
                }
            } else {
                m_out = Put(m_out, p, n);
            }
            p += n;
        }
    }

    char* m_out;
    std::array<OpenElement, 8> m_open;
    int m_count = 0;
    bool m_pending = false;  // the start tag of the element opened last is not yet ended
};

// printf's "%d", or "%0<width>x" / "%0<width>X" of an unsigned value, as a NUL-ended text.
struct Number {
    char text[24];
    explicit Number(long long value) { PutNumber(text, value); }
    Number(unsigned value, int width, bool upper) { PutNumber(text, value, width, 16, upper); }
};

void PutFormat(Lines& lines, const char* time) {
    lines.Open(1, "format");
    lines.Text(2, "datum", "tokyo");
    lines.Text(2, "unit", "degree");
    if (time) lines.Text(2, "time", time);
    lines.Close();
}

void PutPosition(Lines& lines, const WrittenPoint& p) {
    lines.Open(3, "point");
    lines.Open(4, "pos");
    lines.Text(5, "lat", p.lat);
    lines.Text(5, "lon", p.lon);
    lines.Close();
    lines.Close();
}

void PutName(Lines& lines, const WrittenPoint& p) {
    lines.Open(3, "name");
    lines.Text(4, "nb", p.name);
    if (!p.reading.IsEmpty()) lines.Text(4, "rt", p.reading);
    lines.Close();
}

void PutContact(Lines& lines, const CString& href, std::string_view scheme = {}) {
    lines.Open(3, "contact");
    lines.Attribute("href", href, scheme);
    lines.Close();
}

void PutTel(Lines& lines, const WrittenPoint& p) {
    if (!p.tel.IsEmpty()) PutContact(lines, p.tel, "tel:");
}

void PutAddress(Lines& lines, const WrittenPoint& p) {
    if (p.address.IsEmpty() && p.zip.IsEmpty()) return;
    lines.Open(2, "address");
    if (!p.address.IsEmpty()) lines.Text(3, "address-text", p.address);
    if (!p.zip.IsEmpty()) lines.Text(3, "zip", p.zip);
    lines.Close();
}

void PutActivateRadius(Lines& lines, const char* outmost) {
    lines.Open(5, "activate-radius");
    lines.Text(6, "outmost", outmost);
    lines.Text(6, "inmost", "0");
    lines.Close();
}

void PutSonyXyz(Lines& lines, const WrittenPoint& p) {
    PutFormat(lines, p.time);
    lines.Open(1, "gpoi");
    lines.Open(2, "poi");
    PutPosition(lines, p);
    if (!p.memo.IsEmpty()) lines.Text(3, "note", p.memo);
    PutName(lines, p);
    PutTel(lines, p);
    lines.Close();
    PutAddress(lines, p);
    lines.Open(2, "category");
    lines.Attribute("vendor", "SONY-XYZ");
    lines.Close(Number(static_cast<unsigned>(p.group), 8, true).text);
    lines.Open(2, "linkfile");
    lines.Open(3, "image");
    lines.Attribute("href", "");
    lines.Text(4, "comment", Number(p.mark).text);
    lines.Close();
    if (p.sound != 0) {
        // Sounds 1-6 are the files 16-21; the device has no other, so higher sounds play the first.
        const int nFile = p.sound > 6 ? 16 : p.sound + 15;
        char href[48] = "file://./XYZ_COMMON/";
        std::strcat(href, Number(nFile).text);
        lines.Open(3, "multimedia");
        lines.Attribute("format", "XYZ-SOUND");
        lines.Attribute("href", href);
        lines.Attribute("repeat", "1");
        lines.Text(4, "comment", "enable:true");
        lines.Open(4, "activate-condition");
        PutActivateRadius(lines, Number(p.radius).text);
        lines.Close();
        lines.Close();
    }
    lines.Close();
    lines.Close();
}

void PutKenwood(Lines& lines, const WrittenPoint& p) {
    if (p.format) PutFormat(lines, nullptr);
    lines.Open(1, "gpoi");
    lines.Open(2, "index");
    lines.Attribute("pos", "+" + p.lat + " +" + p.lon + " 00000000 fix tokyo");
    lines.Close();
    lines.Open(2, "poi");
    PutPosition(lines, p);
    PutName(lines, p);
    PutTel(lines, p);
    lines.Close();
    lines.Text(2, "category", "00000000");
    char category[32] = "000031";
    std::strcat(category, Number(static_cast<unsigned>(p.mark) + 1u, 2, false).text);
    lines.Open(2, "category");
    lines.Attribute("vendor", "Kenwood.HDD-NAVI");
    lines.Close(category);
    lines.Open(2, "linkfile");
    const Number id(p.sound);
    if (p.sound != 0 && p.direction != 0) {
        lines.Open(3, "optional-media");
        lines.Attribute("format", "MSNAVI");
        lines.Attribute("id", id.text);
        lines.Attribute("repeat", "1");
        lines.Open(4, "activate-condition");
        PutActivateRadius(lines, "500");
        lines.Open(5, "activate-direction");
        lines.Text(6, "dcenter", p.angle);
        lines.Text(6, "deviation", "22");
        lines.Close();
        lines.Close();
        lines.Close();
    } else {
        // Written as markup with an end tag of its own, not as an empty element.
        char media[128] = "<optional-media format=\"MSNAVI\" id=\"";
        std::strcat(media, id.text);
        std::strcat(media, "\" repeat=\"1\">\r\n\t\t\t</optional-media>");
        lines.Line(3, media);
    }
    lines.Close();
    lines.Close();
}

void PutItsMo(Lines& lines, const WrittenPoint& p) {
    PutFormat(lines, nullptr);
    lines.Open(1, "gpoi");
    lines.Open(2, "poi");
    if (!p.memo.IsEmpty()) lines.Text(3, "note", p.memo);
    PutName(lines, p);
    if (!p.access.IsEmpty()) {
        lines.Open(3, "access");
        lines.Text(4, "note", p.access);
        lines.Close();
    }
    PutTel(lines, p);
    if (!p.home.IsEmpty()) PutContact(lines, p.home);
    PutPosition(lines, p);
    lines.Close();
    if (!p.hours.IsEmpty()) {
        lines.Open(2, "available-time");
        lines.Text(3, "time-text", p.hours);
        lines.Close();
    }
    PutAddress(lines, p);
    lines.Close();
}

}  // namespace

char* PutNumber(char* out, long long value, int width, int base, bool upper) {
    char digits[24];
    const bool negative = value < 0;
    const unsigned long long magnitude =
        negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    char* const end = std::to_chars(digits, digits + sizeof digits, magnitude, base).ptr;
    if (upper)
        for (char* q = digits; q < end; ++q)
            if (*q >= 'a') *q = static_cast<char>(*q - 'a' + 'A');
    const auto n = static_cast<int>(end - digits);
    if (negative) *out++ = '-';
    for (int pad = width - n - (negative ? 1 : 0); pad > 0; --pad) *out++ = '0';
    std::memcpy(out, digits, static_cast<size_t>(n));
    out += n;
    *out = '\0';
    return out;
}

size_t PointTextRoom(const WrittenPoint& p) {
    size_t texts = 2 * static_cast<size_t>(p.lat.GetLength() + p.lon.GetLength());  // Kenwood writes them twice
    for (const CString* s : {&p.memo, &p.name, &p.reading, &p.tel, &p.home, &p.access, &p.hours, &p.address, &p.zip,
                             &p.angle})
        texts += static_cast<size_t>(s->GetLength());
    return kMarkupRoom + kEscapedGrowth * texts;
}

char* PutPointText(WriterShape shape, const WrittenPoint& point, char* out) {
    Lines lines(out);
    switch (shape) {
    case WriterShape::SonyXyz:
        PutSonyXyz(lines, point);
        break;
    case WriterShape::Kenwood:
        PutKenwood(lines, point);
        break;
    case WriterShape::ItsMoNaviPc:
        PutItsMo(lines, point);
        break;
    case WriterShape::None:
        break;
    }
    return lines.End();
}

}  // namespace glorie
