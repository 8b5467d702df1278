// The field tokenizer over real files: every state of the table, the 1000-byte blocks and the field cap.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "MyPlugin.h"
#include "csv_tokenizer.h"

namespace {

using Sequoia::CsvTokenizer;
using Sequoia::ReadCsvField;

// Each of these three characters is two bytes in CP932, so the size is 7 only if the literals
// below reach the tokenizer as CP932 bytes. Under UTF-8 it would be 10.
static_assert(sizeof("ソ表ー") == 7, "CP932 literals");

// A field and whether a line break (or the file's end) ended it; {"<eof>", -1} closes every list.
using Token = std::pair<std::string, int>;

// Counts the reads the tokenizer asks for and their sizes.
class CountingFile : public CFile {
public:
    // Records every requested size before passing the request on, so the block test can check that
    // each read asks for 1000 bytes and can count the reads.
    UINT Read(void* p, UINT n) override {
        sizes.push_back(n);
        return CFile::Read(p, n);
    }
    std::vector<UINT> sizes;
};

class Tokenizer : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = (std::filesystem::temp_directory_path() /
                 ("csv_tokenizer_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                    .string();
    }
    void TearDown() override { std::filesystem::remove(path_); }

    // Calls ReadCsvField until it returns a negative count. The guard allows bytes.size() + 2
    // calls, enough for one field per byte plus the end, so a tokenizer that never reports the end
    // still stops.
    std::vector<Token> Tokens(const std::string& bytes) {
        std::ofstream(path_, std::ios::binary) << bytes;
        file_ = std::make_unique<CountingFile>();
        EXPECT_TRUE(file_->Open(path_.c_str(), CFile::modeRead));
        CsvTokenizer t;
        t.pFile = file_.get();
        std::vector<Token> out;
        char field[Sequoia::kCsvFieldSize];
        for (size_t guard = 0; guard <= bytes.size() + 1; ++guard) {
            // Seeded with -7 so that a call leaving it unset shows up. At the end the tokenizer
            // must set it to 0; the -1 in the list only marks the end.
            int eol = -7;
            const int n = ReadCsvField(&t, &eol, field);
            if (n < 0) {
                out.emplace_back("<eof>", -1);
                EXPECT_EQ(eol, 0);
                break;
            }
            EXPECT_EQ(static_cast<size_t>(n), std::strlen(field));
            out.emplace_back(std::string(field, static_cast<size_t>(n)), eol);
        }
        return out;
    }

    std::string path_;
    std::unique_ptr<CountingFile> file_;
};

const Token kEof{"<eof>", -1};

TEST_F(Tokenizer, StateTable) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Token> tokens;
    };
    // The second value is 1 when a line break or the file's end closed the field and 0 for a
    // comma. CR LF acts as CR ending the field, with LF as an empty line of its own. A comma at
    // the very end adds no empty field.
    const Case cases[] = {
        {"CR LF ends a field, the LF an empty one", "a,b\r\n", {{"a", 0}, {"b", 1}, {"", 1}, kEof}},
        {"LF alone", "a\nb\n", {{"a", 1}, {"b", 1}, kEof}},
        {"CR alone", "a\rb\r", {{"a", 1}, {"b", 1}, kEof}},
        {"empty fields", ",,\n", {{"", 0}, {"", 0}, {"", 1}, kEof}},
        {"empty lines", "\r\n\n", {{"", 1}, {"", 1}, {"", 1}, kEof}},
        {"quoted comma", "\"a,b\",c\n", {{"a,b", 0}, {"c", 1}, kEof}},
        {"doubled quote", "\"c\"\"d\"\n", {{"c\"d", 1}, kEof}},
        {"only a doubled quote", "\"\"\"\"\n", {{"\"", 1}, kEof}},
        {"empty quoted", "\"\",x\n", {{"", 0}, {"x", 1}, kEof}},
        {"line breaks inside quotes", "\"x\r\ny\n\",z\n", {{"x\r\ny\n", 0}, {"z", 1}, kEof}},
        {"quote in unquoted text stays", "ab\"c,d\n", {{"ab\"c", 0}, {"d", 1}, kEof}},
        {"text after the closing quote goes on unquoted", "\"ab\"cd,e\n", {{"abcd", 0}, {"e", 1}, kEof}},
        {"closing quote then comma in text", "\"ab\"c\"d,e\n", {{"abc\"d", 0}, {"e", 1}, kEof}},
        {"CP932 with trail bytes", "ソ表,\"ー\\\"\"\"\n", {{"ソ表", 0}, {"ー\\\"", 1}, kEof}},
        {"last line without line break", "a,b", {{"a", 0}, {"b", 1}, kEof}},
        {"last quoted field without line break", "a,\"b,c\"", {{"a", 0}, {"b,c", 1}, kEof}},
        {"unterminated quote", "\"ab\nc", {{"ab\nc", 1}, kEof}},
        {"comma at the very end", "a,", {{"a", 0}, kEof}},
        {"empty file", "", {kEof}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Tokens(c.bytes), c.tokens);
    }
}

