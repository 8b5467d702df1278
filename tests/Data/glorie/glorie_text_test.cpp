// The text rules between GLORIE files and the host, on hand-built CP932 bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include <platform/cp932.h>
#include <platform/numbers.h>

#include "glorie/glorie_text.h"

using namespace glorie;

namespace {

std::string Str(const CString& s) { return s.str(); }

TEST(GlorieText, NameEndTagRepair) {
    struct Case {
        const char* what;
        std::string in, out;
    } cases[] = {
        {"lone lead byte swallowed the '<'", "<nb>AB\x83</nb>", "<nb>AB</nb>"},
        {"intact tag after a 0x5C trail byte", "<nb>\x83\x5C</nb>", "<nb>\x83\x5C</nb>"},
        {"intact tags twice", "<nb>a</nb><nb>b</nb>", "<nb>a</nb><nb>b</nb>"},
        {"'<' lost: the two bytes before become '<'", "<nb>abc/nb>", "<nb>a</nb>"},
        {"second tag repaired, first left", "<nb>a</nb><nb>x\x83</nb>", "<nb>a</nb><nb>x</nb>"},
        {"\"/nb>\" inside a double-byte character is no tag", "<nb>A\x83/nb>", "<nb>A\x83/nb>"},
        {"nothing before the tag", "/nb>x", "/nb>x"},
        {"one byte before the tag", "a/nb>x", "a/nb>x"},
        {"exactly two bytes before", "ab/nb>", "</nb>"},
        {"lead byte at the very end", "</nb>\x83", "</nb>\x83"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Str(RepairNameEndTags(CString(c.in))), c.out);
    }
}

// The repair walks the text character by character as this reference does, however the tags, lead bytes and
// lost '<' fall.
std::string RepairByWalking(const std::string& s) {
    const char* const begin = s.data();
    const char* const end = begin + s.size();
    std::string out;
    bool previousIsLessThan = false;
    for (const char* p = begin; p < end;) {
        if (end - p >= 4 && std::string_view(p, 4) == "/nb>") {
            if (!previousIsLessThan && out.size() >= 2) {
                out.resize(out.size() - 2);
                out += '<';
            }
            out.append(p, 4);
            p += 4;
            previousIsLessThan = false;
            continue;
        }
        const size_t n = cp932::CharLen(p, end);
        previousIsLessThan = n == 1 && *p == '<';
        out.append(p, n);
        p += n;
    }
    return out;
}

TEST(GlorieText, NameEndTagRepairOnRandomTexts) {
    const std::string pieces[] = {"/nb>", "</nb>", "<", "/", "a", "\x83", "\xE0", "\x5C", "\x81\x40", "nb>", "\xFC", std::string(1, '\0')};
    std::mt19937 random(7);
    for (int round = 0; round < 20000; ++round) {
        std::string in;
        const int count = static_cast<int>(random() % 24);  // long enough for the 16-byte search too
        for (int i = 0; i < count; ++i) in += pieces[random() % std::size(pieces)];
        const std::string expected = RepairByWalking(in);
        ASSERT_EQ(Str(RepairNameEndTags(CString(in.data(), static_cast<int>(in.size())))), expected) << testing::PrintToString(in);
        // Piece by piece, cut anywhere (a byte at a time included), the repair comes out the same. The pieces are
        // at most six bytes: a room of six takes them without a megabyte for each text.
        NameEndTagRepair repair(6);
        CString out;
        for (size_t at = 0; at < in.size();) {
            const size_t n = std::min<size_t>(in.size() - at, random() % 7);
            std::memcpy(repair.Room(), in.data() + at, n);
            repair.Take(n, out);
            at += n;
        }
        repair.Finish(out);
        ASSERT_EQ(Str(out), expected) << testing::PrintToString(in);
    }
}

TEST(GlorieText, TimeTexts) {
    struct Case {
        const char* in;
        bool ok;
        int v[6];
    } cases[] = {
        {"2010-05-06T07:08:09+09:00", true, {2010, 5, 6, 7, 8, 9}},
        {"2010-05-06T07:08:09", false, {}},  // no zone: no time part is taken
        {"2010-05-06", false, {}},
        {"2010-05-06T07:08+09:00", false, {}},
        {"2010-13-40T25:61:99+00:00", true, {2010, 13, 40, 25, 61, 99}},  // no range test
        {"x-05-06T07:08:09+09:00", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        int v[6] = {-1, -1, -1, -1, -1, -1};
        ASSERT_EQ(ParseTimeText(CString(c.in), v), c.ok);
        if (c.ok) {
            for (int k = 0; k < 6; ++k) EXPECT_EQ(v[k], c.v[k]) << k;
        }
    }
}

// The time text read as the string operations spell it: the date before the first 'T' with '-' made '/',
// then "," and the time before the first '+', scanned as six numbers.
bool ParseTimeByStrings(const CString& text, int (&values)[6]) {
    const int t = text.Find('T');
    if (t < 0) return false;
    CString date = text.Left(t);
    date.Replace("-", "/");
    const CString timeOfDay = text.Mid(t + 1);
    const int plus = timeOfDay.Find('+');
    if (plus >= 0) date = date + "," + timeOfDay.Left(plus);
    const char* p = date.GetString();
    static const char kSeparators[] = {'/', '/', ',', ':', ':'};
    for (int k = 0; k < 6; ++k) {
        char* after = nullptr;
        const int32_t v = crt32::strtol(p, &after, 10);
        if (after == p) return false;
        values[k] = v;
        p = after;
        if (k < 5 && *p++ != kSeparators[k]) return false;
    }
    return true;
}

// Double-byte characters whose second byte is a 'T', '-' or '+' look alike; so do long texts and NULs.
TEST(GlorieText, TimeTextsOnRandomTexts) {
    const std::string pieces[] = {"2010", "5", "-", "/", "T", "+", ":", ",", " ", "-3", "\x83T", "\x83", "\x81-",
                                  "\x81+", "x", std::string(1, '\0'), "07:08:09", std::string(70, '1')};
    std::mt19937 random(11);
    for (int round = 0; round < 50000; ++round) {
        // Half the rounds start from a well-formed text, so that pieces land inside one that parses.
        std::string in = round % 2 ? "2010-05-06T07:08:09+09:00" : "";
        const int count = static_cast<int>(random() % (round % 2 ? 3 : 14));
        for (int i = 0; i < count; ++i) in.insert(random() % (in.size() + 1), pieces[random() % std::size(pieces)]);
        const CString text(in.data(), static_cast<int>(in.size()));
        int got[6] = {-1, -1, -1, -1, -1, -1}, want[6] = {-1, -1, -1, -1, -1, -1};
        const bool ok = ParseTimeText(text, got);
        ASSERT_EQ(ok, ParseTimeByStrings(text, want)) << testing::PrintToString(in);
        if (ok) {
            for (int k = 0; k < 6; ++k) ASSERT_EQ(got[k], want[k]) << testing::PrintToString(in);
        }
    }
}

TEST(GlorieText, LastTwoCharactersAsHexadecimal) {
    struct Case {
        std::string in;
        int value;
    } cases[] = {
        {"00003101", 1}, {"0000310a", 10}, {"00", 0}, {"a", 10}, {"", 0}, {"zz", 0},
        // A double-byte character counts as one: its two bytes are never split.
        {"1\x83\x5C", 1}, {"\x83\x5C" "f", 0}, {"12\x83\x5C" "f", 0}, {"\x83\x5C" "1f", 31},
    };
    for (const Case& c : cases) EXPECT_EQ(LastTwoCharsHex(CString(c.in)), c.value) << c.in;
}

TEST(GlorieText, PreparedTexts) {
    struct Case {
        const char* what;
        std::string in, out;
    } cases[] = {
        {"trimmed, tabs removed", " \ta\tb \t", "ab"},
        {"host line break removed", "a\\nb", "ab"},
        {"host backslash-n kept as backslash-n", "a\\\\nb", "a\\nb"},
        // ソ is 83 5C: its trail byte followed by n is no line break.
        {"0x5C trail byte before n", "\x83\x5Cn", "\x83\x5Cn"},
        {"0x5C trail byte before a host line break", "\x83\x5C\\n", "\x83\x5C"},
        {"backslashes before other bytes kept", "\\a\x83\x5C\\\\", "\\a\x83\x5C\\\\"},
        {"a tab as the second byte of a character kept", "\x81\t\\x", "\x81\t\\x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Str(PrepareText(CString(c.in))), c.out);
    }
    EXPECT_EQ(Str(FullWidthMarkup(CString("a<b>&c"))), "a＜b＞＆c");
    EXPECT_EQ(Str(NumberText(CString(" 35.\t5\n\\n "))), "35.5");
    EXPECT_EQ(Str(CleanText(CString("a\tb\r\nc\nd\re\\n"))), "abcd\re\\n");
    EXPECT_EQ(Str(CleanText(CString("表ソ\r\\n ｶ"))), "表ソ\r\\n ｶ");  // nothing to take out
    EXPECT_EQ(Str(CleanText(CString("\n"))), "");
}

TEST(GlorieText, SonyXyzRadius) {
    struct Case {
        const char* in;
        int radius;
    } cases[] = {
        {"", 100},    {"99", 100},   {"149", 100},  {"150", 100}, {"151", 200}, {"249", 200},  {"250", 200},
        {"300", 300}, {"399", 300},  {"400", 300},  {"401", 500}, {"599", 500}, {"600", 500},  {"601", 700},
        {"750", 700}, {"849", 700},  {"850", 1000}, {"5000", 1000}, {"-20", 100}, {"abc", 100}, {" 1 000", 1000},
        {"100", 100}, {"200", 200},  {"500", 500},  {"700", 700}, {"1000", 1000},
    };
    for (const Case& c : cases) EXPECT_EQ(SonyXyzRadius(CString(c.in)), c.radius) << c.in;
}

}  // namespace

namespace glorie_reader_parts {


}  // namespace glorie_reader_parts
