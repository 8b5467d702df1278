/*
 * Converts a PointStore to and from CSV or JSON text; points keep their text fields as CP932 and
 * the files carry them as UTF-8. Going out, every set field passes through CellOf, and coming in
 * through SetFromText, so both formats share one set of conversion rules and messages. Writers
 * build the whole text in a string and hand it to the stream in one flush. Readers parse into a
 * local PointStore and move it into the caller's store only at the end, so a failed read leaves
 * that store as it was. Failures come back as false, with a message in the optional error string
 * through Fail.
 */
#include "host/point_io.h"

#include <iconv.h>
#include <sys/mman.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <sstream>
#include <system_error>
#include <variant>
#include <vector>

#include "host/file_save.h"

namespace pinlore::host {
namespace {

// The bytes a lossy conversion puts in place of each source character that has no form in the
// target.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Converts CP932 to UTF-8 (source_is_cp932) or back with iconv; on a sequence with no form in the target, lossy appends kReplacement and skips one
// source character, strict fails.
std::optional<std::string> Convert(std::string_view text, bool lossy, bool source_is_cp932) {
    // One converter a direction for the thread, opened once: a file's every cell is converted.
    struct Converter {
        iconv_t cd;
        int err;  // why it could not be opened
        // errno is read in the initializer list right after iconv_open, before another call can
        // change it; it means something only when cd holds the failure value.
        Converter(const char* to, const char* from) : cd(iconv_open(to, from)), err(errno) {}
        ~Converter() {
            if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
        }
    };
    // thread_local gives each thread its own pair of converters, so no converter's shift state is
    // touched by two threads; both open on the thread's first call and close at its exit.
    thread_local Converter to_utf8("UTF-8", "CP932"), to_cp932("CP932", "UTF-8");
    iconv_t cd = source_is_cp932 ? to_utf8.cd : to_cp932.cd;
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // No memory for the converter is no text without a form: the command must say so, not blame the file.
        // Loading the converter's module fails as EINVAL, like a missing one; no room for a mapping of its size
        // tells the two apart.
        const int err = source_is_cp932 ? to_utf8.err : to_cp932.err;
        if (err == ENOMEM) throw std::bad_alloc();
        if (err == EINVAL) {
            constexpr size_t kModuleSize = 256 * 1024;
            void* probe = ::mmap(nullptr, kModuleSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (probe == MAP_FAILED) throw std::bad_alloc();
            ::munmap(probe, kModuleSize);
        }
        // Any other open failure reads as text with no form, the same answer a strict conversion
        // gives.
        return std::nullopt;
    }
    // Clears whatever shift state an earlier call on this thread left behind, which may have ended
    // partway through on an error.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state
    std::string out;
    // Four output bytes for each input byte plus slack; e.g. 10 input bytes give a 56-byte chunk.
    // If that is still too small, iconv stops with E2BIG and the loop flushes the chunk and goes
    // on.
    std::vector<char> buf(text.size() * 4 + 16);
    // iconv's input argument is a char**, hence the cast; iconv only reads through it.
    char* in = const_cast<char*>(text.data());
    size_t in_left = text.size();
    while (in_left > 0) {
        char* o = buf.data();
        size_t o_left = buf.size();
        // iconv moves in and o forward and lowers both counts even when it stops with an error, so
        // the append below keeps everything converted before the stop.
        size_t r = iconv(cd, &in, &in_left, &o, &o_left);
        out.append(buf.data(), o - buf.data());
        // Any return other than -1 means all of the input was converted.
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) continue;
        // An invalid sequence, or an incomplete one at the end of the input, makes a strict
        // conversion fail outright.
        if (!lossy) return std::nullopt;
        out += kReplacement;
        size_t skip = 1;
        if (source_is_cp932) {
            // The skip covers the whole CP932 character at the bad spot, as cp932::CharLen
            // measures it, so one replacement stands for one character.
            skip = cp932::CharLen(in, in + in_left);
        } else {
            while (skip < in_left && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80) ++skip;
        }
        in += skip;
        in_left -= skip;
        // Resets the shift state after the skip, so conversion resumes from the initial state.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

// Always returns false, so callers can write return Fail(...) or good() || Fail(...).
bool Fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

std::optional<int> ParseInt(std::string_view s) {
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole string must be the number: from_chars takes a leading '-' but neither '+' nor
    // blanks, so "12a", " 5" and "" give nullopt, and so does a value out of int's range.
    if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

// ---- CSV ----

std::string CsvCell(const std::string& utf8) {
    // A cell is quoted only when it holds a comma, a quote or a line break; inner quotes are
    // doubled, so a"b becomes "a""b".
    if (utf8.find_first_of(",\"\r\n") == std::string::npos) return utf8;
    std::string q = "\"";
    for (char c : utf8) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

// Splits the whole text into records of cells; false on an unterminated quote.
bool CsvRecords(const std::string& text, std::vector<std::vector<std::string>>& records) {
    std::vector<std::string> row;
    std::string cell;
    // any records that the line has content, a quote or a comma, so a line holding only "" or ,
    // still makes a record with empty cells, while a blank line makes none.
    bool quoted = false, any = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Inside quotes, commas and line breaks are cell text; a doubled quote stands for one
        // quote character.
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    cell += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
            continue;
        }
        if (c == '"') {
            // A quote opens quoting anywhere in a cell, not only at its start, and text after the
            // closing quote joins the same cell.
            quoted = any = true;
        } else if (c == ',') {
            row.push_back(std::move(cell));
            cell.clear();
            any = true;
        } else if (c == '\r' || c == '\n') {
            // CR LF counts as one break; a lone CR or a lone LF ends a record too.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            if (any || !cell.empty()) {
                row.push_back(std::move(cell));
                records.push_back(std::move(row));
            }
            row.clear();
            cell.clear();
            any = false;
        } else {
            cell += c;
            any = true;
        }
    }
    // Text ending while inside quotes is the only case that fails.
    if (quoted) return false;
    // The last record needs no line break after it.
    if (any || !cell.empty()) {
        row.push_back(std::move(cell));
        records.push_back(std::move(row));
    }
    return true;
}

// The value of one field as UTF-8 text; nullopt when it has no Unicode form.
std::optional<std::string> CellOf(const Point& p, Field f) {
    switch (Info(f).type) {
    case FieldType::Id:
    // Id and Int fields are both written as plain decimal numbers.
    case FieldType::Int: return std::to_string(*p.Int(f));
    // The date-time comes from the point's single date-time, whatever f names.
    case FieldType::DateTime: return FormatDateTime(*p.GetDateTime());
    // Text goes through the strict conversion, so a byte sequence that is not CP932 makes the
    // writers fail rather than write a replacement.
    case FieldType::Text: return Cp932ToUtf8(*p.Text(f));
    }
    // Reached only for a value outside the enumeration.
    return std::nullopt;
}

// Sets field f from UTF-8 text; a reason on failure.
std::optional<std::string> SetFromText(Point& p, Field f, std::string_view utf8) {
    // A number must fill the whole cell; a date-time takes the form ParseDateTime reads; text must
    // have a CP932 form. Each case returns the message its caller prefixes with the row or point.
    switch (Info(f).type) {
    case FieldType::Id:
    case FieldType::Int:
        if (auto v = ParseInt(utf8)) {
            p.SetInt(f, *v);
            return std::nullopt;
        }
        return std::string("not a whole number: ") + Info(f).name;
    case FieldType::DateTime:
        if (auto dt = ParseDateTime(utf8)) {
            p.SetDateTime(*dt);
            return std::nullopt;
        }
        return "not a date-time (YYYY-MM-DD hh:mm:ss): DateTime";
    case FieldType::Text:
        if (auto t = Utf8ToCp932(utf8)) {
            p.SetText(f, *t);
            return std::nullopt;
        }
        return std::string("text with no CP932 form in ") + Info(f).name;
    }
    return "unknown field";
}

// One-based, so the first point is "point 1" in messages.
std::string PointLabel(size_t index) { return "point " + std::to_string(index + 1); }

bool WriteCsv(const PointStore& store, std::ostream& out, std::string* error) {
    // An empty store writes a header naming every field, since all bits are set; otherwise only
    // the fields the points use become columns, in field order.
    const uint32_t used = store.points.empty() ? ~0u : store.points.FieldsUsed();
    std::vector<Field> columns;
    for (int i = 0; i < kFieldCount; ++i)
        if ((used >> i) & 1u) columns.push_back(static_cast<Field>(i));
    std::string text;
    for (size_t c = 0; c < columns.size(); ++c) text += (c ? "," : "") + std::string(Info(columns[c]).name);
    text += "\r\n";
    for (size_t i = 0; i < store.points.size(); ++i) {
        const Point& p = store.points[i];
        for (size_t c = 0; c < columns.size(); ++c) {
            if (c) text += ',';
            // An unset field leaves an empty cell between the commas, so every row has as many
            // cells as the header, which ReadCsv requires.
            if (!p.Has(columns[c])) continue;
            auto cell = CellOf(p, columns[c]);
            if (!cell) return Fail(error, PointLabel(i) + ": " + Info(columns[c]).name + " has bytes that are not CP932");
            text += CsvCell(*cell);
        }
        text += "\r\n";
    }
    out << text << std::flush;  // a small text's failure would otherwise surface only at exit, unseen
    // A write that failed leaves the stream not good after the flush, so the failure is reported
    // here.
    return out.good() || Fail(error, "write failed");
}

// At most the first 40 bytes of a cell for a message, cut before a UTF-8 character that would not fit: a file
// that is no CSV at all has a header cell as long as the file.
std::string Excerpt(std::string_view cell) {
    constexpr size_t kShown = 40;
    if (cell.size() <= kShown) return std::string(cell);
    size_t cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(cell[cut]) & 0xC0) == 0x80) --cut;
    return std::string(cell.substr(0, cut)) + "...";
}

