// CString: the class library's narrow string, holding CP932 bytes.
// Searches, replacements, trims and case changes step by whole CP932 characters, so a trail byte
// (ソ = 83 5C, ー = 81 5B) never matches '\\' or '[' and is never case-changed. Positions and lengths
// are byte counts, as in the class library. Comparisons order by character code (a double-byte
// character is lead << 8 | trail) and stop at the first NUL, like the run-time library's _mbscmp.
// Format and AppendFormat use the "C" number conventions whatever the process locale is.
// Out-of-range GetAt/SetAt/operator[] throw std::out_of_range instead of touching foreign memory.
#pragma once

#ifdef _WIN32
#include <afx.h>
#else

#include <cstdarg>
#include <string>
#include <utility>

#include "platform/win_types.h"

class CString {
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString(const char* psz) : m_s(psz ? psz : "") {}                                // NOLINT: implicit as in MFC
    CString(const unsigned char* psz) : CString(reinterpret_cast<const char*>(psz)) {}  // NOLINT
    CString(const char* pch, int nLength) : m_s(pch && nLength > 0 ? std::string(pch, static_cast<size_t>(nLength)) : std::string()) {}
    explicit CString(char ch, int nRepeat = 1) : m_s(nRepeat > 0 ? static_cast<size_t>(nRepeat) : 0, ch) {}
    explicit CString(const std::string& s) : m_s(s) {}
    explicit CString(std::string&& s) noexcept : m_s(std::move(s)) {}

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(const char* psz) { m_s = psz ? psz : ""; return *this; }
    CString& operator=(const unsigned char* psz) { return *this = reinterpret_cast<const char*>(psz); }
    CString& operator=(char ch) { m_s.assign(1, ch); return *this; }

    int GetLength() const { return static_cast<int>(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    const char* GetString() const { return m_s.c_str(); }
    operator const char*() const { return m_s.c_str(); }  // NOLINT: implicit as in MFC
    // The bytes as a standard string (for code that talks to the standard library).
    const std::string& str() const { return m_s; }

    // Index GetLength() reads the terminating NUL, as the class library allows.
    char GetAt(int i) const;
    char operator[](int i) const { return GetAt(i); }
    void SetAt(int i, char ch);

    // A writable buffer of at least nMinLength + 1 bytes holding the current text; the bytes past the
    // text are NUL. ReleaseBuffer(-1) takes the text up to the first NUL, ReleaseBuffer(n) the first n bytes.
    char* GetBuffer(int nMinLength = 0);
    char* GetBufferSetLength(int nLength);
    void ReleaseBuffer(int nNewLength = -1);

    int Compare(const char* psz) const;
    int CompareNoCase(const char* psz) const;  // ASCII letters only, as in code page 932

    int Find(char ch, int nStart = 0) const;
    int Find(const char* pszSub, int nStart = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(const char* pszCharSet) const;

    int Replace(char chOld, char chNew);
    int Replace(const char* pszOld, const char* pszNew);
    int Remove(char ch);
    int Insert(int nIndex, char ch);
    int Insert(int nIndex, const char* psz);
    // The first nLength bytes of pch, for a caller that knows the length of what it inserts.
    int Insert(int nIndex, const char* pch, int nLength);
    int Delete(int nIndex, int nCount = 1);

    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Left(int nCount) const;
    CString Right(int nCount) const;
    CString SpanIncluding(const char* pszCharSet) const;
    CString SpanExcluding(const char* pszCharSet) const;

    // Without an argument: white space (tab, LF, VT, FF, CR, space). With a set: any whole character of it.
    CString& Trim();
    CString& Trim(char chTarget);
    CString& Trim(const char* pszTargets);
    CString& TrimLeft();
    CString& TrimLeft(char chTarget);
    CString& TrimLeft(const char* pszTargets);
    CString& TrimRight();
    CString& TrimRight(char chTarget);
    CString& TrimRight(const char* pszTargets);

    CString& MakeUpper();
    CString& MakeLower();

    void Format(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
    void AppendFormat(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* pszFormat, va_list args);
    void AppendFormatV(const char* pszFormat, va_list args);

    CString& operator+=(const CString& s) { m_s += s.m_s; return *this; }
    CString& operator+=(const char* psz) { if (psz) m_s += psz; return *this; }
    CString& operator+=(char ch) { m_s += ch; return *this; }

    friend CString operator+(const CString& a, const CString& b) { CString r(a); r += b; return r; }
    friend CString operator+(const CString& a, const char* b) { CString r(a); r += b; return r; }
    friend CString operator+(const char* a, const CString& b) { CString r(a); r += b; return r; }
    friend CString operator+(const CString& a, char b) { CString r(a); r += b; return r; }
    friend CString operator+(char a, const CString& b) { CString r(a); r += b; return r; }

    friend bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
    friend bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
    friend bool operator==(const char* a, const CString& b) { return b.Compare(a) == 0; }
    friend bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
    friend bool operator<(const CString& a, const char* b) { return a.Compare(b) < 0; }
    friend bool operator<(const char* a, const CString& b) { return b.Compare(a) > 0; }
    friend bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
    friend bool operator>(const CString& a, const char* b) { return a.Compare(b) > 0; }
    friend bool operator>(const char* a, const CString& b) { return b.Compare(a) < 0; }
    friend bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
    friend bool operator<=(const CString& a, const char* b) { return a.Compare(b) <= 0; }
    friend bool operator<=(const char* a, const CString& b) { return b.Compare(a) >= 0; }
    friend bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
    friend bool operator>=(const CString& a, const char* b) { return a.Compare(b) >= 0; }
    friend bool operator>=(const char* a, const CString& b) { return b.Compare(a) <= 0; }

private:
    size_t FindFrom(const char* pszSub, size_t subLen, size_t start) const;
    std::string m_s;
};

#endif  // _WIN32
