/*
 * Tests for loading INI-style text, plain or behind an encrypted marker block, into sections and
 * keys with packed comments; for saving it back, unpacking comments, and editing and looking up
 * entries. Dump flattens a document into one string per section header and key, with any comment
 * in braces before it. Load writes bytes to a temporary file, loads them and dumps the result, so
 * most cases compare line lists. Encrypted inputs come from the shared fixture's Encrypt, which
 * takes an optional marker and content pass phrase.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ini_document.h"
#include "text_fixture.h"

using PinloreMapmaker::CIniDocument;
using PinloreMapmaker::CSection;
using textfixture::Encrypt;
using textfixture::ReadFile;
using textfixture::TempDir;

namespace {

// One line per section and key: "[name]" or "key=value", each after its comment as "{comment}".
std::vector<std::string> Dump(const CIniDocument& doc) {
    std::vector<std::string> out;
    for (int i = 0; i < doc.GetSectionCount(); ++i) {
        const CSection* s = doc.GetSection(i);
        std::string head = "[" + s->m_strName.str() + "]";
        // An empty section comment adds nothing, so "[S]" and "{;a}[S]" are told apart.
        out.push_back(s->m_strComment.IsEmpty() ? head : "{" + s->m_strComment.str() + "}" + head);
        for (INT_PTR k = 0; k < s->m_aKeys.GetSize(); ++k) {
            const auto& key = s->m_aKeys[k];
            // Key, value and comment are read through doc.Text from the key's fields, while the
            // section's name and comment are string members read directly.
            std::string line = std::string(doc.Text(key.key)) + "=" + std::string(doc.Text(key.value));
            out.push_back(doc.Text(key.comment).empty() ? line : "{" + std::string(doc.Text(key.comment)) + "}" + line);
        }
    }
    return out;
}

// The failed-load check is EXPECT_TRUE, so a case that cannot load still dumps and shows as an
// empty list.
std::vector<std::string> Load(const std::string& bytes) {
    TempDir dir;
    CIniDocument doc;
    EXPECT_TRUE(doc.LoadFile(dir.Write("t.ini", bytes).c_str()));
    return Dump(doc);
}

using Lines = std::vector<std::string>;

TEST(IniDocument, LineKinds) {
    struct Case {
        const char* name;
        std::string text;
        Lines dump;
    } cases[] = {
        {"keys before any section", "a=1\r\n[S]\r\nb=2\r\n", {"[]", "a=1", "[S]", "b=2"}},
        {"text around the brackets", "xx[ a b ]yy\r\nk=v\r\n", {"[ a b ]", "k=v"}},
        {"spaces around '=' and at the end", "[S]\r\n  key  =  some value  \r\n", {"[S]", "key=some value"}},
        {"'=' inside quotes", "[S]\r\nk=\"x=y\"\r\n\"a=b\"=c\r\n", {"[S]", "k=\"x=y\"", "\"a=b\"=c"}},
        {"no '='", "[S]\r\nlonely\r\n", {"[S]", "lonely="}},
        {"spaces then ';' is a key", "[S]\r\n  ;x=1\r\n", {"[S]", ";x=1"}},
        {"'[' without ']' is a key", "[S]\r\n[open=1\r\n", {"[S]", "[open=1"}},
        // ラーメン holds ー = 81 5B and ゾ = 83 5D: trail bytes are never brackets.
        {"double-byte trail bytes", "[ラーメン]\r\n[ゾ]\r\nーx]\r\n", {"[ラーメン]", "[ゾ]", "ーx]="}},
        // A '=' before the first '[' makes a key line: a name holding brackets is no section header.
        {"brackets in a value", "[POINT1]\r\nnb=ラーメン[本店]\r\nrt=x\r\n",
         {"[POINT1]", "nb=ラーメン[本店]", "rt=x"}},
        {"the same section twice is kept twice", "[S]\r\na=1\r\n[S]\r\nb=2\r\n", {"[S]", "a=1", "[S]", "b=2"}},
        {"empty file", "", {}},
        {"comments only", ";a\r\n;b\r\n", {}},
    };
    // "[]" in the first case is the section with an empty name that holds keys met before any
    // header. A line without '=' becomes a key with an empty value, and text outside a header's
    // brackets is dropped while the spaces inside are kept.
    for (const Case& c : cases) EXPECT_EQ(Load(c.text), c.dump) << c.name;
}

// Consecutive comment lines are joined with a literal backslash-n into one comment held by the
// next header or key. Trailing spaces are cut, a blank line adds an empty part, a "//" line counts
// as a comment, and a comment with nothing after it is lost.
TEST(IniDocument, CommentsArePackedBeforeTheirHeaderOrKey) {
    struct Case {
        const char* name;
        std::string text;
        Lines dump;
    } cases[] = {
        {"two comment lines", ";one\r\n;two\r\n[S]\r\nk=v\r\n", {"{;one\\n;two}[S]", "k=v"}},
        {"a single comment stays as it is", "[S]\r\n// note  \r\nk=v\r\n", {"[S]", "{// note}k=v"}},
        {"a lone ';'", ";\r\n[S]\r\n", {"{;}[S]"}},
        {"a blank line joins the comment", "[S]\r\n;a\r\n\r\nk=v\r\n", {"[S]", "{;a\\n}k=v"}},
        {"a comment at the end is dropped", "[S]\r\nk=v\r\n;end\r\n", {"[S]", "k=v"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Load(c.text), c.dump) << c.name;
}

// On save each packed comment is split again at its separators. The part before a separator keeps
// a trailing space (";one "), every line ends in CR LF, and GetPath then reports the saved path.
TEST(IniDocument, SavesCommentsUnpackedAndLinesWithCrLf) {
    TempDir dir;
    CIniDocument doc;
    ASSERT_TRUE(doc.LoadFile(dir.Write("in.ini", ";one\n;two\n[S]\n;\nk=v\n[T]\nx=1\n").c_str()));
    std::string out = dir.Path("out.ini");
    ASSERT_TRUE(doc.SaveFile(out.c_str()));
    EXPECT_EQ(ReadFile(out), ";one \r\n;two\r\n[S]\r\n;\r\nk=v\r\n[T]\r\nx=1\r\n");
    EXPECT_EQ(doc.GetPath(), out.c_str());

    // Saved and loaded again, the document is the same.
    CIniDocument again;
    ASSERT_TRUE(again.LoadFile(out.c_str()));
    // Loading cuts the trailing space again, so ";one " comes back as ";one" and the packed
    // comment matches the original.
    EXPECT_EQ(Dump(again), (Lines{"{;one\\n;two}[S]", "{;}k=v", "[T]", "x=1"}));
}

// UnpackComment turns each backslash-n into a space and a newline. A backslash that is the trail
// byte of a double-byte character is no separator, so "ソn" and "表n" stay as they are.
TEST(IniDocument, UnpackStepsOverDoubleByteCharacters) {
    struct Case {
        const char* packed;
        const char* unpacked;
    } cases[] = {
        {";a\\n;b", ";a \n;b"},
        {"\\nx", "\\nx"},          // the first character is never part of a pair
        {";ソnic\\n;表n", ";ソnic \n;表n"},  // ソ = 83 5C and 表 = 95 5C, each followed by 'n'
        {"", ""},
    };
    for (const Case& c : cases) {
        CString text(c.packed);
        CIniDocument::UnpackComment(text);
        EXPECT_EQ(text.str(), c.unpacked) << c.packed;
    }
}

TEST(IniDocument, LongLinesStayWhole) {
    std::string memo(5000, 'm');
    memo[2047] = '[';
    memo[2100] = ']';
    // The 5000-byte value is longer than a 2047-byte read chunk and still loads as one key. The
    // '[' and ']' inside it start no section, because "Comment=" puts an '=' before them.
    EXPECT_EQ(Load("[P]\r\nComment=" + memo + "\r\nnb=x\r\n"), (Lines{"[P]", "Comment=" + memo, "nb=x"}));
}

TEST(IniDocument, EncryptedAndPlainTwinsLoadAlike) {
    const std::string text =
        ";doc\r\n[INFORMATION]\r\nGuid=BEA22920-DAFF-4836-8C34-10BE26655897\r\n[POINT1]\n"
        "nb=ソフト[本店]\rlat=35.1\n\rlon=139.2\r\n";
    TempDir dir;
    CIniDocument plain, encrypted;
    // The plain reader turns each line end into LF while the encrypted one keeps the pair; the
    // document strips both, so the two dumps match.
    ASSERT_TRUE(plain.LoadFile(dir.Write("p.plr", text).c_str()));
    ASSERT_TRUE(encrypted.LoadFile(dir.Write("e.plr", Encrypt(text)).c_str()));
    Lines expected{"{;doc}[INFORMATION]", "Guid=BEA22920-DAFF-4836-8C34-10BE26655897", "[POINT1]",
                   "nb=ソフト[本店]", "lat=35.1", "lon=139.2"};
    EXPECT_EQ(Dump(plain), expected);
    EXPECT_EQ(Dump(encrypted), expected);
}

// The encrypted form joins LF LF and CR CR into one line end; none of it stays in a value.
TEST(IniDocument, EncryptedDoubledLineEndsLeaveNoLineEndInValues) {
    // Encrypted "\n\n" and "\r\r" are each read as one line end, so no empty key appears between
    // the keys.
    EXPECT_EQ(Load(Encrypt("[S]\nk=v\n\nx=1\r\ry=2\n\r")), (Lines{"[S]", "k=v", "x=1", "y=2"}));
}

TEST(IniDocument, CryptSettingsReplaceTheBuiltInTexts) {
    TempDir dir;
    std::string path = dir.Write("e.plr", Encrypt("[S]\r\nk=v\r\n", "ABCDEFG", "pass"));
    CIniDocument doc;
    // The marker and content pass phrase set before LoadFile replace the built-in ones for that
    // load.
    doc.SetCryptSettings("ABCDEFG", "pass");
    ASSERT_TRUE(doc.LoadFile(path.c_str()));
    EXPECT_EQ(Dump(doc), (Lines{"[S]", "k=v"}));

    // A marker that is not seven capital letters is refused: the built-in one stays.
    CIniDocument other;
    // "short" is refused, so the built-in marker still decrypts a file made with the default
    // Encrypt.
    other.SetCryptSettings("short", "");
    ASSERT_TRUE(other.LoadFile(dir.Write("d.plr", Encrypt("[S]\r\nk=v\r\n")).c_str()));
    EXPECT_EQ(Dump(other), (Lines{"[S]", "k=v"}));
}

TEST(IniDocument, LoadAndSaveFailures) {
    TempDir dir;
    CIniDocument doc;
    // A failed load leaves no sections. A save fails when the folder is missing, and also on
    // /dev/full, where the file opens but writing runs out of space.
    EXPECT_FALSE(doc.LoadFile(dir.Path("missing.ini").c_str()));
    EXPECT_EQ(doc.GetSectionCount(), 0);
    ASSERT_TRUE(doc.AddSection("S"));
    EXPECT_FALSE(doc.SaveFile(dir.Path("no/such/dir.ini").c_str()));
    // A write that fails after the file was created is a failure too.
    EXPECT_FALSE(doc.SaveFile("/dev/full"));
}

// Hostile bytes, plain or behind a valid marker block: every file loads, saves and loads again, and the
// sanitizer build sees no read past a buffer (lone lead bytes at line ends, brackets, quotes, NULs).
TEST(IniDocument, ArbitraryBytesLoad) {
    std::string alphabet = "[]=;/\"\\ \r\nabc\x81\x5B\x5D\x83\x5C\xE0\xFC\xFE";
    // The NUL is appended on its own because the string literal would end at it.
    alphabet += '\0';
    // A fixed seed gives the same bytes on every run, so a failing round can be repeated.
    std::mt19937 random(7);
    TempDir dir;
    for (int round = 0; round < 100; ++round) {
        std::string bytes(random() % 3000, ' ');
        for (char& c : bytes) c = alphabet[random() % alphabet.size()];
        // Odd rounds are encrypted, so half the inputs go through the marker-block reader.
        if (round % 2) bytes = Encrypt(bytes);
        CIniDocument doc;
        ASSERT_TRUE(doc.LoadFile(dir.Write("r.ini", bytes).c_str())) << round;
        ASSERT_TRUE(doc.SaveFile(dir.Path("s.ini").c_str())) << round;
        CIniDocument again;
        ASSERT_TRUE(again.LoadFile(dir.Path("s.ini").c_str())) << round;
    }
}

TEST(IniDocument, EditingAndLookups) {
    CIniDocument doc;
    EXPECT_TRUE(doc.AddSection("INFORMATION"));
    // AddSection refuses a name already present, and SetKey refuses an existing key or a missing
    // section. FindSection and FindKey match case exactly and return -1 when nothing is found.
    EXPECT_FALSE(doc.AddSection("INFORMATION"));
    EXPECT_TRUE(doc.AddSection("POINT1", ";first"));
    EXPECT_TRUE(doc.SetKey("POINT1", "nb", "a"));
    EXPECT_TRUE(doc.SetKey("POINT1", "rt", "b", ";reading"));
    EXPECT_FALSE(doc.SetKey("POINT1", "nb", "c"));
    EXPECT_FALSE(doc.SetKey("POINT2", "nb", "c"));

    EXPECT_EQ(doc.FindSection("POINT1"), 1);
    EXPECT_EQ(doc.FindSection("point1"), -1);
    EXPECT_EQ(doc.FindKey("POINT1", "rt"), 1);
    EXPECT_EQ(doc.FindKey("POINT1", "RT"), -1);
    EXPECT_EQ(doc.FindKey("NONE", "rt"), -1);
    EXPECT_EQ(doc.GetSection(1)->m_nState, 1);
    EXPECT_EQ(Dump(doc), (Lines{"[INFORMATION]", "{;first}[POINT1]", "nb=a", "{;reading}rt=b"}));

    CStringArray keys, values;
    keys.Add("stale");
    // GetSectionKeys clears both arrays before filling them, so "stale" is gone, and returns 1
    // rather than the key count. For INFORMATION, which has no keys, it returns -1 and leaves the
    // arrays empty; a missing section also gives -1.
    EXPECT_EQ(doc.GetSectionKeys("POINT1", keys, values), 1);
    ASSERT_EQ(keys.GetSize(), 2);
    EXPECT_EQ(keys[1], "rt");
    EXPECT_EQ(values[1], "b");
    EXPECT_EQ(doc.GetSectionKeys("INFORMATION", keys, values), -1);
    EXPECT_EQ(keys.GetSize(), 0);
    EXPECT_EQ(doc.GetSectionKeys("NONE", keys, values), -1);

    // Once every section is removed, the count is zero and a former name is no longer found.
    doc.RemoveAllSections();
    EXPECT_EQ(doc.GetSectionCount(), 0);
    EXPECT_EQ(doc.FindSection("POINT1"), -1);
}

}  // namespace