bool ReadCsv(std::string text, PointStore& store, std::string* error) {
    // Drops those three leading bytes when the text starts with them, before splitting, so they
    // never join the first header name.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    std::vector<std::vector<std::string>> records;
    if (!CsvRecords(text, records)) return Fail(error, "CSV: unterminated quoted cell");
    if (records.empty()) return Fail(error, "CSV: no header row");
    std::vector<Field> columns;
    // FieldByName matches names without regard to case; a repeated name maps two columns to one
    // field, which each nonempty cell then sets in turn.
    for (const std::string& name : records[0]) {
        auto f = FieldByName(name);
        if (!f) return Fail(error, "CSV: unknown column \"" + Excerpt(name) + "\"");
        columns.push_back(*f);
    }
    PointStore result;
    for (size_t r = 1; r < records.size(); ++r) {
        if (records[r].size() > columns.size())
            return Fail(error, "CSV: row " + std::to_string(r + 1) + " has more cells than the header");
        // Every row the host writes has every cell, empty ones too: one with fewer was cut short.
        if (records[r].size() < columns.size())
            return Fail(error, "CSV: row " + std::to_string(r + 1) + " ends early (" + std::to_string(records[r].size()) +
                                   " of " + std::to_string(columns.size()) + " cells)");
        Point p;
        for (size_t c = 0; c < records[r].size(); ++c) {
            // An empty cell leaves the field unset, so an empty text and an absent one read back
            // alike.
            if (records[r][c].empty()) continue;
            if (auto why = SetFromText(p, columns[c], records[r][c]))
                return Fail(error, "CSV: row " + std::to_string(r + 1) + ": " + *why);
        }
        result.points.push_back(std::move(p));
    }
    // The caller's store changes only here, after every row has parsed.
    store = std::move(result);
    return true;
}

