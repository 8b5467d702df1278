/*
 * Holds an INI-style document as an ordered list of sections, each with keys, values and attached
 * comments, and loads and saves it as text. LoadFile takes lines from CCryptLineReader, so the
 * file may be encrypted or plain. Comment and blank lines gather into a pending comment, which is
 * packed into one line and attached to the next section or key. The key, value and comment texts
 * of all sections share one buffer, m_strKeyText, and are addressed by offset and length spans
 * from Keep. SaveFile writes everything back as plain text with CR LF line ends, unpacking
 * comments as it goes.
 */
#include "ini_document.h"

#include <cstdio>
#include <cstring>

#include "crypt_line_reader.h"

namespace PinloreMapmaker {

namespace {

// True for an empty string and for spaces followed only by CR/LF characters; a space after the
// line end, as in "\n ", makes the line not blank.
bool IsBlankLine(const std::string& line) {
    size_t i = 0;
    while (i < line.size() && line[i] == ' ') ++i;
    while (i < line.size() && (line[i] == '\r' || line[i] == '\n')) ++i;
    return i == line.size();
}

CString ToCString(std::string_view s) { return CString(s.data(), static_cast<int>(s.size())); }

// Skips only ' ', not tabs; p must point into a NUL-terminated string.
const char* SkipSpaces(const char* p) {
    while (*p == ' ') ++p;
    return p;
}

}  // namespace

// Exactly seven capitals A to Z, matching the seven characters the marker block comparison can see
// once its eighth byte is forced to NUL.
bool IsValidCryptMarker(const char* pszMarker) {
    if (!pszMarker || std::strlen(pszMarker) != 7) return false;
    for (const char* p = pszMarker; *p; ++p)
        if (*p < 'A' || *p > 'Z') return false;
    return true;
}

CSection::~CSection() = default;

// Drops at most two trailing CR/LF characters, then trailing spaces: "key=v  \r\n" becomes
// "key=v".
void TrimLine(CString& strLine) {
    int n = strLine.GetLength();
    const char* s = strLine;
    // The line end comes whole, in any of the forms the line reader joins (LF LF, CR CR, LF CR too).
    for (int ends = 0; ends < 2 && n > 0 && (s[n - 1] == '\n' || s[n - 1] == '\r'); ++ends) --n;
    while (n > 0 && s[n - 1] == ' ') --n;
    if (n < strLine.GetLength()) strLine = strLine.Left(n);
}

// Steps by CP932 characters, so a trail byte equal to '[' or ']' is not taken for a bracket. An
// '=' before the first '[' makes the line a key: "a=[b]" is a key, while "[a=b]" is a section
// named "a=b" and "x[y]" a section named "y".
bool ExtractBracketText(const char* pszLine, CString& strName) {
    const char* end = pszLine + std::strlen(pszLine);
    const char* open = nullptr;
    for (const char* p = pszLine; p < end; p += cp932::CharLen(p, end)) {
        if (*p == '=') return false;
        if (*p == '[') {
            open = p + 1;
            break;
        }
    }
    if (!open) return false;
    for (const char* p = open; p < end; p += cp932::CharLen(p, end)) {
        if (*p == ']') {
            strName = CString(open, static_cast<int>(p - open));
            return true;
        }
    }
    return false;  // no closing bracket: a key line
}

// Field nField, counted from 1, goes to strField trimmed of spaces. The pointer returned is just
// past its delimiter, or nullptr when it was the last field or is absent. Delimiters inside double
// quotes do not split, and the quotes stay in the field. Example: "k = v" with '=' and field 1
// gives "k" and points at " v".
const char* SplitField(const char* pszText, char chDelimiter, int nField, CString& strField) {
    if (!pszText || nField < 1) return nullptr;
    const char* end = pszText + std::strlen(pszText);
    const char* start = pszText;
    if (chDelimiter == ' ') start = SkipSpaces(start);
    for (int field = 1;; ++field) {
        const char* p = start;
        bool quoted = false;
        while (p < end && (quoted || *p != chDelimiter)) {
            if (*p == '"') quoted = !quoted;
            p += cp932::CharLen(p, end);
        }
        if (field == nField) {
            const char* first = SkipSpaces(start);
            const char* last = p;
            while (last > first && last[-1] == ' ') --last;
            strField = CString(first, static_cast<int>(last - first));
            if (p >= end) return nullptr;
            ++p;
            return chDelimiter == ' ' ? SkipSpaces(p) : p;
        }
        if (p >= end) return nullptr;  // fewer fields: strField stays as it was
        ++p;
        start = chDelimiter == ' ' ? SkipSpaces(p) : p;
    }
}

// The marker and content passphrase start at the library defaults until SetCryptSettings changes
// them.
CIniDocument::CIniDocument() : m_strMarker(kDefaultCryptMarker) {
    m_strContentPassphrase = kDefaultContentPassphrase;
}

CIniDocument::~CIniDocument() { RemoveAllSections(); }

// A marker that fails IsValidCryptMarker keeps the previous one; a null passphrase becomes empty.
void CIniDocument::SetCryptSettings(const char* pszMarker, const char* pszContentPassphrase) {
    if (IsValidCryptMarker(pszMarker)) m_strMarker = pszMarker;
    m_strContentPassphrase = pszContentPassphrase ? pszContentPassphrase : "";
}

// The document owns the new section. emplace does not replace an existing entry, so m_firstSection
// keeps the index of the first section of each name when a file repeats one.
CSection* CIniDocument::AppendSection(int nState, const CString& strName, const CString& strComment) {
    auto* section = new CSection;
    section->m_nState = nState;
    section->m_strName = strName;
    section->m_strComment = strComment;
    int index = static_cast<int>(m_aSections.Add(section));
    m_firstSection.emplace(strName.str(), index);
    return section;
}

// Sections are appended to those already held, as nothing is cleared first. The load fails only
// when the file cannot be opened; a decryption failure ends it with TRUE and the lines read so
// far.
BOOL CIniDocument::LoadFile(const char* pszPath) {
    CCryptLineReader reader;
    if (reader.OpenDocument(pszPath, m_strMarker, m_strContentPassphrase) < 0) return FALSE;

    CString pending, key, value;
    CSection* current = nullptr;
    std::string raw;
    while (reader.ReadLine(raw)) {
        CString line(raw.c_str());
        if (line.IsEmpty()) continue;  // a line that began with a NUL holds no text
        // Comment lines, starting with ';' or "//", are trimmed and joined without a separator
        // into the pending comment.
        if (line[0] == ';' || (line[0] == '/' && line[1] == '/')) {
            TrimLine(line);
            pending += line;
            continue;
        }
        // Blank lines go into the pending comment untrimmed, so their line ends become escapes in
        // PackComment.
        if (line[0] == '\r' || line[0] == '\n' || IsBlankLine(line.str())) {
            pending += line;
            continue;
        }
        TrimLine(line);
        CString name;
        if (ExtractBracketText(line, name)) {
            current = AppendSection(0, name, pending.IsEmpty() ? CString() : PackComment(pending));
            pending.Empty();
            continue;
        }
        key.Empty();
        value.Empty();
        // The key is the text before the first unquoted '=', and the value is what follows up to a
        // 0xFE byte if there is one; a line without '=' is a key with an empty value.
        const char* rest = SplitField(line, '=', 1, key);
        if (rest) SplitField(rest, '\xFE', 1, value);
        // Keys before any section header go into a nameless section, created on first need.
        if (!current) current = AppendSection(0, CString(), CString());
        AppendKey(*current, 0, pending.IsEmpty() ? std::string_view() : PackComment(pending).str(), key.str(), value.str());
        pending.Empty();
    }
    reader.CloseFile();
    m_strPath = pszPath;
    return TRUE;
}

// The whole text is built in memory before the file is opened; state flags are not written, and
// sections and keys keep their stored order.
BOOL CIniDocument::SaveFile(const char* pszPath) {
    // Text mode of the original platform: every "\n" reaches the file as CR LF.
    std::string text;
    auto put = [&text](std::string_view s) {
        // A text ends at its first NUL, as it did when it was written as a C string.
        for (char c : s.substr(0, s.find('\0'))) {
            if (c == '\n') text += '\r';
            text += c;
        }
    };
    auto putComment = [&put](const CString& strComment) {
        if (strComment.IsEmpty()) return;
        CString comment(strComment);
        UnpackComment(comment);
        put(comment.str());
        put("\n");
    };
    for (INT_PTR i = 0; i < m_aSections.GetSize(); ++i) {
        const auto* section = static_cast<const CSection*>(m_aSections[i]);
        putComment(section->m_strComment);
        put("[");
        put(section->m_strName.str());
        put("]\n");
        for (INT_PTR k = 0; k < section->m_aKeys.GetSize(); ++k) {
            const KEY_STRUCT& key = section->m_aKeys[k];
            putComment(ToCString(Text(key.comment)));
            put(Text(key.key));
            put("=");
            put(Text(key.value));
            put("\n");
        }
    }
    FILE* file = pszPath ? platform::FOpen(pszPath, "wb") : nullptr;
    if (!file) return FALSE;
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // A write that fails (a full disk) is a failed save, not a short file reported as written.
    if (std::fclose(file) != 0) written = false;
    // m_strPath takes the new path even when writing failed.
    m_strPath = pszPath;
    return written ? TRUE : FALSE;
}

// A null name looks up the empty name, which is the nameless section holding keys read before any
// header.
int CIniDocument::FindSection(const char* pszName) const {
    auto it = m_firstSection.find(pszName ? pszName : "");
    return it == m_firstSection.end() ? -1 : it->second;
}

const CSection* CIniDocument::GetSection(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetSectionCount()) return nullptr;
    return static_cast<const CSection*>(m_aSections[nIndex]);
}

