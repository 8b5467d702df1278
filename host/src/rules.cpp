/*
 * Implements text rules for addresses, readings and fixed-width record fields. PrefectureIn skips
 * leading blanks and an optional postal mark with its code, then matches the start of the address
 * against the 47 prefecture names through a hash table built at compile time; AreaOf uses the same
 * table for exact names. The length helpers and ConvertReading step through CP932 text one
 * character at a time with cp932::CharLen. The Decode and Encode pairs read and write
 * little-endian or text fields in caller buffers, mapping out-of-range values to a reserved marker
 * or to zero.
 */
#include "host/rules.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstring>

namespace pinlore::host::rules {
namespace {

struct Prefecture {
    std::string_view name;
    std::string_view area;
};

// Each name is paired with the region it belongs to; AreaOf returns the second string.
constexpr Prefecture kPrefectures[] = {
    {"北海道", "北海道"},
    {"青森県", "東北"}, {"岩手県", "東北"}, {"宮城県", "東北"}, {"秋田県", "東北"}, {"山形県", "東北"},
    {"福島県", "東北"},
    {"茨城県", "関東"}, {"栃木県", "関東"}, {"群馬県", "関東"}, {"埼玉県", "関東"}, {"千葉県", "関東"},
    {"東京都", "関東"}, {"神奈川県", "関東"},
    {"新潟県", "中部"}, {"富山県", "中部"}, {"石川県", "中部"}, {"福井県", "中部"}, {"山梨県", "中部"},
    {"長野県", "中部"}, {"岐阜県", "中部"}, {"静岡県", "中部"}, {"愛知県", "中部"},
    {"三重県", "近畿"}, {"滋賀県", "近畿"}, {"京都府", "近畿"}, {"大阪府", "近畿"}, {"兵庫県", "近畿"},
    {"奈良県", "近畿"}, {"和歌山県", "近畿"},
    {"鳥取県", "中国"}, {"島根県", "中国"}, {"岡山県", "中国"}, {"広島県", "中国"}, {"山口県", "中国"},
    {"徳島県", "四国"}, {"香川県", "四国"}, {"愛媛県", "四国"}, {"高知県", "四国"},
    {"福岡県", "九州"}, {"佐賀県", "九州"}, {"長崎県", "九州"}, {"熊本県", "九州"}, {"大分県", "九州"},
    {"宮崎県", "九州"}, {"鹿児島県", "九州"}, {"沖縄県", "九州"},
};
static_assert(sizeof(kPrefectures) / sizeof(kPrefectures[0]) == 47);

// The prefectures whose name's first character (two bytes) falls in a bucket, in table order, null-ended: an
// address asks a bucket of one to three names instead of all 47.
constexpr size_t kBuckets = 64, kBucketRoom = 8;
// Mixes the first two bytes of a name, so callers must pass at least two bytes; PrefectureIn and
// AreaOf check this before calling.
constexpr size_t BucketOf(std::string_view s) {
    return (static_cast<unsigned char>(s[0]) * 7u + static_cast<unsigned char>(s[1])) % kBuckets;
}
// Fills each bucket in table order during constant evaluation; a ninth entry in one bucket would
// index past the array, which ends constant evaluation with an error instead of compiling.
constexpr auto kBucketTable = [] {
    std::array<std::array<const Prefecture*, kBucketRoom>, kBuckets> table{};
    std::array<size_t, kBuckets> used{};
    for (const Prefecture& p : kPrefectures) {
        const size_t b = BucketOf(p.name);
        table[b][used[b]++] = &p;
    }
    return table;
}();
// At most seven slots may be filled, so the last slot stays null and the lookup loops below stop.
static_assert([] {
    for (const auto& bucket : kBucketTable)
        if (bucket[kBucketRoom - 1]) return false;
    return true;
}(), "every bucket ends with a null");
// The returned pointer is walked until its null entry; a bucket can also hold names with other
// first characters, so callers still compare whole names.
const Prefecture* const* NamesStartingAs(std::string_view s) { return kBucketTable[BucketOf(s)].data(); }

constexpr std::string_view kFullWidthSpace = "　";
constexpr std::string_view kPostalMark = "〒";
constexpr std::string_view kFullWidthDigits = "０１２３４５６７８９";
constexpr std::string_view kFullWidthHyphens[] = {"－", "ー", "‐"};

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && std::memcmp(s.data(), prefix.data(), prefix.size()) == 0;
}

// Skips one blank (ASCII or full-width); false when there is none.
bool SkipBlank(std::string_view& s) {
    if (!s.empty() && (s[0] == ' ' || s[0] == '\t')) {
        s.remove_prefix(1);
        return true;
    }
    if (StartsWith(s, kFullWidthSpace)) {
        s.remove_prefix(kFullWidthSpace.size());
        return true;
    }
    return false;
}

// Consumes one postal-code character: an ASCII digit or hyphen, a two-byte full-width digit, or
// one of the full-width hyphen forms.
bool SkipPostalChar(std::string_view& s) {
    if (!s.empty() && (std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '-')) {
        s.remove_prefix(1);
        return true;
    }
    for (size_t i = 0; i + 2 <= kFullWidthDigits.size(); i += 2) {
        if (StartsWith(s, kFullWidthDigits.substr(i, 2))) {
            s.remove_prefix(2);
            return true;
        }
    }
    for (std::string_view h : kFullWidthHyphens) {
        if (StartsWith(s, h)) {
            s.remove_prefix(h.size());
            return true;
        }
    }
    return false;
}

// Full-width forms of the half-width katakana 0xA1-0xDF, two bytes each.
constexpr std::string_view kHalfToFull =
    "。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
static_assert(kHalfToFull.size() == 2 * (0xDF - 0xA1 + 1));

constexpr std::string_view kVoiceable = "カキクケコサシスセソタチツテトハヒフヘホ";
constexpr std::string_view kSemiVoiceable = "ハヒフヘホ";

// Compares two-byte units at even offsets only, so a match cannot straddle two characters of set.
bool ContainsChar(std::string_view set, const char* two) {
    for (size_t i = 0; i + 2 <= set.size(); i += 2)
        if (set[i] == two[0] && set[i + 1] == two[1]) return true;
    return false;
}

void PutLe16(BYTE* field, unsigned v) {
    field[0] = static_cast<BYTE>(v & 0xFF);
    field[1] = static_cast<BYTE>((v >> 8) & 0xFF);
}
unsigned GetLe16(const BYTE* field) { return field[0] | (static_cast<unsigned>(field[1]) << 8); }

// Keeps the longest prefix of whole characters whose total cost fits count, costing one per
// character or each character's byte length, then ends the string there; with count 3 by bytes,
// three two-byte characters keep only the first, since the second would bring the total to 4.
void Cut(char* text, int count, bool by_chars) {
    if (!text) return;
    const char* end = text + std::strlen(text);
    char* p = text;
    int used = 0;
    while (p < end) {
        size_t len = cp932::CharLen(p, end);
        int cost = by_chars ? 1 : static_cast<int>(len);
        if (used + cost > count) break;
        used += cost;
        p += len;
    }
    *p = '\0';
}

}  // namespace