// ---- JSON ----

struct Json;
using JsonObject = std::vector<std::pair<std::string, Json>>;
using JsonArray = std::vector<Json>;
struct Json {
    // An object is a vector of pairs, so members keep their order and repeated keys are all kept.
    std::variant<std::nullptr_t, bool, double, std::string, JsonArray, JsonObject> v;
};

// Recursive descent over a view it does not own, so the text must outlive the parser; after a
// failure pos_ is where it stopped, which ReadJson reports.
class JsonParser {
public:
    explicit JsonParser(std::string_view s) : s_(s) {}
    std::optional<Json> Parse() {
        auto v = Value(0);
        Blank();
        // Anything but blanks after the first value makes the whole parse fail.
        if (!v || pos_ != s_.size()) return std::nullopt;
        return v;
    }
    size_t Position() const { return pos_; }

private:
    // Only the four JSON whitespace characters count as blank.
    void Blank() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
    }
    bool Eat(char c) {
        Blank();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // Skips no blanks before matching; callers have already done so.
    bool Word(std::string_view w) {
        if (s_.substr(pos_, w.size()) != w) return false;
        pos_ += w.size();
        return true;
    }
    std::optional<Json> Value(int depth) {
        // Nesting deeper than 64 fails, which keeps the recursion bounded on deeply nested input.
        if (depth > 64) return std::nullopt;
        Blank();
        if (pos_ >= s_.size()) return std::nullopt;
        char c = s_[pos_];
        if (c == '{') return Object(depth);
        if (c == '[') return Array(depth);
        if (c == '"') {
            auto s = String();
            if (!s) return std::nullopt;
            return Json{std::move(*s)};
        }
        if (Word("true")) return Json{true};
        if (Word("false")) return Json{false};
        if (Word("null")) return Json{nullptr};
        return Number();
    }
    std::optional<Json> Number() {
        size_t start = pos_;
        while (pos_ < s_.size() && std::string_view("+-0123456789.eE").find(s_[pos_]) != std::string_view::npos) ++pos_;
        double d = 0;
        auto [p, ec] = std::from_chars(s_.data() + start, s_.data() + pos_, d);
        if (ec != std::errc() || p != s_.data() + pos_ || start == pos_) return std::nullopt;
        return Json{d};
    }
    // Encodes one code point of at most 0x10FFFF; e.g. 0xE9 gives 0xC3 (0xC0 | 3) then 0xA9 (0x80
    // | 0x29).
    static void PutUtf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    std::optional<unsigned> Hex4() {
        // Needs exactly four hex digits; from_chars in base 16 takes both letter cases.
        if (pos_ + 4 > s_.size()) return std::nullopt;
        unsigned v = 0;
        auto [p, ec] = std::from_chars(s_.data() + pos_, s_.data() + pos_ + 4, v, 16);
        if (ec != std::errc() || p != s_.data() + pos_ + 4) return std::nullopt;
        pos_ += 4;
        return v;
    }
    std::optional<std::string> String() {
        // Entered with pos_ on the opening quote; other bytes of 0x20 and above are copied
        // unchanged, with no check that they form UTF-8.
        ++pos_;  // opening quote
        std::string out;
        while (pos_ < s_.size()) {
            char c = s_[pos_++];
            if (c == '"') return out;
            // A raw control character inside a string is an error; it must come escaped.
            if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= s_.size()) return std::nullopt;
            char e = s_[pos_++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                auto hi = Hex4();
                if (!hi) return std::nullopt;
                unsigned cp = *hi;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (!Word("\\u")) return std::nullopt;
                    auto lo = Hex4();
                    if (!lo || *lo < 0xDC00 || *lo > 0xDFFF) return std::nullopt;
                    // A high surrogate must be followed at once by an escaped low surrogate, and
                    // the pair is combined; e.g. D800 with DC00 gives 0x10000.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (*lo - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    // A low surrogate on its own is rejected.
                    return std::nullopt;
                }
                PutUtf8(out, cp);
                break;
            }
            default: return std::nullopt;
            }
        }
        // The text ended before the closing quote.
        return std::nullopt;
    }
    std::optional<Json> Array(int depth) {
        ++pos_;
        JsonArray a;
        // An empty array is taken at once; a trailing comma, as in [1,], fails because Value then
        // meets the bracket.
        if (Eat(']')) return Json{std::move(a)};
        do {
            auto v = Value(depth + 1);
            if (!v) return std::nullopt;
            a.push_back(std::move(*v));
        } while (Eat(','));
        if (!Eat(']')) return std::nullopt;
        return Json{std::move(a)};
    }
    std::optional<Json> Object(int depth) {
        ++pos_;
        JsonObject o;
        if (Eat('}')) return Json{std::move(o)};
        do {
            Blank();
            // Keys must be strings; the same key may appear more than once.
            if (pos_ >= s_.size() || s_[pos_] != '"') return std::nullopt;
            auto k = String();
            if (!k || !Eat(':')) return std::nullopt;
            auto v = Value(depth + 1);
            if (!v) return std::nullopt;
            o.emplace_back(std::move(*k), std::move(*v));
        } while (Eat(','));
        if (!Eat('}')) return std::nullopt;
        return Json{std::move(o)};
    }

    std::string_view s_;
    size_t pos_ = 0;
};

