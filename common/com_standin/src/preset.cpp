/*
 * Reads a line-based preset text into the shared settings returned by Config(). Each non-blank
 * line not starting with # begins with a keyword, followed by tab-separated fields that SplitTabs
 * splits. Number checks numeric fields, and Value builds typed script values. Changes go to a
 * local copy that replaces Config() only after every line has parsed, so an error leaves the
 * earlier settings untouched and reports the line number instead. LoadPresetFile reads a whole
 * file and passes its text to LoadPreset.
 */
#include <charconv>
#include <cstring>
#include <sstream>

#include "com_standin/com_standin.h"
#include "platform/files.h"

namespace com_standin {
namespace {

// Splits on every tab and keeps empty fields: "a\t\tb" gives {"a","","b"}, and "" gives {""}, so
// the result is never empty.
std::vector<std::string> SplitTabs(const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t tab = s.find('\t', start);
        out.push_back(s.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return out;
        start = tab + 1;
    }
}

// Succeeds only when the whole string parses as a number; "12x" stops at 'x' and is rejected.
template <class T>
bool Number(const std::string& s, T* out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), *out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}

// The type field picks the ScriptValue kind. "bstr" and "json" take the text as it is, "error"
// ignores the text, and an unknown type returns false.
bool Value(const std::string& type, const std::string& text, ScriptValue* out) {
    if (type == "i4") {
        LONG v;
        if (!Number(text, &v)) return false;
        *out = ScriptValue::Int(v);
    } else if (type == "r8") {
        double v;
        if (!Number(text, &v)) return false;
        *out = ScriptValue::Real(v);
    } else if (type == "bstr") {
        *out = ScriptValue::Str(text);
    } else if (type == "error") {
        *out = ScriptValue::Fail();
    } else if (type == "json") {
        *out = ScriptValue::Json(text);
    } else {
        return false;
    }
    return true;
}

}  // namespace

bool LoadPreset(const std::string& text, std::string* error) {
    Settings s = Config();
    std::istringstream in(text);
    std::string line;
    // The count goes up before blank and comment lines are skipped, so error messages cite real
    // file lines.
    int number = 0;
    auto fail = [&](const char* why) {
        if (error) *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        // Drops a trailing CR so that files with CRLF line endings parse the same way.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        // The keyword ends at the first space or tab, and only that one separator is removed, so a
        // title keeps the rest of the line as it is.
        size_t cut = line.find_first_of(" \t");
        std::string key = line.substr(0, cut);
        std::string rest = cut == std::string::npos ? std::string() : line.substr(cut + 1);
        std::vector<std::string> f = SplitTabs(rest);
        if (key == "title") {
            s.page.title = rest;
        } else if (key == "eval" || key == "property") {
            ScriptValue v;
            if (f.size() < 2 || f[0].empty()) return fail("expected <name>\\t<type>\\t<value>");
            // A missing value field becomes an empty string, and any fields past the third are
            // ignored.
            if (!Value(f[1], f.size() > 2 ? f[2] : std::string(), &v)) return fail("bad type or value");
            (key == "eval" ? s.page.eval : s.page.properties)[f[0]] = v;
        } else if (key == "http") {
            // Exactly two fields with "fail" records a failing request. Otherwise the second field
            // must be a status number, as in "url\t404\tgone".
            if (f.size() == 2 && f[1] == "fail") {
                s.http[f[0]] = HttpAnswer{0, "", true};
            } else {
                LONG status;
                if (f.size() < 2 || !Number(f[1], &status)) return fail("expected <url>\\t<status>\\t<text>");
                s.http[f[0]] = HttpAnswer{status, f.size() > 2 ? f[2] : std::string(), false};
            }
        } else if (key == "readystate") {
            int state;
            // The whole rest of the line must be the number, so trailing text fails.
            if (!Number(rest, &state) || state < 0 || state > 4) return fail("ready state 0 to 4 expected");
            s.readyState = static_cast<READYSTATE>(state);
        } else if (key == "nodispex") {
            s.page.dispatchEx = false;
        } else if (key == "noscript") {
            s.page.script = false;
        } else {
            return fail("unknown keyword");
        }
    }
    Config() = std::move(s);
    return true;
}

bool LoadPresetFile(const std::string& path, std::string* error) {
    std::string text;
    bool opened = false;
    // A nonzero result is taken as an error number and reported through strerror.
    if (const int err = platform::ReadWholeFile(path, text, &opened)) {
        if (error) *error = std::string("cannot read it (") + std::strerror(err) + ")";
        return false;
    }
    return LoadPreset(text, error);
}

}  // namespace com_standin