std::string PrefectureFromAddress(std::string_view address) { return std::string(PrefectureIn(address)); }

std::string AreaFromPrefecture(std::string_view prefecture) { return std::string(AreaOf(prefecture)); }

std::string_view PrefectureIn(std::string_view address) {
    std::string_view s = address;
    // The empty bodies are intended: the predicates consume the input themselves.
    while (SkipBlank(s)) {
    }
    if (StartsWith(s, kPostalMark)) {
        s.remove_prefix(kPostalMark.size());
        // After the postal mark, blanks and postal-code characters may come in any mix until some
        // other character appears.
        while (SkipBlank(s) || SkipPostalChar(s)) {
        }
    }
    if (s.size() < 2) return {};
    for (const Prefecture* const* p = NamesStartingAs(s); *p; ++p)
        if (StartsWith(s, (*p)->name)) return (*p)->name;
    return {};
}

std::string_view AreaOf(std::string_view prefecture) {
    if (prefecture.size() < 2) return {};
    for (const Prefecture* const* p = NamesStartingAs(prefecture); *p; ++p)
        if ((*p)->name == prefecture) return (*p)->area;
    return {};
}

void LimitChars(char* text, int count) { Cut(text, count, true); }
void LimitBytes(char* text, int count) { Cut(text, count, false); }

int TextLength(const char* text) {
    if (!text) return 0;
    const char* end = text + std::strlen(text);
    int n = 0;
    for (const char* p = text; p < end; p += cp932::CharLen(p, end)) ++n;
    return n;
}

std::string ConvertReading(std::string_view reading) {
    std::string out;
    out.reserve(reading.size() * 2);
    const char* p = reading.data();
    const char* end = p + reading.size();
    while (p < end) {
        unsigned char c = static_cast<unsigned char>(*p);
        size_t len = cp932::CharLen(p, end);
        // A two-byte character with lead 0x82 and a trail in the range below is hiragana and is
        // rewritten under lead 0x83; trail 0x9F gives 0x40, and trail 0xDE would give 0x7F, which
        // is bumped to 0x80, so every later trail shifts by one.
        if (len == 2 && c == 0x82) {
            unsigned char t = static_cast<unsigned char>(p[1]);
            if (t >= 0x9F && t <= 0xF1) {  // hiragana ぁ-ん; katakana skips the trail byte 0x7F
                unsigned k = 0x40 + (t - 0x9F);
                if (k >= 0x7F) ++k;
                out += '\x83';
                out += static_cast<char>(k);
                p += 2;
                continue;
            }
        }
        // A single byte in 0xA1-0xDF is half-width katakana; its full-width form comes from
        // kHalfToFull at offset (c - 0xA1) * 2, and a voicing mark right after it is folded in.
        if (len == 1 && c >= 0xA1 && c <= 0xDF) {
            char full[2] = {kHalfToFull[(c - 0xA1) * 2], kHalfToFull[(c - 0xA1) * 2 + 1]};
            p += 1;
            unsigned char mark = p < end ? static_cast<unsigned char>(*p) : 0;
            // ウ with the voiced mark has its own code rather than the next one, so it is handled
            // before the general rule.
            if (mark == 0xDE && full[0] == '\x83' && full[1] == '\x45') {  // ウ + ゛ = ヴ
                full[1] = '\x94';
                ++p;
            } else if (mark == 0xDE && ContainsChar(kVoiceable, full)) {
                // Voiced forms sit one code after the plain kana and semi-voiced forms two after;
                // a mark that does not apply is left in place and converted as its own character
                // on the next pass.
                full[1] = static_cast<char>(full[1] + 1);
                ++p;
            } else if (mark == 0xDF && ContainsChar(kSemiVoiceable, full)) {
                full[1] = static_cast<char>(full[1] + 2);
                ++p;
            }
            out.append(full, 2);
            continue;
        }
        // Any other character is copied unchanged, using the length CharLen gives.
        out.append(p, len);
        p += len;
    }
    return out;
}