// Escapes only the quote, the backslash and bytes below 0x20; bytes from 0x80 up are copied as
// they are, so UTF-8 text stays UTF-8.
std::string JsonString(std::string_view utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Each part is narrowed to WORD, so a value outside 0 to 65535 wraps; the members not set stay
// zero from the value-initialization.
SYSTEMTIME ToSystemTime(const DateTime& dt) {
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(dt.year);
    st.wMonth = static_cast<WORD>(dt.month);
    st.wDay = static_cast<WORD>(dt.day);
    st.wHour = static_cast<WORD>(dt.hour);
    st.wMinute = static_cast<WORD>(dt.minute);
    st.wSecond = static_cast<WORD>(dt.second);
    return st;
}

// The members come in a fixed order, naviGuid, then sourceFileTime when present, then points; each
// point is one object holding only its set fields in field order. Int and Id values are bare
// numbers, the rest strings, which ReadJson reads back.
bool WriteJson(const PointStore& store, std::ostream& out, std::string* error) {
    std::string text = "{\n";
    auto guid = Cp932ToUtf8(store.navi_guid);
    if (!guid) return Fail(error, "the navigation identity has bytes that are not CP932");
    text += "  \"naviGuid\": " + JsonString(*guid) + ",\n";
    if (store.source_time) {
        const SYSTEMTIME& t = *store.source_time;
        text += "  \"sourceFileTime\": " +
                JsonString(FormatDateTime({t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond})) + ",\n";
    }
    text += "  \"points\": [";
    for (size_t i = 0; i < store.points.size(); ++i) {
        const Point& p = store.points[i];
        text += i ? ",\n    {" : "\n    {";
        bool first = true;
        for (int k = 0; k < kFieldCount; ++k) {
            Field f = static_cast<Field>(k);
            if (!p.Has(f)) continue;
            auto cell = CellOf(p, f);
            if (!cell) return Fail(error, PointLabel(i) + ": " + Info(f).name + " has bytes that are not CP932");
            text += first ? "" : ", ";
            first = false;
            text += JsonString(Info(f).name);
            text += ": ";
            FieldType t = Info(f).type;
            text += (t == FieldType::Int || t == FieldType::Id) ? *cell : JsonString(*cell);
        }
        text += "}";
    }
    // An empty store writes "points": [] on one line.
    text += store.points.empty() ? "]\n}\n" : "\n  ]\n}\n";
    out << text << std::flush;  // a small text's failure would otherwise surface only at exit, unseen
    return out.good() || Fail(error, "write failed");
}

bool ReadJson(const std::string& text, PointStore& store, std::string* error) {
    JsonParser parser(text);
    auto doc = parser.Parse();
    // The byte position is where the parser stopped, counted from zero.
    if (!doc) return Fail(error, "JSON: syntax error near byte " + std::to_string(parser.Position()));
    auto* root = std::get_if<JsonObject>(&doc->v);
    if (!root) return Fail(error, "JSON: the document is not an object");
    PointStore result;
    bool have_points = false;
    // Members may come in any order and any unknown member fails the read; a later naviGuid or
    // sourceFileTime replaces an earlier one, and a repeated points member adds its points after
    // the earlier ones.
    for (auto& [key, value] : *root) {
        if (key == "naviGuid") {
            auto* s = std::get_if<std::string>(&value.v);
            auto cp = s ? Utf8ToCp932(*s) : std::nullopt;
            if (!cp) return Fail(error, "JSON: naviGuid is not a CP932 text");
            result.navi_guid = *cp;
        } else if (key == "sourceFileTime") {
            auto* s = std::get_if<std::string>(&value.v);
            auto dt = s ? ParseDateTime(*s) : std::nullopt;
            if (!dt) return Fail(error, "JSON: sourceFileTime is not a date-time");
            result.source_time = ToSystemTime(*dt);
        } else if (key == "points") {
            auto* arr = std::get_if<JsonArray>(&value.v);
            if (!arr) return Fail(error, "JSON: points is not an array");
            have_points = true;
            for (size_t i = 0; i < arr->size(); ++i) {
                auto* obj = std::get_if<JsonObject>(&(*arr)[i].v);
                if (!obj) return Fail(error, "JSON: " + PointLabel(i) + " is not an object");
                Point p;
                for (auto& [name, fv] : *obj) {
                    auto f = FieldByName(name);
                    if (!f) return Fail(error, "JSON: " + PointLabel(i) + ": unknown field \"" + name + "\"");
                    std::string cell;
                    if (auto* d = std::get_if<double>(&fv.v)) {
                        FieldType t = Info(*f).type;
                        // A number is taken only for an Int or Id field, only when whole and
                        // within a 32-bit int's range; e.g. 3.0 passes as "3", while 3.5 or 3e10
                        // fail.
                        if ((t != FieldType::Int && t != FieldType::Id) || *d != static_cast<double>(static_cast<long long>(*d)) ||
                            *d < -2147483648.0 || *d > 2147483647.0)
                            return Fail(error, "JSON: " + PointLabel(i) + ": " + name + " is not a field of whole numbers");
                        // The number goes on as decimal text, so JSON and CSV values pass through
                        // the same SetFromText.
                        cell = std::to_string(static_cast<long long>(*d));
                    } else if (auto* s = std::get_if<std::string>(&fv.v)) {
                        // A string is accepted for any field, an Int too, as long as SetFromText
                        // can read it.
                        cell = *s;
                    } else if (std::holds_alternative<std::nullptr_t>(fv.v)) {
                        // null leaves the field unset.
                        continue;
                    } else {
                        return Fail(error, "JSON: " + PointLabel(i) + ": " + name + " has a value of the wrong kind");
                    }
                    if (auto why = SetFromText(p, *f, cell)) return Fail(error, "JSON: " + PointLabel(i) + ": " + *why);
                }
                result.points.push_back(std::move(p));
            }
        } else {
            return Fail(error, "JSON: unknown member \"" + key + "\"");
        }
    }
    // points is the only required member; a missing naviGuid leaves the default of a new
    // PointStore.
    if (!have_points) return Fail(error, "JSON: no points member");
    store = std::move(result);
    return true;
}

}  // namespace

