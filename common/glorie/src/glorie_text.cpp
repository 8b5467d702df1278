#include "glorie/glorie_text.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <platform/cp932.h>
#include <platform/numbers.h>

namespace glorie {

namespace {

bool HasByte(const CString& text, char c) {
    return std::memchr(text.GetString(), c, static_cast<size_t>(text.GetLength())) != nullptr;
}

}  // namespace

CString CleanText(CString text) {
    // Line breaks and tabs are single bytes that no double-byte character holds: without them as bytes
    // there is nothing to take out.
    if (!HasByte(text, '\t') && !HasByte(text, '\n')) return text;
    CString result = std::move(text);
    result.Remove('\t');
    result.Replace("\r\n", "");
    result.Remove('\n');
    return result;
}

// One pass over the text: the next "/nb>" is looked for after the previous one, and the character before it
// decides whether its '<' is still there. A lone lead byte steps over the '<' as its trail byte, so such a
// tag shows no '<' of its own; the two bytes before the "/nb>" then become one '<'. Where fewer than two
// bytes stand before it, there is nothing to repair. A text that needs no repair is not copied.
//
// The tags are found with a byte search. Whether one starts a character is told by the lead bytes just
// before it: the byte before a run of lead bytes ends a character (no other byte starts a double-byte one),
// and the run pairs up from there, so an odd run takes the '/' as its last trail byte.
CString RepairNameEndTags(CString text) {
    if (text.str().find("/nb>") == std::string::npos) return text;
    const std::string& s = text.str();
    NameEndTagRepair repair(std::min(NameEndTagRepair::kPiece, s.size()));
    CString out;
    for (size_t at = 0; at < s.size(); at += NameEndTagRepair::kPiece) {
        const size_t n = std::min(NameEndTagRepair::kPiece, s.size() - at);
        std::memcpy(repair.Room(), s.data() + at, n);
        repair.Take(n, out);
    }
    repair.Finish(out);
    return out;
}

NameEndTagRepair::NameEndTagRepair(size_t room) : m_buffer(new char[kCarry + std::min(room, kPiece)]) {}

NameEndTagRepair::~NameEndTagRepair() { delete[] m_buffer; }

char* NameEndTagRepair::Room() { return m_buffer + m_length; }

// Lead bytes directly before pos, not looking before m_sync; before the buffer, the run counted there.
size_t NameEndTagRepair::LeadRun(size_t pos) const {
    size_t k = 0;
    while (pos - k > m_sync && pos - k > m_start && cp932::IsLeadByte(static_cast<unsigned char>(m_buffer[pos - k - 1 - m_start])))
        ++k;
    if (pos - k == m_start && m_start > m_sync) k += m_run;
    return k;
}

// The repaired text goes out two bytes late: a repair takes the two bytes before a tag back.
void NameEndTagRepair::Put(const char* bytes, size_t n, CString& out) {
    m_outCount += n;
    if (n >= 2) {
        out.Insert(out.GetLength(), m_held, m_nHeld);
        out.Insert(out.GetLength(), bytes, static_cast<int>(n - 2));
        m_held[0] = bytes[n - 2];
        m_held[1] = bytes[n - 1];
        m_nHeld = 2;
    } else if (n == 1) {
        if (m_nHeld < 2) {
            m_held[m_nHeld++] = bytes[0];
        } else {
            out.Insert(out.GetLength(), m_held, 1);
            m_held[0] = m_held[1];
            m_held[1] = bytes[0];
        }
    }
}

void NameEndTagRepair::Take(size_t n, CString& out) {
    m_length += n;
    const char* const s = m_buffer;
    m_found.clear();
    FindNameEndTags(s, 0, m_length, m_found);
    for (const size_t i : m_found) {
        const size_t at = m_start + i;
        if (at < m_sync) continue;  // found in the previous piece's last bytes already
        if (LeadRun(at) % 2) {      // inside a double-byte character: no tag
            m_sync = at + 1;
            continue;
        }
        const bool previousIsLessThan = at > m_sync && i > 0 && s[i - 1] == '<' && LeadRun(at - 1) % 2 == 0;
        if (!previousIsLessThan && m_outCount + (at - m_copied) >= 2) {
            Put(s + (m_copied - m_start), at - m_copied, out);
            m_outCount -= 2;
            m_nHeld -= 2;
            Put("</nb>", 5, out);
            m_copied = at + 4;
        }
        m_sync = at + 4;
    }
    // All but the last few bytes are final; those stay for a tag that the next piece completes.
    if (m_length <= kCarry) return;
    const size_t keepFrom = m_start + m_length - kCarry;
    if (m_copied < keepFrom) {
        Put(s + (m_copied - m_start), keepFrom - m_copied, out);
        m_copied = keepFrom;
    }
    const size_t run = LeadRun(keepFrom);
    std::memmove(m_buffer, m_buffer + (keepFrom - m_start), kCarry);
    m_start = keepFrom;
    m_length = kCarry;
    m_run = run;
}

void NameEndTagRepair::Finish(CString& out) {
    const size_t end = m_start + m_length;
    if (m_copied < end) Put(m_buffer + (m_copied - m_start), end - m_copied, out);
    m_copied = end;
    out.Insert(out.GetLength(), m_held, m_nHeld);
    m_nHeld = 0;
}

// '/' and 'n' side by side are looked for sixteen places at a time; the rest of the tag is compared where
// they stand. "/nb>" cannot overlap itself, so every place is found.
void FindNameEndTags(const char* text, size_t from, size_t to, std::vector<size_t>& found) {
    size_t i = from;
#if defined(__SSE2__)
    const __m128i slash = _mm_set1_epi8('/');
    const __m128i n = _mm_set1_epi8('n');
    for (; i + 17 <= to; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 1));
        auto m = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, slash), _mm_cmpeq_epi8(b, n))));
        for (; m; m &= m - 1) {
            const size_t at = i + static_cast<size_t>(__builtin_ctz(m));
            if (at + 4 <= to && text[at + 2] == 'b' && text[at + 3] == '>') found.push_back(at);
        }
    }
