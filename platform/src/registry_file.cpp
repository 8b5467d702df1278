// The registry's REGEDIT4 text form (described in registry.h).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>

#include "platform/cp932.h"
#include "registry_store.h"

namespace platform::reg {

namespace {

// ParseText requires this exact text as the first line.
const char kHeader[] = "REGEDIT4";
const char kCurrentUser[] = "HKEY_CURRENT_USER";
const char kLocalMachine[] = "HKEY_LOCAL_MACHINE";
const char kHexDigits[] = "0123456789abcdef";

// Line breaks cannot survive the line-based format: WriteNode fails on them in names and paths,
// and IsPlainString sends such strings to hex.
bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// '\' and '"' escaped; a trail byte 0x5C stays as it is.
void AppendQuoted(std::string& out, const std::string& text) {
    out += '"';
    const char* end = text.data() + text.size();
    for (const char* p = text.data(); p < end;) {
        size_t len = cp932::CharLen(p, end);
        // Only the single-byte '\' and '"' are escaped, which are the only two escapes ReadQuoted
        // accepts.
        if (len == 1 && (*p == '\\' || *p == '"')) out += '\\';
        out.append(p, len);
        p += len;
    }
    out += '"';
}

// Only a REG_SZ with exactly one NUL, at its end, and no line break is written quoted. Anything
// else, such as a missing terminator or an embedded NUL, is written as hex bytes so it reads back
// unchanged.
bool IsPlainString(const Value& v) {
    const std::string& d = v.data;
    return v.type == REG_SZ && !d.empty() && d.back() == '\0' && d.find('\0') == d.size() - 1 &&
           !HasLineBreak(d);
}

void AppendData(std::string& out, const Value& v, size_t lineStart) {
    if (IsPlainString(v)) {
        // The terminating NUL is dropped here, and ReadValueData appends it again.
        AppendQuoted(out, v.data.substr(0, v.data.size() - 1));
        return;
    }
    if (v.type == REG_DWORD && v.data.size() == 4) {
        DWORD n = 0;
        // The bytes are taken little-endian: data 78 56 34 12 prints as dword:12345678. Any other
        // size falls through to hex.
        for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(v.data[static_cast<size_t>(i)]);
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(n));
        out += buf;
        return;
    }
    if (v.type == REG_BINARY) {
        out += "hex:";
    } else {
        char buf[24];
        // The type number is written in hex, matching the hex read back by ReadValueData; type 7
        // gives "hex(7):".
        std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(v.type));
        out += buf;
    }
    for (size_t i = 0; i < v.data.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(v.data[i]);
        out += kHexDigits[b >> 4];
        out += kHexDigits[b & 15];
        if (i + 1 < v.data.size()) {
            out += ',';
            // Past 76 columns after a comma, the line continues with '\', CRLF and a two-space
            // indent. lineStart then points at the indent, so it counts toward the new line.
            if (out.size() - lineStart > 76) {
                out += "\\\r\n  ";
                lineStart = out.size() - 2;
            }
        }
    }
}

bool WriteNode(const Node& node, const std::string& path, bool isRoot, std::string& out) {
    // A volatile key is skipped with its whole subtree, so it is not saved.
    if (node.isVolatile) return true;
    // A root gets a section only when it has values, while every other key gets one even when
    // empty, so empty keys survive a round trip.
    if (!isRoot || !node.values.empty()) {
        if (HasLineBreak(path)) return false;
        out += "\r\n[" + path + "]\r\n";
        for (const Value& v : node.values) {
            if (HasLineBreak(v.name)) return false;
            size_t lineStart = out.size();
            // '@' stands for the unnamed default value.
            if (v.name.empty()) out += '@';
            else AppendQuoted(out, v.name);
            out += '=';
            AppendData(out, v, lineStart);
            out += "\r\n";
        }
    }
    // Children are written in the map's folded-name order, each path built from the child's stored
    // spelling.
    for (const auto& [folded, child] : node.subkeys)
        if (!WriteNode(*child, path + "\\" + child->name, false, out)) return false;
    return true;
}