std::optional<std::string> Cp932ToUtf8(std::string_view text) { return Convert(text, false, true); }
std::optional<std::string> Utf8ToCp932(std::string_view text) { return Convert(text, false, false); }
std::string Cp932ToUtf8Lossy(std::string_view text) {
    // The lossy form never fails on bad bytes; it yields an empty string only when no converter
    // could be opened, and throws bad_alloc when that was for want of memory.
    return Convert(text, true, true).value_or(std::string());
}

std::optional<PointFormat> PointFormatOf(std::string_view path) {
    // The extension is whatever follows the last dot, compared without regard to case, so "a.CSV"
    // is CSV; a path with no dot, or like "dir.v2/points", has no format.
    size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    std::string ext;
    for (char c : path.substr(dot + 1)) ext += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "csv") return PointFormat::Csv;
    if (ext == "json") return PointFormat::Json;
    return std::nullopt;
}

bool WritePoints(const PointStore& store, PointFormat format, std::ostream& out, std::string* error) {
    // Any format other than Csv is written as JSON.
    return format == PointFormat::Csv ? WriteCsv(store, out, error) : WriteJson(store, out, error);
}

namespace {
// The points of a whole file's bytes.
bool ParsePoints(std::string text, PointFormat format, PointStore& store, std::string* error) {
    return format == PointFormat::Csv ? ReadCsv(std::move(text), store, error) : ReadJson(text, store, error);
}
}  // namespace

