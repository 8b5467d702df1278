#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypt_line_reader.h"
#include "text_fixture.h"

using PinloreMapmaker::CCryptLineReader;
using textfixture::Encrypt;
using textfixture::TempDir;

namespace {

struct Opened {
    int form;
    std::vector<std::string> lines;
};

Opened ReadAll(const std::string& path, const char* marker = "PLRTEXT", const char* content = "") {
    CCryptLineReader reader;
    Opened r{reader.OpenDocument(path.c_str(), marker, content), {}};
    std::string line;
    while (r.form >= 0 && reader.ReadLine(line)) r.lines.push_back(line);
    return r;
}

using Lines = std::vector<std::string>;

TEST(SplitLine, JoinsTwoLineEndCharactersIntoOne) {
    struct Case {
        std::string text, line, rest;
        bool found;
    } cases[] = {
        {"a\r\nb", "a\r\n", "b", true},  {"a\n\rb", "a\n\r", "b", true},  {"a\r\rb", "a\r\r", "b", true},
        {"a\n\nb", "a\n\n", "b", true},  {"a\rb\n", "a\r", "b\n", true},  {"\n", "\n", "", true},
        {"abc", "abc", "keep", false},
    };
    for (const Case& c : cases) {
        std::string text = c.text, rest = "keep";
        EXPECT_EQ(PinloreMapmaker::SplitLine(text, rest), c.found) << c.text;
        EXPECT_EQ(text, c.line) << c.text;
        EXPECT_EQ(rest, c.rest) << c.text;
    }
}

// The encrypted form hands out each line with its own line end; a pair of line-end characters is one.
TEST(CryptLineReader, EncryptedLinesKeepTheirLineEnds) {
    TempDir dir;
    std::string text = "[A]\r\nx=1\ny=2\rz=3\n\rlast";
    Opened r = ReadAll(dir.Write("e.plr", Encrypt(text)));
    ASSERT_EQ(r.form, 1);
    EXPECT_EQ(r.lines, (Lines{"[A]\r\n", "x=1\n", "y=2\r", "z=3\n\r", "last"}));
}

// Plain text is read as text mode reads it: every line end becomes one "\n"; a blank line stays a line.
TEST(CryptLineReader, PlainLinesEndInOneLineFeed) {
    TempDir dir;
    Opened r = ReadAll(dir.Write("p.plr", "[A]\r\nx=1\ny=2\rz=3\n\rw=4\n\nlast"));
    ASSERT_EQ(r.form, 0);
    EXPECT_EQ(r.lines, (Lines{"[A]\n", "x=1\n", "y=2\n", "z=3\n", "w=4\n", "\n", "last"}));
}

TEST(CryptLineReader, TellsTheFormByTheMarkerBlock) {
    TempDir dir;
    const std::string text = "[INFORMATION]\r\nGuid=X\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        const char* marker;
        int form;
        Lines lines;
    } cases[] = {
        {"encrypted", Encrypt(text), "PLRTEXT", 1, {"[INFORMATION]\r\n", "Guid=X\r\n"}},
        // The first 8 bytes of plain text do not decrypt to the marker: read from the first byte.
        {"plain", text, "PLRTEXT", 0, {"[INFORMATION]\n", "Guid=X\n"}},
        // Another marker than the reader's: the block does not match, so the bytes are taken as they stand.
        {"other marker", Encrypt(text, "OTHERMK"), "PLRTEXT", 0, {}},
        {"set marker", Encrypt(text, "OTHERMK"), "OTHERMK", 1, {"[INFORMATION]\r\n", "Guid=X\r\n"}},
        // Eight bytes or fewer hold no marker block: plain text.
        {"eight bytes", "a=1\r\nb=2", "PLRTEXT", 0, {"a=1\n", "b=2"}},
        {"empty", "", "PLRTEXT", 0, {}},
    };
    for (const Case& c : cases) {
        Opened r = ReadAll(dir.Write("f.plr", c.bytes), c.marker);
        EXPECT_EQ(r.form, c.form) << c.name;
        if (!c.lines.empty() || c.bytes.empty()) {
            EXPECT_EQ(r.lines, c.lines) << c.name;
        }
    }
}