// Accepts digits, hyphens, parentheses and spaces, with a plus only at the start; the text must
// begin with a digit, plus or opening parenthesis, end with a digit, and hold 3 to 15 digits, so
// "+81 (3) 1234" passes with 7.
bool IsValidTelNumber(const char* text) {
    if (!text || !*text) return false;
    const size_t n = std::strlen(text);
    if (!(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '+' || text[0] == '(')) return false;
    if (!std::isdigit(static_cast<unsigned char>(text[n - 1]))) return false;
    int digits = 0;
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9')
            ++digits;
        else if (!(c == '-' || c == '(' || c == ')' || c == ' ' || (c == '+' && i == 0)))
            return false;
    }
    return digits >= 3 && digits <= 15;
}

int DecodeDirection(const BYTE* field) {
    if (!field) return 0;
    // Only the low nine bits hold the angle; the top bit EncodeDirection sets for the on flag is
    // ignored, and values 360-511 read as 0.
    int deg = static_cast<int>(GetLe16(field) & 0x1FF);
    return deg < 360 ? deg : 0;
}

void EncodeDirection(BYTE* field, int direction_on, double degrees) {
    if (!field) return;
    // Non-finite input stores 0; fmod keeps the sign, so -90 stays -90 and the next line folds it
    // to 270, while 359.6 rounds to 360 and folds to 0.
    long deg = std::isfinite(degrees) ? std::lround(std::fmod(degrees, 360.0)) : 0;
    deg = ((deg % 360) + 360) % 360;
    PutLe16(field, static_cast<unsigned>(deg) | (direction_on ? 0x8000u : 0u));
}

int DecodeSound(const char* field, int size) {
    constexpr int kLen = 9;  // "SND01.WAV"
    if (!field || size < kLen) return 0;
    // A longer field must end the name at the tenth byte, so a name followed by more text is
    // rejected.
    if (size > kLen && field[kLen] != '\0') return 0;
    char name[kLen];
    // Upper-cases the nine bytes so "snd07.wav" decodes as 7.
    for (int i = 0; i < kLen; ++i) name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(field[i])));
    if (std::memcmp(name, "SND", 3) != 0 || std::memcmp(name + 5, ".WAV", 4) != 0 ||
        !std::isdigit(static_cast<unsigned char>(name[3])) || !std::isdigit(static_cast<unsigned char>(name[4])))
        return 0;
    return (name[3] - '0') * 10 + (name[4] - '0');
}

void EncodeSound(char* field, int sound) {
    if (!field) return;
    // The field must hold 32 bytes; it is cleared first so an out-of-range sound leaves it all
    // zero, and the copy below includes the terminating NUL.
    std::memset(field, 0, 32);
    if (sound < 1 || sound > 99) return;
    std::memcpy(field, "SND00.WAV", 10);
    field[3] = static_cast<char>('0' + sound / 10);
    field[4] = static_cast<char>('0' + sound % 10);
}

int DecodeMark3D(const BYTE* field) {
    if (!field) return 0;
    unsigned v = GetLe16(field);
    // 0xFFFF marks no model and reads as 0; EncodeMark3D writes it for 0 or anything outside
    // 1-0xFFFE.
    return v == 0xFFFF ? 0 : static_cast<int>(v);
}

void EncodeMark3D(BYTE* field, int mark3d) {
    if (!field) return;
    PutLe16(field, mark3d >= 1 && mark3d <= 0xFFFE ? static_cast<unsigned>(mark3d) : 0xFFFFu);
}

// Angle bytes from this value upward mean no angle; EncodeMark3DAngle writes exactly this value
// for negative or larger angles.
constexpr int kNoMark3DAngle = 0xE0;

int DecodeMark3DAngle(const BYTE* field) {
    if (!field) return 0;
    return field[0] >= kNoMark3DAngle ? 0 : field[0];
}

void EncodeMark3DAngle(BYTE* field, int angle) {
    if (!field) return;
    field[0] = static_cast<BYTE>(angle >= 0 && angle < kNoMark3DAngle ? angle : kNoMark3DAngle);
}

}  // namespace pinlore::host::rules