// Fields keep 1023 bytes; the scan goes on to the field's real end.
TEST_F(Tokenizer, FieldsAreCappedAt1023Bytes) {
    const std::string big(1500, 'x');
    // Of 1500 unquoted bytes only the first 1023 are kept, the rest are skipped up to the comma,
    // and y is still the next field.
    EXPECT_EQ(Tokens(big + ",y\n"), (std::vector<Token>{{std::string(1023, 'x'), 0}, {"y", 1}, kEof}));
    // Past the cap, the quoted comma and the doubled quote are still parsed, so the closing quote
    // is found and y follows.
    EXPECT_EQ(Tokens("\"" + big + ",\"\"\",y\n"), (std::vector<Token>{{std::string(1023, 'x'), 0}, {"y", 1}, kEof}));
    EXPECT_EQ(Tokens(std::string(1023, 'z') + "\n"), (std::vector<Token>{{std::string(1023, 'z'), 1}, kEof}));
}

// Whatever byte of a line falls on the block boundary, the fields are the same; reads are 1000 bytes each.
TEST_F(Tokenizer, BlockBoundaryAnywhereInALine) {
    // Sixteen bytes mixing an empty field, a doubled quote, CP932 text, CR LF and a bare LF.
    const std::string line = ",\"x\"\"y\",ソ表\r\nq\n";
    // For byte k of the line, a pad of 1000 - k makes it the first byte of the second block. The
    // range 980 to 1001 covers every k, and in the outer runs the line lies wholly on one side of
    // the edge.
    for (size_t pad = 980; pad <= 1001; ++pad) {
        SCOPED_TRACE(pad);
        const std::string bytes = std::string(pad, 'a') + line + std::string(1200, 'b') + line;
        const std::vector<Token> once = {{"x\"y", 0}, {"ソ表", 1}, {"", 1}, {"q", 1}};
        std::vector<Token> want = {{std::string(pad, 'a'), 0}};
        want.insert(want.end(), once.begin(), once.end());
        want.emplace_back(std::string(1023, 'b'), 0);
        want.insert(want.end(), once.begin(), once.end());
        want.push_back(kEof);
        EXPECT_EQ(Tokens(bytes), want);
        for (UINT n : file_->sizes) EXPECT_EQ(n, 1000u);
        // The count is the blocks rounded up plus one read that returns nothing. With pad 980 the
        // file is 2212 bytes, so 3 + 1 = 4 reads.
        EXPECT_EQ(file_->sizes.size(), (bytes.size() + 999) / 1000 + 1);  // the last read finds nothing
    }
}

// Converts at 3,600,000 arc-milliseconds to the degree, printed to six decimals. 99999999999 gives
// 596.523235, which is 2147483647 / 3,600,000. Note that -503250000 gives -139.791666 against
// 139.791667 for the positive value.
TEST(CsvNumbers, ArcMillisecondsToDegrees) {
    const std::pair<const char*, const char*> cases[] = {
        {"503250000", "139.791667"}, {"128000000", "35.555556"}, {"1800", "0.000500"},  {"2", "0.000001"},
        {"1", "0.000000"},          {"-2", "0.000000"},          {"-5", "-0.000001"},  {"", "0.000000"},
        {"abc", "0.000000"},        {"-503250000", "-139.791666"}, {"99999999999", "596.523235"},
    };
    for (const auto& [field, text] : cases) EXPECT_STREQ(Sequoia::ArcMillisecondsToDegrees(field), text) << field;
}

// Rounds to the nearest unit. For example, 35.555556 × 3,600,000 = 128000001.6, which gives
// 128000002. Likewise 0.00000014 gives 0.504, which gives 1, and 1e300 and -1e300 stop at the int
// limits.
TEST(CsvNumbers, DegreesToArcMillisecondsAndRadius) {
    const std::pair<const char*, int> degrees[] = {
        {"139.791667", 503250001}, {"35.555556", 128000002}, {" 35.5\n", 127800000}, {"1\\n2", 43200000},
        {"0.0000001", 0},          {"0.00000014", 1},         {"-0.0000003", -1},     {"", 0},
        {"1e300", 2147483647},     {"-1e300", -2147483647 - 1},
    };
    for (const auto& [text, n] : degrees) EXPECT_EQ(Sequoia::DegreesToArcMilliseconds(text), n) << text;
    // 155 gives 150 and 9 gives 0. Spaces between digits are skipped, and text without digits
    // gives 0.
    const std::pair<const char*, int> radii[] = {{"155", 150}, {"9", 0}, {"-15", 100}, {"-5", 0}, {" 2 00", 200},
                                                 {"", 0},      {"x", 0}};
    for (const auto& [text, r] : radii) EXPECT_EQ(Sequoia::DistanceToRadius(text), r) << text;
}

}  // namespace