bool ReadPoints(std::istream& in, PointFormat format, PointStore& store, std::string* error) {
    // A stream buffer reports a failed read by throwing, which a stream's own reading would take for the end.
    std::string text;
    try {
        std::vector<char> buffer(1 << 16);  // off the stack, which may be small
        // Reading through the stream buffer with sgetn lets an exception from the buffer reach the
        // catch below; a stream with no buffer reads as empty text.
        std::streambuf* source = in.rdbuf();
        for (std::streamsize n;
             source && (n = source->sgetn(buffer.data(), static_cast<std::streamsize>(buffer.size()))) > 0;)
            text.append(buffer.data(), static_cast<size_t>(n));
    } catch (const std::system_error& e) {
        // Only system_error is turned into a message; other exceptions go on to the caller.
        return Fail(error, "read failed (" + e.code().message() + ")");
    }
    return ParsePoints(std::move(text), format, store, error);
}

bool SavePointsFile(const PointStore& store, const std::string& path, std::string* error) {
    auto format = PointFormatOf(path);
    // Without a known extension the command must name the format itself, through the overload
    // below.
    if (!format) return Fail(error, path + ": not a .csv or .json file");
    return SavePointsFile(store, path, *format, error);
}

bool SavePointsFile(const PointStore& store, const std::string& path, PointFormat format, std::string* error) {
    std::ostringstream text;
    text.exceptions(std::ios::badbit);  // running out of memory throws on, instead of passing for a failed write
    std::string why;
    // The whole text is built in memory first, so SaveFile is not called at all when a field
    // cannot be converted.
    if (!WritePoints(store, format, text, &why)) return Fail(error, path + ": " + why);
    return SaveFile(path, text.view(), error);
}

