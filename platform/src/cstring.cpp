#include "platform/cstring.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "text_internal.h"

using platform_text::AsciiLower;
using platform_text::AsciiUpper;

namespace {

bool IsTrimSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// True when the NUL-terminated set holds the character [ch, ch + len) as a whole character.
bool SetHas(const char* set, const char* ch, size_t len) {
    if (!set) return false;
    const char* end = set + std::strlen(set);
    for (const char* p = set; p < end;) {
        size_t n = cp932::CharLen(p, end);
        if (n == len && std::memcmp(p, ch, len) == 0) return true;
        p += n;
    }
    return false;
}

// The first character boundary at or after pos. A byte that cannot be a lead byte always ends a
// character, so only the run of lead-capable bytes just before pos needs counting: they pair up from
// its start, and an odd count means pos is the trail byte of a double-byte character.
size_t NextBoundary(const std::string& s, size_t pos) {
    if (pos == 0 || pos >= s.size()) return pos;
    size_t run = 0;
    while (run < pos && cp932::IsLeadByte(static_cast<unsigned char>(s[pos - run - 1]))) ++run;
    return (run % 2 == 1 && s[pos] != '\0') ? pos + 1 : pos;
}

// Calls fn(offset, length) for each character of s; stops when fn returns false.
template <class Fn>
void ForEachChar(const std::string& s, Fn fn) {
    const char* b = s.data();
    const char* e = b + s.size();
    for (const char* p = b; p < e;) {
        size_t n = cp932::CharLen(p, e);
        if (!fn(static_cast<size_t>(p - b), n)) return;
        p += n;
    }
}

// The locale-independent vsnprintf into a string.
void AppendV(std::string& out, const char* fmt, va_list args) {
    if (!fmt) return;
    locale_t old = uselocale(platform_text::CLocale());
    va_list probe;
    va_copy(probe, args);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, fmt, probe);
    va_end(probe);
    if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
        out.append(small, static_cast<size_t>(n));
    } else if (n >= 0) {
        size_t at = out.size();
        out.resize(at + static_cast<size_t>(n) + 1);
        va_list again;
        va_copy(again, args);
        std::vsnprintf(&out[at], static_cast<size_t>(n) + 1, fmt, again);
        va_end(again);
        out.resize(at + static_cast<size_t>(n));
    }
    uselocale(old);
}

}  // namespace

char CString::GetAt(int i) const {
    if (i < 0 || i > GetLength()) throw std::out_of_range("CString index");
    return m_s.c_str()[i];
}

void CString::SetAt(int i, char ch) {
    if (i < 0 || i >= GetLength()) throw std::out_of_range("CString index");
    m_s[static_cast<size_t>(i)] = ch;
}

char* CString::GetBuffer(int nMinLength) {
    // One spare byte beyond the asked length, so a caller that writes nMinLength bytes and a NUL stays inside.
    if (nMinLength >= GetLength()) m_s.resize(static_cast<size_t>(nMinLength) + 1, '\0');
    return m_s.data();
}

char* CString::GetBufferSetLength(int nLength) {
    m_s.resize(nLength > 0 ? static_cast<size_t>(nLength) : 0, '\0');
    return m_s.data();
}

namespace {

// strnlen, a byte at a time over a short text: its bytes were mostly just written a few at a time, and the
// library's wide loads over them would wait for those stores to land.
size_t TextLength(const char* s, size_t n) {
    constexpr size_t kShort = 64;
    const size_t nShort = n < kShort ? n : kShort;
    for (size_t i = 0; i < nShort; ++i)
        if (s[i] == '\0') return i;
    return nShort + strnlen(s + nShort, n - nShort);
}

}  // namespace

void CString::ReleaseBuffer(int nNewLength) {
    size_t n = nNewLength < 0 ? TextLength(m_s.data(), m_s.size()) : static_cast<size_t>(nNewLength);
    if (n < m_s.size()) m_s.resize(n);
}

int CString::Compare(const char* psz) const {
    return platform_text::CompareCodes(m_s.c_str(), psz ? psz : "", static_cast<size_t>(-1), false);
}

int CString::CompareNoCase(const char* psz) const {
    return platform_text::CompareCodes(m_s.c_str(), psz ? psz : "", static_cast<size_t>(-1), true);
}

int CString::Find(char ch, int nStart) const {
    if (nStart < 0 || nStart >= GetLength()) return -1;
    const char* b = m_s.data();
    const char* e = b + m_s.size();
    for (const char* p = b + NextBoundary(m_s, static_cast<size_t>(nStart)); p < e;) {
        size_t n = cp932::CharLen(p, e);
        if (n == 1 && *p == ch) return static_cast<int>(p - b);
        p += n;
    }
    return -1;
}

