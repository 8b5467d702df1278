/*
 * Tests the byte cursors of device_codecs: ByteReader walks a fixed buffer, and ByteWriter either
 * appends to a growing vector or overwrites a fixed span. A read or write either moves the
 * position by its full width or answers false and leaves position, output variables and buffer as
 * they were. Text fields have a fixed width: the reader stops at a NUL or trims trailing spaces
 * but always consumes the whole width, and the writer pads and drops a double-byte character that
 * would be cut. Writer output is read back through ByteReader to show both agree on byte order.
 */
#include "device_codecs/byte_io.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using device_codecs::ByteReader;
using device_codecs::ByteWriter;

// Compares CString text as raw std::string bytes.
std::string Bytes(const CString& s) { return s.str(); }

TEST(ByteReader, ReadsBothByteOrders) {
    const uint8_t data[] = {0x01, 0x02, 0x03, 0x04, 0xFE, 0xFF, 0xFF, 0xFF};
    ByteReader r(data, sizeof data);
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    int16_t i16 = 0;
    int32_t i32 = 0;
    ASSERT_TRUE(r.ReadU16Le(u16));
    EXPECT_EQ(u16, 0x0201);
    ASSERT_TRUE(r.Seek(0));
    ASSERT_TRUE(r.ReadU16Be(u16));
    EXPECT_EQ(u16, 0x0102);
    ASSERT_TRUE(r.Seek(0));
    ASSERT_TRUE(r.ReadU32Le(u32));
    EXPECT_EQ(u32, 0x04030201u);
    ASSERT_TRUE(r.Seek(0));
    ASSERT_TRUE(r.ReadU32Be(u32));
    EXPECT_EQ(u32, 0x01020304u);
    // No Seek: the 32-bit read left the position at 4, so this reads FE FF as 0xFFFE, which is -2.
    ASSERT_TRUE(r.ReadI16Le(i16));
    EXPECT_EQ(i16, -2);  // FE FF
    ASSERT_TRUE(r.Seek(4));
    ASSERT_TRUE(r.ReadI16Be(i16));
    // Big-endian FE FF is 0xFEFF, 65279, which as int16 is 65279 - 65536 = -257.
    EXPECT_EQ(i16, -257);  // FE FF
    ASSERT_TRUE(r.Seek(4));
    ASSERT_TRUE(r.ReadI32Le(i32));
    EXPECT_EQ(i32, -2);
    ASSERT_TRUE(r.Seek(4));
    ASSERT_TRUE(r.ReadI32Be(i32));
    EXPECT_EQ(i32, static_cast<int32_t>(0xFEFFFFFFu));
    // The last read ended exactly at byte 8 of 8.
    EXPECT_EQ(r.Remaining(), 0u);
}

TEST(ByteReader, ShortReadsAnswerFalseAndMoveNothing) {
    const uint8_t data[] = {0x11, 0x22, 0x33};
    ByteReader r(data, sizeof data);
    uint32_t u32 = 0xDEADBEEF;
    // Three bytes cannot give four, in either order; the target keeps its earlier value.
    EXPECT_FALSE(r.ReadU32Le(u32));
    EXPECT_FALSE(r.ReadU32Be(u32));
    EXPECT_EQ(u32, 0xDEADBEEFu);
    EXPECT_EQ(r.Position(), 0u);
    EXPECT_TRUE(r.Skip(2));
    uint16_t u16 = 7;
    int16_t i16 = 7;
    EXPECT_FALSE(r.ReadU16Le(u16));
    EXPECT_FALSE(r.ReadI16Be(i16));
    EXPECT_EQ(u16, 7);
    EXPECT_EQ(i16, 7);
    uint8_t raw[2] = {0xAA, 0xAA};
    EXPECT_FALSE(r.ReadBytes(raw, 2));
    EXPECT_EQ(raw[0], 0xAA);
    // Peek(n) answers null unless n bytes remain; one byte remains at position 2.
    EXPECT_EQ(r.Peek(2), nullptr);
    ASSERT_NE(r.Peek(1), nullptr);
    EXPECT_EQ(*r.Peek(1), 0x33);
    CString text = "keep";
    EXPECT_FALSE(r.ReadText(text, 2));
    EXPECT_FALSE(r.ReadSpacePaddedText(text, 2));
    EXPECT_EQ(text, "keep");
    // Skipping past the end fails and does not move to the end either.
    EXPECT_FALSE(r.Skip(2));
    EXPECT_EQ(r.Position(), 2u);
    // Seeking to the size itself is allowed; one past it fails and keeps position 3.
    EXPECT_TRUE(r.Seek(3));
    EXPECT_FALSE(r.Seek(4));
    EXPECT_EQ(r.Position(), 3u);
    uint8_t u8 = 9;
    EXPECT_FALSE(r.ReadU8(u8));
    int bcd = 5;
    EXPECT_FALSE(r.ReadBcd(bcd));
    EXPECT_EQ(bcd, 5);

    // A null buffer gives size 0 whatever length is passed, so every read fails.
    ByteReader empty(nullptr, 100);  // no data, whatever size is claimed
    EXPECT_EQ(empty.Size(), 0u);
    EXPECT_FALSE(empty.ReadU8(u8));
}

