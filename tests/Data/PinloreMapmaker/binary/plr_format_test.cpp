// Byte-level layout of the binary document: signature, shuffle and the record cursor on hostile bodies.
#include "plr_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace PinloreMapmaker {
namespace {

// Copies the characters of s into a byte vector so string literals can stand for bodies; NULs
// count only when the view's length includes them.
std::vector<uint8_t> Bytes(std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Sizes the output to the logical length before the call, because ShufflePlrBody writes into
// existing bytes and is given no room to grow.
std::vector<uint8_t> Shuffled(const std::vector<uint8_t>& logical) {
    std::vector<uint8_t> stored(logical.size());
    ShufflePlrBody(logical.data(), logical.size(), stored.data());
    return stored;
}

// Traced: "abcd" reversed is "dcba"; its even-place bytes d and b come first, then the odd-place c
// and a, giving "dbca". For "abc" the reversed "cba" gives c and a, then b. Empty and one-byte
// bodies come back unchanged.
TEST(PlrShuffle, StoresReversedEvenBytesThenOddBytes) {
    EXPECT_EQ(Shuffled(Bytes("abc")), Bytes("cab"));
    EXPECT_EQ(Shuffled(Bytes("abcd")), Bytes("dbca"));
    EXPECT_EQ(Shuffled(Bytes("")), Bytes(""));
    EXPECT_EQ(Shuffled(Bytes("x")), Bytes("x"));
}

// Both halves of bodies long enough for the word-wide steps, written whole and in chunks of every size that
// splits a half anywhere, against the byte-by-byte definition.
TEST(PlrShuffle, ChunkedShuffleMatchesTheDefinitionAtEveryLengthAndSplit) {
    // Lengths 0 to 99 cover the empty body, odd and even lengths, and halves long enough for the
    // word-wide steps.
    for (size_t n = 0; n < 100; ++n) {
        std::vector<uint8_t> logical(n);
        // i * 37 + 11 taken modulo 256 gives 256 distinct bytes before repeating, since 37 is odd,
        // so a byte put in the wrong place shows as a mismatch.
        for (size_t i = 0; i < n; ++i) logical[i] = static_cast<uint8_t>(i * 37 + 11);
        std::vector<uint8_t> expected(n);
        // The first stored half holds n - n/2 bytes taken from the end, going back two at a time:
        // for n = 5, stored[0..2] = logical[4], logical[2], logical[0]. For n = 0 neither loop
        // runs, so the unsigned n - 1 is never used.
        for (size_t k = 0; k < n - n / 2; ++k) expected[k] = logical[n - 1 - 2 * k];
        // The other n/2 bytes follow the first half: for n = 5, stored[3] = logical[3] and
        // stored[4] = logical[1].
        for (size_t k = 0; k < n / 2; ++k) expected[n - n / 2 + k] = logical[n - 2 - 2 * k];
        EXPECT_EQ(Shuffled(logical), expected) << "length " << n;
        // Odd and even piece sizes, both smaller and larger than a word, put chunk edges inside
        // each half and across the boundary between the halves.
        for (size_t piece : {1, 3, 8, 9, 17}) {
            // The 0xEE fill makes any stored byte that no part call writes show up as a mismatch.
            std::vector<uint8_t> stored(n, 0xEE);
            // Each call gets the whole logical body and its length, the stored offset k and a
            // count clipped by std::min to the bytes left, and writes only that stored range.
            for (size_t k = 0; k < n; k += piece)
                ShufflePlrPart(logical.data(), n, k, std::min(piece, n - k), stored.data() + k);
            EXPECT_EQ(stored, expected) << "length " << n << " in pieces of " << piece;
        }
    }
}

// Unshuffling the stored form must give back the logical bytes for every length, so
// UnshufflePlrBody is the exact inverse of ShufflePlrBody.
TEST(PlrShuffle, UnshuffleRestoresBodiesOfEveryLength) {
    for (size_t n = 0; n < 100; ++n) {
        std::vector<uint8_t> logical(n);
        for (size_t i = 0; i < n; ++i) logical[i] = static_cast<uint8_t>(i * 37 + 11);
        const std::vector<uint8_t> stored = Shuffled(logical);
        std::vector<uint8_t> whole(n);
        UnshufflePlrBody(stored.data(), n, whole.data());
        EXPECT_EQ(whole, logical) << "length " << n;
    }
}

// The window hands out the logical body in order whatever the body's length, the window's size and how much
// of each window is consumed (none: the window must grow), asking only for stored bytes inside the body.
TEST(PlrBodyWindow, HandsOutTheLogicalBodyInOrderForEveryLengthWindowAndStep) {
    for (size_t n = 0; n < 80; ++n) {
        std::vector<uint8_t> logical(n);
        for (size_t i = 0; i < n; ++i) logical[i] = static_cast<uint8_t>(i * 37 + 11);
        const std::vector<uint8_t> stored = Shuffled(logical);
        // The sizes run from one byte up to larger than any body, so a window may cover the whole
        // body at once.
        for (size_t window : {1, 2, 3, 16, 33, 64, 1000}) {
            // A step of 0 consumes nothing, so the next Advance must hand out a longer window from
            // the same start; 1000 consumes each window whole.
            for (size_t step : {0, 1, 5, 1000}) {
                bool bOutside = false;
                // The callback gets a stored offset, a buffer and a count. It flags and refuses an
                // empty request or one that reaches past the stored body, and otherwise copies the
                // stored bytes; returning false reports a failed read.
                PlrBodyWindow w(n, [&](size_t at, uint8_t* out, size_t count) {
                    // The comma expression sets bOutside and then returns false.
                    if (at > n || count > n - at || count == 0) return bOutside = true, false;
                    std::memcpy(out, stored.data() + at, count);
                    return true;
                }, window);
                std::vector<uint8_t> seen;
                size_t consumed = 0;
                // Advance is given the count consumed from the previous window. The guard ends the
                // loop after 1000 rounds, so a window that never stops fails the test instead of
                // hanging it.
                for (int guard = 0; guard < 1000 && w.Advance(consumed); ++guard) {
                    // Each window must start exactly where the bytes kept so far end.
                    ASSERT_EQ(w.Start(), seen.size());
                    ASSERT_TRUE(std::equal(w.Data(), w.Data() + w.Size(), logical.begin() + w.Start()))
                        << "length " << n << " window " << window << " step " << step;
                    // The bytes handed out for good: none (the next window keeps them all), a few, or all.
                    consumed = w.AtBodyEnd() ? w.Size() : std::min(step, w.Size());
                    seen.insert(seen.end(), w.Data(), w.Data() + consumed);
                }
                // After the loop no read went outside the body, the window reports the end, and
                // the kept bytes joined equal the logical body.
                EXPECT_FALSE(bOutside);
                EXPECT_TRUE(w.AtBodyEnd());
                EXPECT_EQ(seen, logical) << "length " << n << " window " << window << " step " << step;
            }
        }
    }
}

TEST(PlrBodyWindow, AFailedReadEndsTheBodyShort) {
    const std::vector<uint8_t> logical(100, 'x');
    int reads = 0;
    // Logical bytes in order come alternately from the two stored halves, so filling one window
    // takes one read from each half. That is why the first 40-byte window needs two successful
    // reads and the third read fails.
    PlrBodyWindow w(logical.size(), [&](size_t, uint8_t* out, size_t count) {
        std::memset(out, 'x', count);
        return ++reads <= 2;  // the first window's two parts
    }, 40);
    ASSERT_TRUE(w.Advance(0));
    EXPECT_EQ(w.Size(), 40u);
    // Consuming all 40 bytes asks for the next window, whose read fails. Advance then returns
    // false while AtBodyEnd stays false, which tells a body cut short apart from a complete one.
    EXPECT_FALSE(w.Advance(40));
    EXPECT_FALSE(w.AtBodyEnd());
}

TEST(PlrHeader, SignatureIsTheExactProductNameUpToTheFirstNul) {
    struct Case {
        const char* name;
        size_t size;
        bool binary;
    } cases[] = {
        {"PinloreMapmaker", 15, true},
        {"pinloreMapmaker", 15, false},
        {"PinloreMapmakeR", 15, false},
        {"PinloreMapmake\0", 15, false},
        {"Pinlore\0Mapmake", 15, false},
        {"\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 15, false},
    };
    // Each case overwrites the first 15 bytes of a fresh writer header. Only the exact name in the
    // same letter case passes; a NUL inside the name or in place of its last letter, or a letter
    // in another case, fails.
    for (const Case& c : cases) {
        PlrFileHeader header = MakePlrFileHeader();
        std::memcpy(header.szProduct, c.name, c.size);
        EXPECT_EQ(HasPlrSignature(header), c.binary) << std::string(c.name, c.size);
    }
    PlrFileHeader header = MakePlrFileHeader();
    header.bZero = 'X';  // byte 15 is not part of the name
    EXPECT_TRUE(HasPlrSignature(header));
}

// The writer header is 64 bytes: the 15-byte name, zero at byte 15, 1 at byte 16, and 1 at bytes
// 32 and 33, with every other byte zero.
TEST(PlrHeader, WriterHeaderBytes) {
    PlrFileHeader header = MakePlrFileHeader();
    uint8_t expected[64] = {'P', 'i', 'n', 'l', 'o', 'r', 'e', 'M', 'a', 'p', 'm', 'a', 'k', 'e', 'r', 0, 1, 0};
    expected[32] = 1;
    expected[33] = 1;
    EXPECT_EQ(std::memcmp(&header, expected, 64), 0);
}

// Logical body bytes for the cursor: tag, then the payload as given.
std::string Le16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
// The cast to unsigned first keeps the shifts of a negative value well defined: -7 becomes the
// bytes F9 FF FF FF.
std::string Le32(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    return std::string{char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
}

// The body holds a bare tag, an integer record, a five-byte text record, unknown tag 999, the
// identity tag on its own, and a zero-length text last. The cursor picks each payload kind from
// the tag alone.
TEST(PlrCursor, ReadsEveryPayloadKind) {
    std::string body = Le16(PLR_TAG_POINT) + Le16(PLR_TAG_GROUP) + Le32(-7) + Le16(PLR_TAG_NAME) + Le32(5) +
                       std::string("ab\0cd", 5) + Le16(999) + Le16(PLR_TAG_NAVI_GUID) + Le16(PLR_TAG_ZIP) + Le32(0);
    PlrBodyCursor cursor(reinterpret_cast<const uint8_t*>(body.data()), body.size());
    PlrRecord r;
    ASSERT_TRUE(cursor.Next(r));
    EXPECT_EQ(r.tag, PLR_TAG_POINT);
    EXPECT_EQ(r.payload, PlrPayload::None);
    ASSERT_TRUE(cursor.Next(r));
    EXPECT_EQ(r.payload, PlrPayload::Int32);
    EXPECT_EQ(r.value, -7);
    ASSERT_TRUE(cursor.Next(r));
    EXPECT_EQ(r.payload, PlrPayload::Text);
    EXPECT_EQ(r.text, "ab");  // cut at the first NUL, all five bytes consumed
    ASSERT_TRUE(cursor.Next(r));
    // Tag 999 is unknown, and the next record still parses, so an unknown tag consumes only its
    // two tag bytes.
    EXPECT_EQ(r.tag, 999);
    EXPECT_EQ(r.payload, PlrPayload::None);
    ASSERT_TRUE(cursor.Next(r));  // 257 after the identity carries nothing
    EXPECT_EQ(r.tag, PLR_TAG_NAVI_GUID);
    EXPECT_EQ(r.payload, PlrPayload::None);
    ASSERT_TRUE(cursor.Next(r));  // a zero length at the very end is complete
    EXPECT_EQ(r.tag, PLR_TAG_ZIP);
    // A zero length gives empty text and leaves the cursor exactly at the end.
    EXPECT_EQ(r.text, "");
    EXPECT_TRUE(cursor.AtEnd());
}

// Each body ends inside a record or states a length that does not fit the bytes left. Next must
// fail without reaching AtEnd, so a damaged body is never taken as complete; a length near the
// int32 maximum must be rejected against the four bytes left.
TEST(PlrCursor, RecordsCutShortOrWithNegativeLengthAreFaults) {
    struct Case {
        const char* what;
        std::string body;
    } cases[] = {
        {"one byte of a tag", std::string(1, '\x02')},
        {"integer of three bytes", Le16(PLR_TAG_GROUP) + std::string(3, '\x01')},
        {"text length of three bytes", Le16(PLR_TAG_NAME) + std::string(3, '\x01')},
        {"text longer than the rest", Le16(PLR_TAG_NAME) + Le32(4) + "abc"},
        {"negative text length", Le16(PLR_TAG_NAME) + Le32(-1) + "abcd"},
        {"huge text length", Le16(PLR_TAG_NAME) + Le32(0x7FFFFFFF) + "abcd"},
    };
    for (const Case& c : cases) {
        // A copy of exactly the body's size, so a sanitizer sees any read past it.
        std::vector<uint8_t> bytes = Bytes(c.body);
        PlrBodyCursor cursor(bytes.data(), bytes.size());
        PlrRecord r;
        EXPECT_FALSE(cursor.Next(r)) << c.what;
        EXPECT_FALSE(cursor.AtEnd()) << c.what;
    }
}

TEST(PlrCursor, IdentityRecord) {
    std::string good = std::string(3, '\0') + Le16(PLR_TAG_NAVI_GUID) + Le32(2) + "S0" + Le16(PLR_TAG_POINT);
    PlrBodyCursor cursor(reinterpret_cast<const uint8_t*>(good.data()), good.size());
    // SkipZeros steps over the three leading zero bytes, so NextIdentity starts at the identity
    // tag.
    cursor.SkipZeros();
    std::string_view text;
    ASSERT_TRUE(cursor.NextIdentity(text));
    EXPECT_EQ(text, "S0");
    PlrRecord r;
    ASSERT_TRUE(cursor.Next(r));
    EXPECT_EQ(r.tag, PLR_TAG_POINT);

    // NextIdentity refuses a record with another tag, one with a negative length, and an identity
    // tag with no length after it.
    for (std::string bad : {Le16(PLR_TAG_POINT) + Le32(0), Le16(PLR_TAG_NAVI_GUID) + Le32(-2), Le16(PLR_TAG_NAVI_GUID)}) {
        PlrBodyCursor c(reinterpret_cast<const uint8_t*>(bad.data()), bad.size());
        EXPECT_FALSE(c.NextIdentity(text));
    }
}

TEST(PlrBuilder, WritesLittleEndianRecords) {
    PlrBodyBuilder builder;
    builder.AddTag(PLR_TAG_POINT);
    builder.AddInt(PLR_TAG_MARK, -2);
    builder.AddText(PLR_TAG_NAME, "ソ");
    // The tags come out as 258, 262 and 263, each as two little-endian bytes, followed by -2 as
    // four bytes. The text is stored with length 2 and the two bytes 83 5C, so the builder
    // converts it to a double-byte encoding before counting its length.
    EXPECT_EQ(std::vector<uint8_t>(builder.Bytes().begin(), builder.Bytes().end()), Bytes(Le16(258) + Le16(262) + Le32(-2) + Le16(263) + Le32(2) + "\x83\x5C"));

    // A size guess the allocator refuses changes nothing; appending goes on.
    EXPECT_FALSE(builder.Reserve(SIZE_MAX));
    EXPECT_TRUE(builder.Reserve(1000));
    builder.AddTag(PLR_TAG_POINT);
    // 18 bytes is 2 + 6 + 8 for the first three records plus 2 for the new tag. Neither the
    // refused Reserve nor the granted one added any bytes.
    EXPECT_EQ(builder.Size(), 18u);
}

TEST(PlrBuilder, KeepsEveryByteAcrossManyRegrowths) {
    PlrBodyBuilder builder;
    std::string want;
    // Texts from 0 to 299 bytes, each followed by an integer record, force the buffer to grow many
    // times. The output is compared with the same records built by hand, so any byte lost or moved
    // during a regrowth shows.
    for (int i = 0; i < 3000; ++i) {
        const std::string text(static_cast<size_t>(i % 300), static_cast<char>('a' + i % 26));
        builder.AddText(PLR_TAG_COMMENT, text);
        builder.AddInt(PLR_TAG_GROUP, i);
        want += Le16(PLR_TAG_COMMENT) + Le32(static_cast<int>(text.size())) + text + Le16(PLR_TAG_GROUP) + Le32(i);
    }
    EXPECT_EQ(std::vector<uint8_t>(builder.Bytes().begin(), builder.Bytes().end()), Bytes(want));
}

}  // namespace
}  // namespace PinloreMapmaker