// Without the provider nothing can be decrypted: the file is taken as plain text, garbage and all.
TEST(CryptLineReader, WithoutAProviderEveryFileIsPlain) {
    struct ProviderOff {
        ProviderOff() { platform::CryptSetProviderAvailable(false); }
        ~ProviderOff() { platform::CryptSetProviderAvailable(true); }
    } off;
    TempDir dir;
    std::string bytes = Encrypt("k=v\r\n");
    Opened r = ReadAll(dir.Write("e.plr", bytes));
    EXPECT_EQ(r.form, 0);
    std::string all;
    for (const std::string& line : r.lines) all += line;
    EXPECT_EQ(all.substr(0, 8), bytes.substr(0, 8));
}

TEST(CryptLineReader, ContentPassphraseKeysTheContent) {
    TempDir dir;
    std::string path = dir.Write("e.plr", Encrypt("k=v\r\n", "PLRTEXT", "secret"));
    EXPECT_EQ(ReadAll(path, "PLRTEXT", "secret").lines, (Lines{"k=v\r\n"}));
    EXPECT_NE(ReadAll(path, "PLRTEXT", "").lines, (Lines{"k=v\r\n"}));
}

TEST(CryptLineReader, MissingFileCannotBeOpened) {
    TempDir dir;
    EXPECT_EQ(ReadAll(dir.Path("none.plr")).form, -1);
    CCryptLineReader reader;
    std::string line;
    EXPECT_FALSE(reader.ReadLine(line));
}

// The key stream runs on across the 2047-byte chunks; a CR LF split by a chunk boundary stays one
// line end, and lines longer than any chunk or carry are handed out whole.
TEST(CryptLineReader, LinesAcrossChunksComeOutWhole) {
    TempDir dir;
    std::string first(2046, 'a');  // its CR is the chunk's last byte, its LF the next chunk's first
    std::string huge = "Comment=" + std::string(9000, 'm');
    std::string text = first + "\r\n" + huge + "\r\n" + "tail=1\r\n";
    for (bool encrypted : {true, false}) {
        Opened r = ReadAll(dir.Write("big.plr", encrypted ? Encrypt(text) : text));
        ASSERT_EQ(r.form, encrypted ? 1 : 0);
        const char* end = encrypted ? "\r\n" : "\n";
        EXPECT_EQ(r.lines, (Lines{first + end, huge + end, std::string("tail=1") + end})) << encrypted;
    }
}

TEST(CryptLineReader, ManyChunksDecryptAsOneStream) {
    TempDir dir;
    std::string text;
    Lines expected;
    for (int i = 0; i < 3000; ++i) {
        std::string line = "key" + std::to_string(i) + "=value " + std::to_string(i * 7) + "\r\n";
        text += line;
        expected.push_back(line);
    }
    Opened r = ReadAll(dir.Write("many.plr", Encrypt(text)));
    ASSERT_EQ(r.form, 1);
    EXPECT_EQ(r.lines, expected);
}

// A NUL in decrypted text ends that chunk's text, as in a NUL-terminated carry; reading goes on after it.
TEST(CryptLineReader, NulEndsTheChunkText) {
    TempDir dir;
    std::string text = "a=1\r\nb=2" + std::string(1, '\0') + "lost\r\n";
    text += std::string(2047 - text.size(), 'x') + "\r\nc=3\r\n";
    Opened r = ReadAll(dir.Write("nul.plr", Encrypt(text)));
    ASSERT_EQ(r.form, 1);
    EXPECT_EQ(r.lines, (Lines{"a=1\r\n", "b=2\r\n", "c=3\r\n"}));
}

}  // namespace