TEST(ByteReader, TextFieldsKeepTrailBytesAndStopAtTheirEnd) {
    // "ソー" (83 5C 81 5B), NUL, garbage; then a space-padded "ソa " field; then a full field without NUL.
    const std::string image("\x83\x5C\x81\x5B\0zz" "\x83\x5C" "a  " "abcd", 7 + 5 + 4);
    ByteReader r(image.data(), image.size());
    CString s;
    // Width 7 ends the text at the NUL but moves past the NUL and the two bytes after it too.
    ASSERT_TRUE(r.ReadText(s, 7));
    EXPECT_EQ(Bytes(s), "\x83\x5C\x81\x5B");
    ASSERT_TRUE(r.ReadSpacePaddedText(s, 5));
    // Trailing spaces are trimmed; the 5C trail byte stays with its lead byte.
    EXPECT_EQ(Bytes(s), "\x83\x5C" "a");
    ASSERT_TRUE(r.ReadText(s, 4));
    EXPECT_EQ(Bytes(s), "abcd");

    const uint8_t bcd[] = {0x25, 0x1A};
    ByteReader b(bcd, 2);
    int v = -1;
    ASSERT_TRUE(b.ReadBcd(v));
    // 0x25 reads as 25; for 0x1A reading stops at the nibble above 9, leaving 1.
    EXPECT_EQ(v, 25);
    ASSERT_TRUE(b.ReadBcd(v));
    EXPECT_EQ(v, 1);
}

TEST(ByteWriter, TypedWritesReadBackInBothOrders) {
    std::vector<uint8_t> out;
    ByteWriter w(out);
    ASSERT_TRUE(w.WriteU8(0xAB));
    ASSERT_TRUE(w.WriteU16Le(0x1234));
    ASSERT_TRUE(w.WriteU16Be(0x1234));
    ASSERT_TRUE(w.WriteU32Le(0xA1B2C3D4u));
    ASSERT_TRUE(w.WriteU32Be(0xA1B2C3D4u));
    ASSERT_TRUE(w.WriteI16Le(-2));
    ASSERT_TRUE(w.WriteI16Be(-300));
    ASSERT_TRUE(w.WriteI32Le(-70000));
    ASSERT_TRUE(w.WriteI32Be(INT32_MIN));
    // Little-endian puts the low byte first, so 0x1234 becomes 34 12; -300 is 0xFED4, -70000 is
    // 0xFFFEEE90 and INT32_MIN is 0x80000000.
    const std::vector<uint8_t> expected = {0xAB, 0x34, 0x12, 0x12, 0x34, 0xD4, 0xC3, 0xB2, 0xA1, 0xA1, 0xB2, 0xC3,
                                           0xD4, 0xFE, 0xFF, 0xFE, 0xD4, 0x90, 0xEE, 0xFE, 0xFF, 0x80, 0x00, 0x00, 0x00};
    EXPECT_EQ(out, expected);

    ByteReader r(out.data(), out.size());
    uint8_t u8;
    uint16_t u16;
    uint32_t u32;
    int16_t i16;
    int32_t i32;
    ASSERT_TRUE(r.ReadU8(u8) && r.ReadU16Le(u16));
    EXPECT_EQ(u16, 0x1234);
    ASSERT_TRUE(r.ReadU16Be(u16));
    EXPECT_EQ(u16, 0x1234);
    ASSERT_TRUE(r.ReadU32Le(u32));
    EXPECT_EQ(u32, 0xA1B2C3D4u);
    ASSERT_TRUE(r.ReadU32Be(u32));
    EXPECT_EQ(u32, 0xA1B2C3D4u);
    ASSERT_TRUE(r.ReadI16Le(i16));
    EXPECT_EQ(i16, -2);
    ASSERT_TRUE(r.ReadI16Be(i16));
    EXPECT_EQ(i16, -300);
    ASSERT_TRUE(r.ReadI32Le(i32));
    EXPECT_EQ(i32, -70000);
    ASSERT_TRUE(r.ReadI32Be(i32));
    EXPECT_EQ(i32, INT32_MIN);
}

