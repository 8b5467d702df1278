/*
 * Maps CP932 text for LCMapStringA, to full width and to hiragana, and converts between CP932 and
 * UTF-16 with iconv. MapText walks the text one character at a time through the two tables,
 * FullKana and ToHiragana. The conversions pass each character through its own reset of a
 * per-thread Converter, so one bad character is replaced or rejected alone. Every entry point uses
 * the same size rule: a zero destination size asks for the length, and a buffer that is too small
 * gets 0.
 */
#include "platform/nls.h"

#include <iconv.h>

#include <cstring>
#include <string>

#include "platform/cp932.h"

namespace {

// Full-width forms of ASCII 0x20-0x7E, in code order. '"' and '\'' take the code page's own
// full-width forms (FA57, FA56); JIS X 0208 has none.
constexpr char kFullAscii[] =
    "　！＂＃＄％＆＇（）＊＋，－．／０１２３４５６７８９：；＜＝＞？"
    "＠ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ［＼］＾＿"
    "｀ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚ｛｜｝～";
static_assert(sizeof kFullAscii == 95 * 2 + 1);

// Full-width forms of the half-width katakana 0xA1-0xDF.
constexpr char kFullKana[] =
    "。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソ"
    "タチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
static_assert(sizeof kFullKana == 63 * 2 + 1);

constexpr unsigned char kVoicedMark = 0xDE, kSemiVoicedMark = 0xDF;

unsigned int Pair(const char* p) {
    return static_cast<unsigned int>(static_cast<unsigned char>(p[0])) << 8 | static_cast<unsigned char>(p[1]);
}

// The full-width code of a half-width kana, combined with a following (semi-)voiced mark when
// the pair has one character in the code page; *used tells whether the mark was taken.
unsigned int FullKana(unsigned char c, unsigned char next, bool* used) {
    // Each table entry is two bytes, so the entry for c starts at twice its distance from A1.
    unsigned int code = Pair(kFullKana + 2 * (c - 0xA1));
    *used = false;
    bool kaToTo = c >= 0xB6 && c <= 0xC4, haToHo = c >= 0xCA && c <= 0xCE;
    // For B6 followed by DE, the voiced form is the next code, code + 1, and *used tells MapText
    // to skip the mark.
    if (next == kVoicedMark && (kaToTo || haToHo)) {
        *used = true;
        return code + 1;
    }
    if (next == kVoicedMark && c == 0xB3) {  // ｳﾞ
        *used = true;
        return 0x8394;
    }
    if (next == kSemiVoicedMark && haToHo) {
        *used = true;
        return code + 2;
    }
    return code;
}

unsigned int ToHiragana(unsigned int code) {
    // Katakana ァ-ミ (8340-837E) and ム-ン (8380-8393) line up with hiragana ぁ-ん (829F-82F1);
    // 837F is unused, hence the two offsets.
    if (code >= 0x8340 && code <= 0x837E) return code - 0xA1;
    if (code >= 0x8380 && code <= 0x8393) return code - 0xA2;
    if (code == 0x8152 || code == 0x8153) return code + 2;  // ヽヾ → ゝゞ
    return code;
}

void Put(std::string& out, unsigned int code) {
    // Codes up to FF are one byte, so a NUL in the text comes out as one NUL.
    if (code > 0xFF) out += static_cast<char>(code >> 8);
    out += static_cast<char>(code & 0xFF);
}

std::string MapText(const char* src, size_t len, bool fullWidth, bool hiragana) {
    std::string out;
    out.reserve(len * 2);
    const char* end = src + len;
    for (const char* p = src; p < end;) {
        // A NUL is stepped over as one byte. Counted lengths may therefore hold embedded NULs, and
        // the terminator counted by a -1 length is carried into the output.
        size_t n = (*p == '\0') ? 1 : cp932::CharLen(p, end);
        auto c = static_cast<unsigned char>(*p);
        unsigned int code = n == 2 ? Pair(p) : c;
        // Only single-byte characters change width; double-byte ones keep their codes.
        if (fullWidth && n == 1 && c >= 0x20 && c <= 0x7E) {
            code = Pair(kFullAscii + 2 * (c - 0x20));
        } else if (fullWidth && n == 1 && c >= 0xA1 && c <= 0xDF) {
            bool used = false;
            unsigned char next = p + 1 < end ? static_cast<unsigned char>(p[1]) : 0;
            code = FullKana(c, next, &used);
            // The mark byte joined into the character is skipped along with it.
            if (used) ++n;
        }
        // Only double-byte codes turn into hiragana, so half-width kana stay as they are unless
        // full width is also asked for.
        if (hiragana && code > 0xFF) code = ToHiragana(code);
        Put(out, code);
        p += n;
    }
    return out;
}

// One iconv descriptor per direction and thread (a descriptor keeps state and is not shared).
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter() {
        if (m_cd != reinterpret_cast<iconv_t>(-1)) iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts one whole character; false when it has no form in the target.
    bool Convert(const char* in, size_t inLen, char* out, size_t outRoom, size_t* outLen) {
        if (m_cd == reinterpret_cast<iconv_t>(-1)) return false;
        // Resetting the descriptor first keeps each character's conversion independent of the
        // previous call.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* ip = const_cast<char*>(in);
        char* op = out;
        size_t il = inLen, ol = outRoom;
        // Input left over counts as failure, so a partial character is never half converted.
        if (iconv(m_cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return false;
        *outLen = static_cast<size_t>(op - out);
        return true;
    }

private:
    iconv_t m_cd;
};

Converter& ToUnicode() {
    // Opened on first use in each thread; if iconv_open fails, every Convert on it returns false.
    thread_local Converter c("UTF-16LE", "CP932");
    return c;
}

Converter& FromUnicode() {
    thread_local Converter c("CP932", "UTF-32LE");
    return c;
}

// The ANSI and OEM code pages are both taken as 932; any other page makes the conversions fail.
bool IsCp932(UINT codePage) { return codePage == CP_ACP || codePage == CP_OEMCP || codePage == 932; }

constexpr char16_t kUnicodeDefault = 0x30FB;  // the code page's replacement for bytes without a form

}  // namespace

int WINAPI LCMapStringA(LCID, DWORD dwMapFlags, LPCSTR lpSrcStr, int cchSrc, LPSTR lpDestStr, int cchDest) {
    const DWORD known = LCMAP_FULLWIDTH | LCMAP_HIRAGANA;
    if (!lpSrcStr || cchSrc == 0 || cchSrc < -1 || cchDest < 0 || (cchDest > 0 && !lpDestStr)) return 0;
    // The flags must be a nonzero mix of full width and hiragana; anything else returns 0.
    if (dwMapFlags == 0 || (dwMapFlags & ~known) != 0) return 0;
    size_t len = cchSrc == -1 ? std::strlen(lpSrcStr) + 1 : static_cast<size_t>(cchSrc);
    std::string out = MapText(lpSrcStr, len, dwMapFlags & LCMAP_FULLWIDTH, dwMapFlags & LCMAP_HIRAGANA);
    // A zero destination size asks only for the byte count.
    if (cchDest == 0) return static_cast<int>(out.size());
    if (out.size() > static_cast<size_t>(cchDest)) return 0;
    std::memcpy(lpDestStr, out.data(), out.size());
    return static_cast<int>(out.size());
}

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
    if (!IsCp932(CodePage) || !lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (cchWideChar > 0 && !lpWideCharStr))
        return 0;
    size_t len = cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
    std::u16string out;
    const char* end = lpMultiByteStr + len;
    for (const char* p = lpMultiByteStr; p < end;) {
        size_t n = (*p == '\0') ? 1 : cp932::CharLen(p, end);
        char buf[8];
        size_t got = 0;
        // A character counts only when it becomes exactly one UTF-16 unit, two bytes in
        // little-endian order. Otherwise it fails the call under MB_ERR_INVALID_CHARS, or else
        // becomes kUnicodeDefault.
        if (ToUnicode().Convert(p, n, buf, sizeof buf, &got) && got == 2) {
            out += static_cast<char16_t>(static_cast<unsigned char>(buf[0]) | static_cast<unsigned char>(buf[1]) << 8);
        } else if (dwFlags & MB_ERR_INVALID_CHARS) {
            return 0;
        } else {
            out += kUnicodeDefault;
        }
        p += n;
    }
    if (cchWideChar == 0) return static_cast<int>(out.size());
    if (out.size() > static_cast<size_t>(cchWideChar)) return 0;
    std::memcpy(lpWideCharStr, out.data(), out.size() * sizeof(char16_t));
    return static_cast<int>(out.size());
}

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD, LPCWSTR lpWideCharStr, int cchWideChar, LPSTR lpMultiByteStr,
                               int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar) {
    // Cleared before any check, so it is FALSE even when the call fails.
    if (lpUsedDefaultChar) *lpUsedDefaultChar = FALSE;
    if (!IsCp932(CodePage) || !lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (cbMultiByte > 0 && !lpMultiByteStr))
        return 0;
    size_t len = 0;
    if (cchWideChar == -1) {
        while (lpWideCharStr[len]) ++len;
        ++len;
    } else {
        len = static_cast<size_t>(cchWideChar);
    }
    // An absent or empty default becomes ?, and its length is that of its first character.
    const char* defaultChar = lpDefaultChar && *lpDefaultChar ? lpDefaultChar : "?";
    size_t defaultLen = cp932::CharLen(defaultChar, defaultChar + 2);
    std::string out;
    for (size_t i = 0; i < len; ++i) {
        char32_t cp = lpWideCharStr[i];
        bool ok = true;
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < len && lpWideCharStr[i + 1] >= 0xDC00 &&
            lpWideCharStr[i + 1] <= 0xDFFF) {
            ++i;  // a surrogate pair: a character beyond U+FFFF, which code page 932 does not have
            ok = false;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            ok = false;
        }
        char buf[8];
        size_t got = 0;
        if (ok) {
            // The unit is passed as four UTF-32LE bytes, low byte first.
            unsigned char in[4] = {static_cast<unsigned char>(cp), static_cast<unsigned char>(cp >> 8), 0, 0};
            ok = FromUnicode().Convert(reinterpret_cast<const char*>(in), 4, buf, sizeof buf, &got) && got >= 1;
        }
        if (ok) {
            out.append(buf, got);
        } else {
            out.append(defaultChar, defaultLen);
            if (lpUsedDefaultChar) *lpUsedDefaultChar = TRUE;
        }
    }
    if (cbMultiByte == 0) return static_cast<int>(out.size());
    if (out.size() > static_cast<size_t>(cbMultiByte)) return 0;
    std::memcpy(lpMultiByteStr, out.data(), out.size());
    return static_cast<int>(out.size());
}
