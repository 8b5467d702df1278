#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/platform.h"

// Japanese literals compile to CP932: ソ = 83 5C, 表 = 95 5C, ー = 81 5B, ア = 83 41, ヂ = 83 61, ｱ = B1.
namespace {

std::string Bytes(const CString& s) { return std::string(s.GetString(), static_cast<size_t>(s.GetLength())); }

struct FindCase {
    const char* text;
    const char* sub;
    int start;
    int expected;
};

TEST(CStringFind, SubstringMatchesOnlyAtCharacterBoundaries) {
    const FindCase cases[] = {
        {"ソ\\", "\\", 0, 2},        // 5C inside ソ is a trail byte
        {"表ソ", "\\", 0, -1},
        {"ー[", "[", 0, 2},          // 5B inside ー
        {"ア", "A", 0, -1},          // 41 inside ア
        {"アソ", "A\x83", 0, -1},    // straddles two characters
        {"ソ", "\x83", 0, -1},       // a lone lead byte does not match half a character
        {"a\x83", "\x83", 0, 1},     // a lead byte at the very end is a character of its own
        {"aソb", "ソ", 0, 1},
        {"a\\ソ\\", "\\", 2, 4},
        {"ab", "b", 2, -1},
        {"ab", "b", -1, -1},
        {"ab", "", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CString(c.text).Find(c.sub, c.start), c.expected) << c.text << " / " << c.sub;
        if (std::strlen(c.sub) == 1 && c.start >= 0) {
            EXPECT_EQ(CString(c.text).Find(c.sub[0], c.start), c.expected) << c.text << " / char " << c.sub;
        }
    }
}

TEST(CStringFind, StartInsideADoubleByteCharacterMovesToTheNextCharacter) {
    // ゃ = 82 E1: its trail byte could also be a lead byte, so a start at 1 must not pair E1 with 5C.
    const struct {
        const char* text;
        int start;
        int expected;
    } cases[] = {{"ソ\\", 1, 2}, {"ゃ\\", 1, 2}, {"ゃゃ\\", 3, 4}, {"ゃゃ\\", 2, 4}, {"\x83", 0, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(CString(c.text).Find("\\", c.start), c.expected) << c.text << " from " << c.start;
        EXPECT_EQ(CString(c.text).Find('\\', c.start), c.expected) << c.text << " from " << c.start;
    }
    EXPECT_EQ(CString("ab").Find("", 1), 1);
    EXPECT_EQ(CString("ab").Find("", 2), 2);  // the empty text is found at the very end too
    EXPECT_EQ(CString("ab").Find("", 3), -1);
}

TEST(CStringFind, ReverseFindAndFindOneOfSkipTrailBytes) {
    EXPECT_EQ(CString("C:\\表\\ソ").ReverseFind('\\'), 5);
    EXPECT_EQ(CString("表ソ").ReverseFind('\\'), -1);
    EXPECT_EQ(CString("ソa[").FindOneOf("\\["), 3);
    EXPECT_EQ(CString("aソ").FindOneOf("ソ"), 1);
    EXPECT_EQ(CString("表").FindOneOf("ソ"), -1);     // same trail byte, other character
    EXPECT_EQ(CString("abc").FindOneOf(nullptr), -1);
}

TEST(CStringEdit, ReplaceAndRemoveStepByCharacters) {
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* expected;
        int count;
    } cases[] = {
        {"ソ\\表", "\\", "/", "ソ/表", 1},
        {"ソソ", "ソ", "x", "xx", 2},
        {"ー[]", "[", "(", "ー(]", 1},
        {"aaa", "aa", "b", "ba", 1},     // left to right, no overlap
        {"abc", "", "x", "abc", 0},
        {"a.b", ".", nullptr, "ab", 1},
    };
    for (const auto& c : cases) {
        CString s(c.text);
        EXPECT_EQ(s.Replace(c.from, c.to), c.count) << c.text;
        EXPECT_EQ(Bytes(s), c.expected) << c.text;
    }

    CString s("ソ\\表\\");
    EXPECT_EQ(s.Replace('\\', '/'), 2);
    EXPECT_EQ(Bytes(s), "ソ/表/");
    CString lead("ソ");
    EXPECT_EQ(lead.Replace('\x83', 'x'), 0);  // a lead byte is never a one-byte character
    EXPECT_EQ(Bytes(lead), "ソ");

    CString r("ソ\\表\\");
    EXPECT_EQ(r.Remove('\\'), 2);
    EXPECT_EQ(Bytes(r), "ソ表");
}

TEST(CStringEdit, InsertDeleteAndSlicesClampToTheText) {
    CString s("abc");
    EXPECT_EQ(s.Insert(10, "d"), 4);
    EXPECT_EQ(s.Insert(-3, 'z'), 5);
    EXPECT_EQ(Bytes(s), "zabcd");
    EXPECT_EQ(s.Delete(1, 2), 3);
    EXPECT_EQ(Bytes(s), "zcd");
    EXPECT_EQ(s.Delete(2, 100), 2);
    EXPECT_EQ(s.Delete(5, 1), 2);
    EXPECT_EQ(Bytes(s), "zc");

    CString t("hello");
    EXPECT_EQ(Bytes(t.Mid(1, 3)), "ell");
    EXPECT_EQ(Bytes(t.Mid(-2, 2)), "he");
    EXPECT_EQ(Bytes(t.Mid(3)), "lo");
    EXPECT_EQ(Bytes(t.Mid(9)), "");
    EXPECT_EQ(Bytes(t.Mid(2, -1)), "");
    EXPECT_EQ(Bytes(t.Left(2)), "he");
    EXPECT_EQ(Bytes(t.Left(-1)), "");
    EXPECT_EQ(Bytes(t.Left(99)), "hello");
    EXPECT_EQ(Bytes(t.Right(2)), "lo");
    EXPECT_EQ(Bytes(t.Right(99)), "hello");
    EXPECT_EQ(Bytes(t.Right(0)), "");
}

TEST(CStringEdit, SpanIncludingAndExcludingUseWholeCharacters) {
    EXPECT_EQ(Bytes(CString("0123ab").SpanIncluding("0123456789")), "0123");
    EXPECT_EQ(Bytes(CString("ソソ表").SpanIncluding("ソ")), "ソソ");
    EXPECT_EQ(Bytes(CString("表\\x").SpanExcluding("\\")), "表");
    EXPECT_EQ(Bytes(CString("表ソ").SpanExcluding("\\")), "表ソ");
}

TEST(CStringTrim, TrimsWholeCharactersOnly) {
    struct Case {
        const char* text;
        const char* set;  // nullptr: white space
        const char* left;
        const char* right;
        const char* both;
    } cases[] = {
        {" \tソ \r\n", nullptr, "ソ \r\n", " \tソ", "ソ"},
        {"ソ", "\\", "ソ", "ソ", "ソ"},
        {"\\ソ\\\\", "\\", "ソ\\\\", "\\ソ", "ソ"},
        {"アーー", "ー", "アーー", "ア", "ア"},
        {"a表", "ソ", "a表", "a表", "a表"},
        {"[ー[", "[", "ー[", "[ー", "ー"},
        {"  ", nullptr, "", "", ""},
        {"a\x83", "\x83", "a\x83", "a", "a"},  // a lone lead byte at the end is one character
        {"a\x83 ", nullptr, "a\x83 ", "a\x83 ", "a\x83 "},  // the space is the lead byte's trail byte
        {"a\x83  ", nullptr, "a\x83  ", "a\x83 ", "a\x83 "},
    };
    for (const auto& c : cases) {
        CString l(c.text), r(c.text), b(c.text);
        if (c.set) {
            l.TrimLeft(c.set);
            r.TrimRight(c.set);
            b.Trim(c.set);
        } else {
            l.TrimLeft();
            r.TrimRight();
            b.Trim();
        }
        EXPECT_EQ(Bytes(l), c.left) << c.text;
        EXPECT_EQ(Bytes(r), c.right) << c.text;
        EXPECT_EQ(Bytes(b), c.both) << c.text;
    }
    CString s("ソ\\\\");
    s.TrimRight('\\');
    EXPECT_EQ(Bytes(s), "ソ");
    CString t("表");
    t.TrimRight('\\');
    EXPECT_EQ(Bytes(t), "表");
    CString u("\\\\ソ\\");  // from both ends, and ソ keeps its trail byte
    u.Trim('\\');
    EXPECT_EQ(Bytes(u), "ソ");
}

TEST(CStringCase, CaseChangesLeaveTrailBytesAlone) {
    CString up("aヂz");  // ヂ = 83 61: its trail byte is 'a'
    up.MakeUpper();
    EXPECT_EQ(Bytes(up), "AヂZ");
    CString low("Aア");  // ア = 83 41: its trail byte is 'A'
    low.MakeLower();
    EXPECT_EQ(Bytes(low), "aア");
    CString kana("ｱｲ");
    kana.MakeUpper();
    EXPECT_EQ(Bytes(kana), "ｱｲ");
}

TEST(CStringCompare, OrdersByCharacterCode) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
        int signNoCase;
    } cases[] = {
        {"abc", "abc", 0, 0},
        {"ABCア", "abcア", -1, 0},
        {"ア", "ヂ", -1, -1},       // differ only in the trail byte's letter case
        {"ｱ", "ア", -1, -1},        // one-byte B1 before double-byte 8341
        {"a", "ｱ", -1, -1},
        {"a", "ab", -1, -1},
        {"ソ", "表", -1, -1},
    };
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const auto& c : cases) {
        EXPECT_EQ(sign(CString(c.a).Compare(c.b)), c.sign) << c.a << " " << c.b;
        EXPECT_EQ(sign(CString(c.b).Compare(c.a)), -c.sign) << c.a << " " << c.b;
        EXPECT_EQ(sign(CString(c.a).CompareNoCase(c.b)), c.signNoCase) << c.a << " " << c.b;
    }
    CString a("ｱ"), b("ア");
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b > "ｱ");
    EXPECT_TRUE("ｱ" < b);
    EXPECT_TRUE(a == "ｱ");
    EXPECT_TRUE("ｱ" == a);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a <= a && a >= a);
}

