#include "glorie/GlorieText.h"

#include <cstring>
#include <string>

#include <platform/cp932.h>
#include <platform/numbers.h>

namespace glorie {

CString CleanText(const CString& text) {
    CString result = text;
    result.Remove('\t');
    result.Replace("\r\n", "");
    result.Remove('\n');
    return result;
}

// One pass over the text: the next "/nb>" is looked for after the previous one, and the character before it
// decides whether its '<' is still there. A lone lead byte steps over the '<' as its trail byte, so such a
// tag shows no '<' of its own; the two bytes before the "/nb>" then become one '<'. Where fewer than two
// bytes stand before it, there is nothing to repair. A text that needs no repair is not copied.
CString RepairNameEndTags(CString text) {
    const std::string& s = text.str();
    const char* const begin = s.data();
    const char* const end = begin + s.size();
    std::string out;
    bool copying = false;             // out holds the repaired text up to p
    bool previousIsLessThan = false;  // the character before p is a one-byte '<'
    for (const char* p = begin; p < end;) {
        if (end - p >= 4 && std::memcmp(p, "/nb>", 4) == 0) {
            const size_t before = copying ? out.size() : static_cast<size_t>(p - begin);
            if (!previousIsLessThan && before >= 2) {
                if (!copying) {
                    out.reserve(s.size());
                    out.assign(begin, p);
                    copying = true;
                }
                out.resize(out.size() - 2);
                out += '<';
            }
            if (copying) out.append(p, 4);
            p += 4;
            previousIsLessThan = false;
            continue;
        }
        const size_t n = cp932::CharLen(p, end);
        previousIsLessThan = n == 1 && *p == '<';
        if (copying) out.append(p, n);
        p += n;
    }
    if (!copying) return text;
    return CString(out);
}

namespace {

// One "%d" of scanf: white space skipped, a signed decimal number; false when no digit follows.
bool ScanInt(const char*& p, int& value) {
    char* after = nullptr;
    const int32_t v = crt32::strtol(p, &after, 10);
    if (after == p) return false;
    value = v;
    p = after;
    return true;
}

}  // namespace

bool ParseTimeText(const CString& text, int (&values)[6]) {
    const int t = text.Find('T');
    if (t < 0) return false;
    CString date = text.Left(t);
    date.Replace("-", "/");
    const CString timeOfDay = text.Mid(t + 1);
    const int plus = timeOfDay.Find('+');
    // Without a zone the text has no time part to scan, and the point keeps no date from it.
    if (plus >= 0) date = date + "," + timeOfDay.Left(plus);

    static const char kSeparators[] = {'/', '/', ',', ':', ':'};
    const char* p = date.GetString();
    for (int k = 0; k < 6; ++k) {
        if (!ScanInt(p, values[k])) return false;
        if (k < 5) {
            if (*p != kSeparators[k]) return false;
            ++p;
        }
    }
    return true;
}

int LastTwoCharsHex(const CString& text) {
    const char* const begin = text.GetString();
    const char* const end = begin + text.GetLength();
    const char* last = begin;
    const char* beforeLast = begin;
    for (const char* p = begin; p < end; p += cp932::CharLen(p, end)) {
        beforeLast = last;
        last = p;
    }
    return crt32::strtol(beforeLast, nullptr, 16);
}

CString PrepareText(const CString& text) {
    CString result = text;
    result.Trim();
    result.Remove('\t');
    result.Replace("\\\\n", "\t");
    result.Replace("\\n", "");
    result.Replace("\t", "\\n");
    return result;
}

CString FullWidthMarkup(const CString& text) {
    CString result = text;
    result.Replace("<", "＜");
    result.Replace(">", "＞");
    result.Replace("&", "＆");
    return result;
}

CString NumberText(const CString& text) {
    CString result = text;
    result.Remove('\n');
    result.Remove('\t');
    result.Remove(' ');
    result.Replace("\\n", "");
    return result;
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