TEST(ByteWriter, GrowingWriterAppendsAndOverwritesAfterSeek) {
    std::vector<uint8_t> out = {0x01};
    ByteWriter w(out);
    // A writer over a non-empty vector starts at its end, here 1.
    EXPECT_EQ(w.Position(), 1u);
    ASSERT_TRUE(w.WriteFill(0xFF, 3));
    ASSERT_TRUE(w.Seek(2));
    ASSERT_TRUE(w.WriteU16Le(0x0A0B));
    // The u16 overwrites bytes 2 and 3; the byte at 4 then grows the vector by one.
    ASSERT_TRUE(w.WriteU8(0x0C));  // one past the old end
    EXPECT_EQ(out, (std::vector<uint8_t>{0x01, 0xFF, 0x0B, 0x0A, 0x0C}));
    // A growing writer may seek only within the bytes already there, size 5 here.
    EXPECT_FALSE(w.Seek(6));
}

TEST(ByteWriter, FixedImageRefusesWritesPastItsEnd) {
    std::array<uint8_t, 8> image{};
    image.fill(0xEE);
    // Writes are bounded by the 6 given, not the 8 of the array.
    ByteWriter w(image.data(), 6);  // the last two bytes are not the writer's
    ASSERT_TRUE(w.Seek(4));
    // At position 4 only two bytes remain, so each of the next three writes is refused whole and
    // writes nothing.
    EXPECT_FALSE(w.WriteU32Le(0x01020304));
    EXPECT_FALSE(w.WriteFill(0, 3));
    EXPECT_FALSE(w.WriteText("abc", 3));
    EXPECT_FALSE(w.Seek(7));
    EXPECT_EQ(w.Position(), 4u);
    ASSERT_TRUE(w.WriteU16Be(0x0102));
    EXPECT_FALSE(w.WriteU8(0));
    // Only the bytes at 4 and 5 changed; the refused writes left 0xEE everywhere else.
    EXPECT_EQ(image, (std::array<uint8_t, 8>{0xEE, 0xEE, 0xEE, 0xEE, 0x01, 0x02, 0xEE, 0xEE}));
}

TEST(ByteWriter, PaddedTextNeverSplitsADoubleByteCharacter) {
    struct Case {
        const char* text;
        size_t width;
        bool spaces;
        std::string expected;
    };
    // Each case gives text, width, padding kind and exact field bytes; NUL pads unless spaces is
    // set, and width 0 writes nothing but still succeeds.
    const Case cases[] = {
        {"ab\x83\x5C", 4, false, std::string("ab\x83\x5C", 4)},         // fits exactly
        {"ab\x83\x5C", 3, false, std::string("ab\0", 3)},               // lead byte would be cut: dropped
        {"ab\x83\x5C", 3, true, std::string("ab ", 3)},                 // same with space padding
        {"\x81\x5B\x81\x5B", 5, true, std::string("\x81\x5B\x81\x5B ", 5)},  // trail 0x5B kept
        {"\x83\x5C", 1, false, std::string("\0", 1)},
        {"abc", 0, false, std::string()},
        {"", 3, true, std::string("   ", 3)},
        {nullptr, 2, false, std::string("\0\0", 2)},
        {"ab\x83", 4, false, std::string("ab\x83\0", 4)},  // a lone lead byte at the text's end is one byte
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        ByteWriter w(out);
        ASSERT_TRUE(c.spaces ? w.WriteSpacePaddedText(c.text, c.width) : w.WriteText(c.text, c.width));
        EXPECT_EQ(std::string(out.begin(), out.end()), c.expected) << (c.text ? c.text : "(null)") << " width " << c.width;
    }

    // Written and read back, a field keeps the whole characters that fit.
    std::vector<uint8_t> out;
    ByteWriter w(out);
    ASSERT_TRUE(w.WriteSpacePaddedText("\x83\x5C\x83\x5C", 3));
    ByteReader r(out.data(), out.size());
    CString s;
    ASSERT_TRUE(r.ReadSpacePaddedText(s, 3));
    // Width 3 keeps only the first two-byte character plus a space, which the reader then trims.
    EXPECT_EQ(Bytes(s), "\x83\x5C");
}

}  // namespace