// Reads a quoted text at s[pos] (pos on the opening quote); pos ends after the closing quote.
bool ReadQuoted(const std::string& s, size_t& pos, std::string& text) {
    if (pos >= s.size() || s[pos] != '"') return false;
    text.clear();
    const char* begin = s.data();
    const char* end = begin + s.size();
    for (const char* p = begin + pos + 1; p < end;) {
        size_t len = cp932::CharLen(p, end);
        // Only a single-byte '"' ends the text; an unterminated text returns false.
        if (len == 1 && *p == '"') {
            pos = static_cast<size_t>(p - begin) + 1;
            return true;
        }
        if (len == 1 && *p == '\\') {
            if (p + 1 >= end || (p[1] != '\\' && p[1] != '"')) return false;
            text += p[1];
            p += 2;
            continue;
        }
        text.append(p, len);
        p += len;
    }
    return false;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads at most maxDigits hex digits and stops at the first non-digit. With 8 digits the value
// always fits a DWORD. False only when no digit was read.
bool ReadHexNumber(const std::string& s, size_t& pos, size_t maxDigits, DWORD& n) {
    size_t start = pos;
    n = 0;
    while (pos < s.size() && pos - start < maxDigits && HexValue(s[pos]) >= 0)
        n = (n << 4) | static_cast<DWORD>(HexValue(s[pos++]));
    return pos > start;
}

bool OnlySpaceFrom(const std::string& s, size_t pos) {
    return s.find_first_not_of(" \t", pos) == std::string::npos;
}

// Each byte must be exactly two hex digits, separated by commas with optional spaces: "01, 02"
// gives two bytes, "1,02" fails at the one-digit byte, and "01," fails on its trailing comma. An
// empty list gives empty data.
bool ReadHexBytes(const std::string& s, size_t pos, std::string& bytes) {
    bytes.clear();
    while (true) {
        pos = s.find_first_not_of(" \t", pos);
        if (pos == std::string::npos) return true;
        DWORD b;
        size_t start = pos;
        if (!ReadHexNumber(s, pos, 2, b) || pos - start != 2) return false;
        bytes += static_cast<char>(b);
        pos = s.find_first_not_of(" \t", pos);
        if (pos == std::string::npos) return true;
        if (s[pos] != ',') return false;
        ++pos;
        if (OnlySpaceFrom(s, pos)) return false;
    }
}

bool ReadValueData(const std::string& s, size_t pos, Value& v) {
    if (pos < s.size() && s[pos] == '"') {
        std::string text;
        if (!ReadQuoted(s, pos, text) || !OnlySpaceFrom(s, pos)) return false;
        v.type = REG_SZ;
        v.data = text + '\0';
        return true;
    }
    if (s.compare(pos, 6, "dword:") == 0) {
        pos += 6;
        DWORD n;
        // A ninth digit is left unread and fails the only-space test, so values longer than 8
        // digits are rejected.
        if (!ReadHexNumber(s, pos, 8, n) || !OnlySpaceFrom(s, pos)) return false;
        v.type = REG_DWORD;
        v.data.clear();
        for (int i = 0; i < 4; ++i) v.data += static_cast<char>((n >> (8 * i)) & 0xFF);
        return true;
    }
    if (s.compare(pos, 4, "hex:") == 0) {
        v.type = REG_BINARY;
        return ReadHexBytes(s, pos + 4, v.data);
    }
    if (s.compare(pos, 4, "hex(") == 0) {
        pos += 4;
        DWORD type;
        if (!ReadHexNumber(s, pos, 8, type) || s.compare(pos, 2, "):") != 0) return false;
        v.type = type;
        return ReadHexBytes(s, pos + 2, v.data);
    }
    return false;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Accepts LF or CRLF endings. Text ending in a newline yields a final empty line, which
    // ParseText skips as blank.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

bool EndsWithContinuation(const std::string& line) {
    size_t last = line.find_last_not_of(" \t");
    return last != std::string::npos && line[last] == '\\';
}

// Offset of the last single-byte c (a trail byte 0x5D of ゾ is no ']'), npos when there is none.
size_t LastSingleByte(const std::string& s, char c) {
    size_t found = std::string::npos;
    const char* begin = s.data();
    const char* end = begin + s.size();
    for (const char* p = begin; p < end;) {
        size_t len = cp932::CharLen(p, end);
        if (len == 1 && *p == c) found = static_cast<size_t>(p - begin);
        p += len;
    }
    return found;
}

// Hive names compare exactly, so case matters. A bare hive gives its root, missing keys are
// created non-volatile, and an unknown hive or a path such as "HKEY_CURRENT_USER\" gives nullptr.
Node* OpenSection(const std::string& inside, Node& currentUser, Node& localMachine) {
    size_t sep = inside.find('\\');
    std::string hive = inside.substr(0, sep);
    Node* node = hive == kCurrentUser ? &currentUser : hive == kLocalMachine ? &localMachine : nullptr;
    if (!node || sep == std::string::npos) return node;
    std::vector<std::string> parts;
    std::string rest = inside.substr(sep + 1);
    if (!SplitKeyPath(rest.c_str(), parts) || parts.empty()) return nullptr;
    for (const std::string& part : parts) {
        Node* child = node->Find(part);
        node = child ? child : node->Add(part, false);
    }
    return node;
}

}  // namespace

bool WriteText(const Node& currentUser, const Node& localMachine, std::string& out) {
    // out is overwritten; on failure it holds the partial text.
    out = kHeader;
    out += "\r\n";
    if (!WriteNode(currentUser, kCurrentUser, true, out)) return false;
    if (!WriteNode(localMachine, kLocalMachine, true, out)) return false;
    return true;
}

bool ParseText(const std::string& text, Node& currentUser, Node& localMachine) {
    std::vector<std::string> lines = SplitLines(text);
    // The header line is compared after SplitLines strips its CR.
    if (lines.empty() || lines[0] != kHeader) return false;
    Node* section = nullptr;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string line = lines[i];
        size_t first = line.find_first_not_of(" \t");
        // Blank lines and lines starting with ';' are skipped.
        if (first == std::string::npos || line[first] == ';') continue;
        if (line[first] == '[') {
            // The last single-byte ']' closes the section, so an earlier ']' may belong to the key
            // name; only spaces may follow it.
            size_t close = LastSingleByte(line, ']');
            if (close == std::string::npos || !OnlySpaceFrom(line, close + 1)) return false;
            section = OpenSection(line.substr(first + 1, close - first - 1), currentUser, localMachine);
            if (!section) return false;
            continue;
        }
        // A value line before any section fails the whole parse.
        if (!section) return false;
        Value v;
        size_t pos = first;
        if (line[pos] == '@') {
            ++pos;
        } else if (!ReadQuoted(line, pos, v.name) || v.name.empty()) {
            return false;
        }
        pos = line.find_first_not_of(" \t", pos);
        if (pos == std::string::npos || line[pos] != '=') return false;
        pos = line.find_first_not_of(" \t", pos + 1);
        if (pos == std::string::npos) return false;
        // Only hex data may continue onto later lines; strings and dwords must fit on one.
        if (line.compare(pos, 3, "hex") == 0) {
            // Hex data may run on over lines that end in '\'.
            while (EndsWithContinuation(line) && i + 1 < lines.size()) {
                // Erasing from the last non-space character removes the '\' and any spaces after
                // it. The next line's indent is then skipped by ReadHexBytes.
                line.erase(line.find_last_not_of(" \t"));
                line += lines[++i];
            }
            // A '\' on the last line of the text has nothing to join and fails.
            if (EndsWithContinuation(line)) return false;
        }
        if (!ReadValueData(line, pos, v)) return false;
        // A repeated name within a section overwrites the earlier value.
        section->SetValue(v.name, v.type, std::move(v.data));
    }
    return true;
}

}  // namespace platform::reg