#endif
    const std::string_view s(text, to);
    for (size_t at = s.find("/nb>", i); at != std::string_view::npos; at = s.find("/nb>", at + 4)) found.push_back(at);
}

namespace {

// Bytes of the character at p: a byte below 0x80 is one of its own, without asking.
size_t CharStep(const char* p, const char* end) {
    return static_cast<unsigned char>(*p) < 0x80 ? 1 : cp932::CharLen(p, end);
}

}  // namespace

bool ParseTimeText(const CString& text, int (&values)[6]) {
    return ParseTimeText(text.GetString(), text.GetLength(), values);
}

bool ParseTimeText(const char* const begin, int length, int (&values)[6]) {
    // The usual "YYYY-MM-DDThh:mm:ss+" read straight from its digits: the scan below answers the same for it.
    if (length >= 20 && begin[4] == '-' && begin[7] == '-' && begin[10] == 'T' && begin[13] == ':' &&
        begin[16] == ':' && begin[19] == '+') {
        auto digit = [begin](int at) { return static_cast<unsigned>(static_cast<unsigned char>(begin[at])) - '0'; };
        static constexpr int kDigits[] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
        bool all = true;
        for (const int at : kDigits) all &= digit(at) <= 9u;
        if (all) {
            values[0] = static_cast<int>(digit(0) * 1000 + digit(1) * 100 + digit(2) * 10 + digit(3));
            static constexpr int kFirst[] = {5, 8, 11, 14, 17};
            for (int k = 0; k < 5; ++k) values[k + 1] = static_cast<int>(digit(kFirst[k]) * 10 + digit(kFirst[k] + 1));
            return true;
        }
    }
    // Scanned from "date,time" put together in a buffer of its own: the date before the first 'T' with its
    // '-' read as '/', then the time before the first '+' after it. Characters are whole CP932 characters,
    // so a 'T', '-' or '+' that is the second byte of one is none.
    const char* const end = begin + length;
    const char* t = begin;
    while (t < end && !(*t == 'T' && CharStep(t, end) == 1)) t += CharStep(t, end);
    if (t == end) return false;
    const char* const time = t + 1;
    const char* plus = time;
    while (plus < end && !(*plus == '+' && CharStep(plus, end) == 1)) plus += CharStep(plus, end);
    // Without a zone the text has no time part to scan, and the point keeps no date from it.
    const bool zoned = plus < end;
    const size_t size = static_cast<size_t>(t - begin) + (zoned ? 1 + static_cast<size_t>(plus - time) : 0);

    char small[64];
    std::string large;
    char* const buffer = size < sizeof small ? small : (large.resize(size), large.data());
    char* out = buffer;
    for (const char* p = begin; p < t;) {
        const size_t n = CharStep(p, t);
        if (n == 1 && *p == '-') {
            *out++ = '/';
        } else {
            std::memcpy(out, p, n);
            out += n;
        }
        p += n;
    }
    if (zoned) {
        *out++ = ',';
        std::memcpy(out, time, static_cast<size_t>(plus - time));
        out += plus - time;
    }
    // Each number as scanf's "%d" reads it: white space skipped, a signed decimal number, at least a digit.
    static const char kSeparators[] = {'/', '/', ',', ':', ':'};
    const char* p = buffer;
    for (int k = 0; k < 6; ++k) {
        const char* after = p;
        const int32_t v = crt32::strtol(p, out, &after, 10);
        if (after == p) return false;
        values[k] = v;
        p = after;
        if (k < 5) {
            if (p == out || *p != kSeparators[k]) return false;
            ++p;
        }
    }
    return true;
}