size_t CString::FindFrom(const char* pszSub, size_t subLen, size_t start) const {
    // Bytes that occur nowhere cannot occur as whole characters: most searches end here, without a walk.
    if (m_s.find(pszSub, start, subLen) == std::string::npos) return std::string::npos;
    const char* b = m_s.data();
    const char* e = b + m_s.size();
    for (const char* p = b + NextBoundary(m_s, start); p < e; p += cp932::CharLen(p, e)) {
        if (static_cast<size_t>(e - p) < subLen) break;
        if (std::memcmp(p, pszSub, subLen) != 0) continue;
        // The match must also end on a character boundary (a pattern ending in a lone lead byte).
        const char* q = p;
        while (q < p + subLen) q += cp932::CharLen(q, e);
        if (q == p + subLen) return static_cast<size_t>(p - b);
    }
    return std::string::npos;
}

int CString::Find(const char* pszSub, int nStart) const {
    if (!pszSub || nStart < 0 || nStart > GetLength()) return -1;
    if (!*pszSub) return nStart;
    size_t at = FindFrom(pszSub, std::strlen(pszSub), static_cast<size_t>(nStart));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char ch) const {
    int found = -1;
    ForEachChar(m_s, [&](size_t at, size_t n) {
        if (n == 1 && m_s[at] == ch) found = static_cast<int>(at);
        return true;
    });
    return found;
}

int CString::FindOneOf(const char* pszCharSet) const {
    int found = -1;
    ForEachChar(m_s, [&](size_t at, size_t n) {
        if (SetHas(pszCharSet, m_s.data() + at, n)) {
            found = static_cast<int>(at);
            return false;
        }
        return true;
    });
    return found;
}

int CString::Replace(char chOld, char chNew) {
    int count = 0;
    ForEachChar(m_s, [&](size_t at, size_t n) {
        if (n == 1 && m_s[at] == chOld) {
            m_s[at] = chNew;
            ++count;
        }
        return true;
    });
    return count;
}

int CString::Replace(const char* pszOld, const char* pszNew) {
    if (!pszOld || !*pszOld) return 0;
    size_t oldLen = std::strlen(pszOld);
    const char* repl = pszNew ? pszNew : "";
    std::string out;
    int count = 0;
    size_t from = 0;
    for (size_t at = FindFrom(pszOld, oldLen, 0); at != std::string::npos; at = FindFrom(pszOld, oldLen, from)) {
        out.append(m_s, from, at - from);
        out += repl;
        from = at + oldLen;
        ++count;
    }
    if (count) {
        out.append(m_s, from, std::string::npos);
        m_s.swap(out);
    }
    return count;
}

int CString::Remove(char ch) {
    if (m_s.find(ch) == std::string::npos) return 0;  // nothing to remove: no copy
    std::string out;
    out.reserve(m_s.size());
    int count = 0;
    ForEachChar(m_s, [&](size_t at, size_t n) {
        if (n == 1 && m_s[at] == ch)
            ++count;
        else
            out.append(m_s, at, n);
        return true;
    });
    m_s.swap(out);
    return count;
}

int CString::Insert(int nIndex, char ch) {
    size_t at = nIndex < 0 ? 0 : std::min(static_cast<size_t>(nIndex), m_s.size());
    m_s.insert(m_s.begin() + static_cast<std::ptrdiff_t>(at), ch);
    return GetLength();
}

int CString::Insert(int nIndex, const char* psz) {
    size_t at = nIndex < 0 ? 0 : std::min(static_cast<size_t>(nIndex), m_s.size());
    if (psz) m_s.insert(at, psz);
    return GetLength();
}

int CString::Insert(int nIndex, const char* pch, int nLength) {
    size_t at = nIndex < 0 ? 0 : std::min(static_cast<size_t>(nIndex), m_s.size());
    if (pch && nLength > 0) m_s.insert(at, pch, static_cast<size_t>(nLength));
    return GetLength();
}

int CString::Delete(int nIndex, int nCount) {
    if (nIndex < 0) nIndex = 0;
    if (nCount > 0 && nIndex < GetLength()) m_s.erase(static_cast<size_t>(nIndex), static_cast<size_t>(nCount));
    return GetLength();
}

CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength()); }

CString CString::Mid(int nFirst, int nCount) const {
    if (nFirst < 0) nFirst = 0;
    if (nCount < 0) nCount = 0;
    if (nFirst >= GetLength()) return CString();
    return CString(m_s.substr(static_cast<size_t>(nFirst), static_cast<size_t>(nCount)));
}

