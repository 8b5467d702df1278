// INI-style document of sections and key=value lines, with the comment lines before each header and
// key kept packed. Loads plain or encrypted text (through CCryptLineReader) and saves plain text.
#pragma once
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/platform.h"

namespace PinloreMapmaker {

// Built-in defaults of the encrypted form's two pass phrases: the marker is seven capital ASCII letters,
// the content pass phrase is empty. The plug-in's settings, REG_SZ values of these names in its "\Save"
// key, replace them.
inline constexpr char kDefaultCryptMarker[] = "PLRTEXT";
inline constexpr char kDefaultContentPassphrase[] = "";
inline constexpr char kCryptMarkerValue[] = "CryptMarker";
inline constexpr char kCryptPassphraseValue[] = "CryptPassphrase";

// True when text is a usable marker: exactly seven capital ASCII letters.
bool IsValidCryptMarker(const char* pszMarker);

// Where a text lies in its document's key buffer (CIniDocument::Text answers it).
struct IniSpan {
    size_t nAt = 0, nLength = 0;
};

// A key's comment, name and value are kept in one buffer of the document, not as three strings a key.
struct KEY_STRUCT {
    int nState = 0;  // 0 read from a file, 1 added by the program
    IniSpan comment;
    IniSpan key;
    IniSpan value;
};

class CSection : public CObject {
public:
    ~CSection() override;

    int m_nState = 0;
    CString m_strComment;
    CString m_strName;
    CArray<KEY_STRUCT, const KEY_STRUCT&> m_aKeys;
};

// Removes the line end (one or two CR or LF characters, as the line reader joins them), then trailing spaces.
void TrimLine(CString& strLine);
// The name between the first '[' and the next ']' that are not part of a double-byte character;
// false when the line holds no such pair, or when a '=' comes before the '[' (then it is a key line).
bool ExtractBracketText(const char* pszLine, CString& strName);
// The n-th field (from 1) of text split at chDelimiter outside double quotes, without leading and
// trailing spaces; a space delimiter takes a run of spaces as one. Answers the position after the
// field's delimiter (nullptr after the last field); strField is left as it was when there is no such field.
const char* SplitField(const char* pszText, char chDelimiter, int nField, CString& strField);

class CIniDocument {
public:
    CIniDocument();
    ~CIniDocument();
    CIniDocument(const CIniDocument&) = delete;
    CIniDocument& operator=(const CIniDocument&) = delete;

    // Replaces the encrypted form's marker text (when valid) and content pass phrase.
    void SetCryptSettings(const char* pszMarker, const char* pszContentPassphrase);

    BOOL LoadFile(const char* pszPath);
    BOOL SaveFile(const char* pszPath);

    int FindSection(const char* pszName) const;
    int FindKey(const char* pszSection, const char* pszKey) const;
    BOOL AddSection(const char* pszName, const char* pszComment = nullptr);
    BOOL SetKey(const char* pszSection, const char* pszKey, const char* pszValue, const char* pszComment = nullptr);
    int GetSectionKeys(const CString& strSection, CStringArray& astrKeys, CStringArray& astrValues) const;
    void RemoveAllSections();

    int GetSectionCount() const { return static_cast<int>(m_aSections.GetSize()); }
    const CSection* GetSection(int nIndex) const;
    const CString& GetPath() const { return m_strPath; }
    // A key's comment, name or value; valid until the next key is added.
    std::string_view Text(const IniSpan& span) const { return std::string_view(m_strKeyText).substr(span.nAt, span.nLength); }

    static CString PackComment(const CString& strPending);
    static void UnpackComment(CString& strComment);

private:
    CSection* AppendSection(int nState, const CString& strName, const CString& strComment);
    IniSpan Keep(std::string_view text);
    void AppendKey(CSection& section, int nState, std::string_view comment, std::string_view key, std::string_view value);

    CObArray m_aSections;
    CString m_strContentPassphrase;
    CString m_strMarker;
    CString m_strPath;
    std::string m_strKeyText;  // every key's comment, name and value, back to back
    std::unordered_map<std::string, int> m_firstSection;  // name -> index of its first section
};

}  // namespace PinloreMapmaker