TEST(CStringBuffer, GetBufferAndReleaseBuffer) {
    CString s;
    char* p = s.GetBuffer(10);
    std::memcpy(p, "abc", 4);
    p[10] = '\0';  // the asked length and its NUL are writable
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_EQ(Bytes(s), "abc");

    CString t("hello");
    p = t.GetBuffer(2);  // smaller than the text: the text stays
    EXPECT_EQ(std::string(p), "hello");
    t.ReleaseBuffer(2);
    EXPECT_EQ(Bytes(t), "he");

    CString u("ab");
    p = u.GetBufferSetLength(4);
    p[2] = 'c';
    p[3] = 'd';
    EXPECT_EQ(Bytes(u), "abcd");
    u.GetBuffer(8);
    u.ReleaseBuffer();
    EXPECT_EQ(Bytes(u), "abcd");
}

// The text ends at its first NUL wherever that lies, short or long, or at the buffer's end when it has none.
TEST(CStringBuffer, ReleaseBufferFindsTheFirstNulAtAnyLength) {
    for (size_t nul : {0, 1, 31, 63, 64, 65, 127, 300}) {
        CString s;
        char* p = s.GetBuffer(400);
        std::memset(p, 'x', 401);
        p[nul] = '\0';
        p[nul + 1] = '\0';
        s.ReleaseBuffer();
        EXPECT_EQ(s.GetLength(), static_cast<int>(nul)) << nul;
    }
    for (int n : {5, 64, 100}) {
        CString s;
        std::memset(s.GetBufferSetLength(n), 'y', static_cast<size_t>(n));
        s.ReleaseBuffer();
        EXPECT_EQ(Bytes(s), std::string(static_cast<size_t>(n), 'y')) << n;
    }
}