namespace platform {

bool RegistrySave(const char* osPath) {
    if (!osPath || !*osPath) return false;
    std::string text;
    if (!RegistryToText(text)) return false;
    // mkstemp replaces the trailing XXXXXX, so the temporary file sits next to the target.
    std::string temp = std::string(osPath) + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < text.size();) {
        ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        // A write interrupted by a signal is retried without counting it.
        if (put < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as failure, which stops the loop from spinning.
        ok = put > 0;
        if (ok) done += static_cast<size_t>(put);
    }
    ok = ok && fsync(fd) == 0;
    // close runs even after an earlier failure, so the descriptor is always released.
    ok = (::close(fd) == 0) && ok;
    // The data is synced before rename replaces the target, so on POSIX the path names either the
    // old file or the complete new one.
    ok = ok && std::rename(temp.c_str(), osPath) == 0;
    // On any failure the temporary file is removed, and an existing target is left as it was.
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

bool RegistryLoad(const char* osPath) {
    if (!osPath) return false;
    // Binary mode keeps CR bytes; SplitLines strips them itself.
    std::ifstream in(osPath, std::ios::binary);
    if (!in) return false;
    std::string text;
    try {  // the stream buffer reports a failed read by throwing
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
        return false;
    }
    if (in.bad()) return false;
    // Loading replaces both trees only when the whole text parses.
    return RegistryFromText(text);
}

}  // namespace platform