bool LoadPointsFile(const std::string& path, PointStore& store, std::string* error) {
    auto format = PointFormatOf(path);
    if (!format) return Fail(error, path + ": not a .csv or .json file");
    return LoadPointsFile(path, *format, store, error);
}

bool LoadPointsFile(const std::string& path, PointFormat format, PointStore& store, std::string* error) {
    std::string text;
    // LoadFile writes its own message into error, so it is passed through unchanged.
    if (!LoadFile(path, text, error)) return false;
    std::string why;
    // Parse messages get the path in front of them.
    if (!ParsePoints(std::move(text), format, store, &why)) return Fail(error, path + ": " + why);
    return true;
}

std::string FormatDateTime(const DateTime& dt) {
    char buf[80];
    // Fixed widths with zero padding; a value wider than its width prints in full, e.g. year 12345
    // gives "12345-...", and the 80-byte buffer holds six ints at their widest.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", dt.year, dt.month, dt.day, dt.hour, dt.minute,
                  dt.second);
    return buf;
}

// Reads six integers split by '-', '-', ' ', ':' and ':' with nothing after them; there is no
// range check and no fixed digit count, so "1-2-3 4:5:6" gives {1, 2, 3, 4, 5, 6} and a month of
// 13 passes.
std::optional<DateTime> ParseDateTime(std::string_view text) {
    int v[6];
    const char seps[6] = {'-', '-', ' ', ':', ':', '\0'};
    size_t pos = 0;
    for (int i = 0; i < 6; ++i) {
        size_t start = pos;
        if (pos < text.size() && text[pos] == '-') ++pos;  // a sign: separators come only after a number
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
        auto n = ParseInt(text.substr(start, pos - start));
        if (!n) return std::nullopt;
        v[i] = *n;
        if (i < 5) {
            // Each of the first five numbers must be followed by its own separator.
            if (pos >= text.size() || text[pos] != seps[i]) return std::nullopt;
            ++pos;
        }
    }
    if (pos != text.size()) return std::nullopt;
    return DateTime{v[0], v[1], v[2], v[3], v[4], v[5]};
}

}  // namespace pinlore::host