// A linear search returning the first key of that name; a null key compares as "".
int CIniDocument::FindKey(const char* pszSection, const char* pszKey) const {
    const CSection* section = GetSection(FindSection(pszSection));
    if (!section) return -1;
    for (INT_PTR k = 0; k < section->m_aKeys.GetSize(); ++k)
        if (Text(section->m_aKeys[k].key) == (pszKey ? pszKey : "")) return static_cast<int>(k);
    return -1;
}

// A duplicate name is refused; state 1 marks sections added here, while loaded ones carry 0.
BOOL CIniDocument::AddSection(const char* pszName, const char* pszComment) {
    if (FindSection(pszName) >= 0) return FALSE;
    AppendSection(1, pszName, pszComment);
    return TRUE;
}

// Only adds: a missing section or a key already present returns FALSE, and no value is replaced. A
// successful add marks the section with state 1.
BOOL CIniDocument::SetKey(const char* pszSection, const char* pszKey, const char* pszValue,
                          const char* pszComment) {
    int index = FindSection(pszSection);
    if (index < 0 || FindKey(pszSection, pszKey) >= 0) return FALSE;
    auto* section = static_cast<CSection*>(m_aSections[index]);
    auto text = [](const char* psz) { return psz ? std::string_view(psz) : std::string_view(); };
    AppendKey(*section, 1, text(pszComment), text(pszKey), text(pszValue));
    section->m_nState = 1;
    return TRUE;
}