int LastTwoCharsHex(const CString& text) { return LastTwoCharsHex(text.GetString(), text.GetLength()); }

int LastTwoCharsHex(const char* const begin, int length) {
    const char* const end = begin + length;
    const char* last = begin;
    const char* beforeLast = begin;
    for (const char* p = begin; p < end; p += cp932::CharLen(p, end)) {
        beforeLast = last;
        last = p;
    }
    return crt32::strtol(beforeLast, end, nullptr, 16);
}

namespace {

// Every replacement of the texts below needs a backslash followed by 'n'. Most texts hold no such pair of
// bytes (a backslash may also be a trail byte, as in ソ), so nothing there to replace.
bool HasBackslashN(const CString& text) { return text.str().find("\\n") != std::string::npos; }

}  // namespace

CString PrepareText(CString text) {
    text.Trim();
    text.Remove('\t');
    if (!HasBackslashN(text)) return text;
    text.Replace("\\\\n", "\t");
    text.Replace("\\n", "");
    text.Replace("\t", "\\n");
    return text;
}

// '<', '>' and '&' are never trail bytes: without them as bytes there is nothing to replace.
CString FullWidthMarkup(CString text) {
    if (!HasByte(text, '<') && !HasByte(text, '>') && !HasByte(text, '&')) return text;
    text.Replace("<", "＜");
    text.Replace(">", "＞");
    text.Replace("&", "＆");
    return text;
}

CString NumberText(CString text) {
    text.Remove('\n');
    text.Remove('\t');
    text.Remove(' ');
    if (HasBackslashN(text)) text.Replace("\\n", "");
    return text;
}

// Distances between two radii go to the nearer one; exactly halfway (150, 250, 400, 600) to the smaller.
int SonyXyzRadius(const CString& strDistance) {
    const int v = crt32::strtol(NumberText(strDistance).GetString(), nullptr, 10);
    if (v <= 150) return 100;
    if (v <= 250) return 200;
    if (v <= 400) return 300;
    if (v <= 600) return 500;
    if (v < 850) return 700;
    return 1000;
}

}  // namespace glorie