CString CString::Left(int nCount) const { return nCount <= 0 ? CString() : CString(m_s.substr(0, static_cast<size_t>(nCount))); }

CString CString::Right(int nCount) const {
    if (nCount <= 0) return CString();
    if (nCount >= GetLength()) return *this;
    return CString(m_s.substr(m_s.size() - static_cast<size_t>(nCount)));
}

CString CString::SpanIncluding(const char* pszCharSet) const {
    size_t end = 0;
    ForEachChar(m_s, [&](size_t at, size_t n) {
        if (!SetHas(pszCharSet, m_s.data() + at, n)) return false;
        end = at + n;
        return true;
    });
    return CString(m_s.substr(0, end));
}

CString CString::SpanExcluding(const char* pszCharSet) const {
    int at = FindOneOf(pszCharSet);
    return at < 0 ? *this : Left(at);
}

namespace {

template <class Pred>
void TrimLeftBy(std::string& s, Pred drop) {
    size_t keep = s.size();
    ForEachChar(s, [&](size_t at, size_t n) {
        if (drop(s.data() + at, n)) return true;
        keep = at;
        return false;
    });
    s.erase(0, keep);
}

template <class Pred>
void TrimRightBy(std::string& s, Pred drop) {
    // Walk forward: a trail byte is only ever seen as part of its character.
    size_t end = 0;
    ForEachChar(s, [&](size_t at, size_t n) {
        if (!drop(s.data() + at, n)) end = at + n;
        return true;
    });
    s.resize(end);
}

auto SpacePred() {
    return [](const char* p, size_t n) { return n == 1 && IsTrimSpace(*p); };
}
auto CharPred(char ch) {
    return [ch](const char* p, size_t n) { return n == 1 && *p == ch; };
}
auto SetPred(const char* set) {
    return [set](const char* p, size_t n) { return SetHas(set, p, n); };
}

}  // namespace

CString& CString::TrimLeft() {
    // The first byte always begins a character: when it is no white space there is nothing to trim.
    if (m_s.empty() || !IsTrimSpace(m_s.front())) return *this;
    TrimLeftBy(m_s, SpacePred());
    return *this;
}
CString& CString::TrimLeft(char chTarget) { TrimLeftBy(m_s, CharPred(chTarget)); return *this; }
CString& CString::TrimLeft(const char* pszTargets) { TrimLeftBy(m_s, SetPred(pszTargets)); return *this; }
CString& CString::TrimRight() {
    // A last byte that is no white space ends a character that stays (white space is never a trail byte):
    // nothing to trim, no walk.
    if (m_s.empty() || !IsTrimSpace(m_s.back())) return *this;
    TrimRightBy(m_s, SpacePred());
    return *this;
}
CString& CString::TrimRight(char chTarget) { TrimRightBy(m_s, CharPred(chTarget)); return *this; }
CString& CString::TrimRight(const char* pszTargets) { TrimRightBy(m_s, SetPred(pszTargets)); return *this; }
CString& CString::Trim() {
    // Neither end white space: nothing to trim at either (see TrimLeft and TrimRight).
    if (m_s.empty() || (!IsTrimSpace(m_s.front()) && !IsTrimSpace(m_s.back()))) return *this;
    TrimRight();
    return TrimLeft();
}
CString& CString::Trim(char chTarget) { TrimRight(chTarget); return TrimLeft(chTarget); }
CString& CString::Trim(const char* pszTargets) { TrimRight(pszTargets); return TrimLeft(pszTargets); }

CString& CString::MakeUpper() {
    ForEachChar(m_s, [&](size_t at, size_t n) {
        if (n == 1) m_s[at] = AsciiUpper(m_s[at]);
        return true;
    });
    return *this;
}

CString& CString::MakeLower() {
    ForEachChar(m_s, [&](size_t at, size_t n) {
        if (n == 1) m_s[at] = AsciiLower(m_s[at]);
        return true;
    });
    return *this;
}

void CString::FormatV(const char* pszFormat, va_list args) {
    std::string out;
    AppendV(out, pszFormat, args);
    m_s.swap(out);
}

void CString::AppendFormatV(const char* pszFormat, va_list args) {
    // Formatted aside first: an argument may point into this string's own buffer.
    std::string out;
    AppendV(out, pszFormat, args);
    m_s += out;
}

void CString::Format(const char* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

void CString::AppendFormat(const char* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    AppendFormatV(pszFormat, args);
    va_end(args);
}