// Returns the index of the last key, so the result is -1 both for a missing section and for an
// empty one; the arrays are cleared in every case.
int CIniDocument::GetSectionKeys(const CString& strSection, CStringArray& astrKeys, CStringArray& astrValues) const {
    astrKeys.RemoveAll();
    astrValues.RemoveAll();
    const CSection* section = GetSection(FindSection(strSection));
    if (!section) return -1;
    for (INT_PTR k = 0; k < section->m_aKeys.GetSize(); ++k) {
        astrKeys.Add(ToCString(Text(section->m_aKeys[k].key)));
        astrValues.Add(ToCString(Text(section->m_aKeys[k].value)));
    }
    return static_cast<int>(section->m_aKeys.GetSize()) - 1;
}

// The shared text buffer goes with the sections, so spans handed out before no longer mean
// anything.
void CIniDocument::RemoveAllSections() {
    for (INT_PTR i = 0; i < m_aSections.GetSize(); ++i) delete m_aSections[i];
    m_aSections.RemoveAll();
    m_firstSection.clear();
    m_strKeyText.clear();
}

// Spans are offsets, not pointers, so they stay valid as the buffer grows: with 10 bytes held,
// keeping "abc" gives {10, 3}.
IniSpan CIniDocument::Keep(std::string_view text) {
    IniSpan span{m_strKeyText.size(), text.size()};
    m_strKeyText.append(text);
    return span;
}

void CIniDocument::AppendKey(CSection& section, int nState, std::string_view comment, std::string_view key,
                             std::string_view value) {
    KEY_STRUCT k;
    k.nState = nState;
    k.comment = Keep(comment);
    k.key = Keep(key);
    k.value = Keep(value);
    section.m_aKeys.Add(k);
}

// Folds a multi-line comment into one line and always replaces the first character by ';'. After
// it, each line feed becomes a backslash-n escape, and each ';' becomes that escape followed by
// ';'. Text without a later ';' or line feed is returned unchanged. Example: ";a\n;b" becomes
// ";a\\n\\n;b".
CString CIniDocument::PackComment(const CString& strPending) {
    const char* s = strPending;
    if (!*s || (!std::strchr(s + 1, ';') && !std::strchr(s + 1, '\n'))) return strPending;
    CString packed(";");
    for (const char* p = s + 1; *p; ++p) {
        if (*p == '\n')
            packed += "\\n";
        else if (*p == ';')
            packed += "\\n;";
        else
            packed += *p;
    }
    return packed;
}

// Each backslash-n after the first character becomes a space and a line feed, so ";a\\n\\n;b"
// comes back as ";a \n \n;b", not the exact text that was packed.
void CIniDocument::UnpackComment(CString& strComment) {
    const std::string& s = strComment.str();
    if (s.empty()) return;
    const char* begin = s.data();
    const char* end = begin + s.size();
    std::string out;
    const char* p = begin;
    size_t first = cp932::CharLen(p, end);
    out.append(p, first);
    p += first;
    while (p < end) {
        // Step by whole characters: a 0x5C trail byte (ソ, 表) followed by 'n' is no line break.
        if (p[0] == '\\' && p + 1 < end && p[1] == 'n') {
            out += " \n";
            p += 2;
            continue;
        }
        size_t n = cp932::CharLen(p, end);
        out.append(p, n);
        p += n;
    }
    strComment = CString(out);
}

}  // namespace PinloreMapmaker