TEST(CStringFormat, PrintfStyle) {
    CString s;
    s.Format("%d|%s|%.6f|%f|%5.2f|%x|%03d", -12, "ソ", 139.7456789, 0.5, 3.14159, 255, 7);
    EXPECT_EQ(Bytes(s), "-12|ソ|139.745679|0.500000| 3.14|ff|007");
    s.AppendFormat("+%c", 'z');
    EXPECT_EQ(Bytes(s), "-12|ソ|139.745679|0.500000| 3.14|ff|007+z");

    std::string big(1000, 'q');
    s.Format("<%s>", big.c_str());
    EXPECT_EQ(Bytes(s), "<" + big + ">");
    s.AppendFormat("%s", big.c_str());
    EXPECT_EQ(s.GetLength(), 2002);

    // Results of every length around the size of the first try: none loses its last character.
    for (size_t n : {254u, 255u, 256u, 257u}) {
        const std::string text(n, 'k');
        s.Format("%s", text.c_str());
        EXPECT_EQ(Bytes(s), text) << n;
        s = "x";
        s.AppendFormat("%s", text.c_str());
        EXPECT_EQ(Bytes(s), "x" + text) << n;
    }

    // The string's own text as an argument, also when the result outgrows its buffer.
    CString self(big.c_str());
    self.AppendFormat("%s", static_cast<LPCTSTR>(self));
    EXPECT_EQ(Bytes(self), big + big);
    self.Format("[%s]", static_cast<LPCTSTR>(self));
    EXPECT_EQ(Bytes(self), "[" + big + big + "]");
}

TEST(CStringBasics, ConstructionAccessAndConcatenation) {
    EXPECT_TRUE(CString(static_cast<const char*>(nullptr)).IsEmpty());
    CString withNul("ab\0cd", 5);
    EXPECT_EQ(withNul.GetLength(), 5);
    EXPECT_EQ(Bytes(CString('x', 3)), "xxx");
    EXPECT_EQ(Bytes(CString('x', -1)), "");

    CString s("ソ");
    EXPECT_EQ(s.GetLength(), 2);
    EXPECT_EQ(s[1], '\x5C');
    EXPECT_EQ(s.GetAt(2), '\0');
    EXPECT_THROW(s.GetAt(3), std::out_of_range);
    EXPECT_THROW(s.GetAt(-1), std::out_of_range);
    EXPECT_THROW(s.SetAt(2, 'x'), std::out_of_range);
    s.SetAt(1, 'A');
    EXPECT_EQ(Bytes(s), "ア");

    CString c = "a" + CString("b") + 'c' + "d";
    c += 'e';
    c += CString("f");
    c += static_cast<const char*>(nullptr);
    EXPECT_EQ(Bytes(c), "abcdef");
    EXPECT_STREQ(static_cast<LPCTSTR>(c), "abcdef");
    c.Empty();
    EXPECT_TRUE(c.IsEmpty());
}

}  // namespace
