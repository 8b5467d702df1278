/*
 * Checks the device_codecs conversions between host values and point-file bytes: coordinates in
 * arc units where one degree is 921600 (3600 seconds of 256 steps each), packed decimals, date and
 * time layouts, file modification times, file signatures and headers, and the cleaning of phone
 * and memo text. Decoders and encoders are run against byte tables written out as hex. Encoders
 * are also fed out-of-range, NaN or malformed input to show where they clamp, round or fall back
 * to zero. The text cleaners take a HostTextServices whose callbacks the tests supply.
 */
#include "device_codecs/codecs.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace device_codecs;

// Uppercase hex pairs joined by single spaces, so {0x00, 0x18} gives "00 18".
std::string Hex(const BYTE* p, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02X", p[i]);
        if (i) s += ' ';
        s += b;
    }
    return s;
}

// "2009-03-07 12:34:56" for comparing whole dates.
std::string Text(const PointDateTime& d) {
    char b[64];
    std::snprintf(b, sizeof b, "%d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute, d.second);
    return b;
}

TEST(Coordinates, CodesToDegreeTexts) {
    struct Case {
        BYTE code[4];
        const char* text;
    };
    const Case cases[] = {
        {{0x00, 0x00, 0x00, 0x00}, "0.000000"},
        {{0x00, 0x10, 0x0E, 0x00}, "1.000000"},    // 921600: exactly one degree
        {{0x00, 0xE0, 0x7A, 0x07}, "136.168889"},  // 125493248
        {{0xFF, 0xFF, 0xFF, 0xFF}, "4660.337777"},  // beyond 32-bit millionths: still exact
    };
    // Codes are little-endian: 00 E0 7A 07 is 125493248, and 125493248 / 921600 = 136.168888...,
    // printed to six places.
    for (const Case& c : cases) EXPECT_EQ(FormatDegrees(ArcUnitsToDegrees(c.code)), c.text) << Hex(c.code, 4);
    const BYTE one[4] = {0x00, 0x10, 0x0E, 0x00};
    // 921600 converts to exactly 1.0 with no rounding error.
    EXPECT_EQ(ArcUnitsToDegrees(one), 1.0);
}

TEST(Coordinates, FormatDegreesRoundsHalfUpAtTheSixthDecimal) {
    struct Case {
        double degrees;
        const char* text;
    };
    // Negative values and NaN print as zero, and 1e300 is clamped to 2^53 millionths,
    // 9007199254740992.
    const Case cases[] = {
        {35.68123456, "35.681235"},
        {35.68123449, "35.681234"},
        {1.0, "1.000000"},
        {36.5, "36.500000"},  // nothing to round: no extra millionth
        {0.0000005, "0.000001"},
        {0.0000004, "0.000000"},
        {5000.0, "5000.000000"},  // millionths above 2^32
        {-1.5, "0.000000"},
        {std::numeric_limits<double>::quiet_NaN(), "0.000000"},
        {1e300, "9007199254.740992"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatDegrees(c.degrees), c.text) << c.degrees;
}

TEST(Coordinates, DegreesToCodesRoundAndClamp) {
    struct Case {
        double degrees;
        uint32_t code;
    };
    // Degrees become seconds times 256 plus a fraction step, rounded to the nearest step, so
    // 126010.999 s * 256 = 32258815.744 rounds to 126011 * 256. Negative values and NaN give 0;
    // anything past the 32-bit range gives 0xFFFFFFFF, while 4660.3377 * 921600 = 4294967224.32
    // still fits.
    const Case cases[] = {
        {0.0, 0},
        {1.0, 921600},
        {136.168888888889, 125493248},
        // 35°0'10.999": the fraction rounds up into the next whole second, fraction byte 0.
        {(35 * 3600 + 10.999) / 3600.0, (35 * 3600 + 11) * 256},
        {(35 * 3600 + 10.001) / 3600.0, (35 * 3600 + 10) * 256},
        {-0.5, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {4660.3377, 4294967224u},
        {5000.0, 0xFFFFFFFFu},
        {std::numeric_limits<double>::infinity(), 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        // Filled with 0xAA so any byte the encoder leaves unwritten shows in the result.
        BYTE code[4] = {0xAA, 0xAA, 0xAA, 0xAA};
        DegreesToArcUnits(c.degrees, code);
        // Reassembles the code little-endian; code[3] is widened first so its shift does not land
        // in int's sign bit.
        const uint32_t u = code[0] | code[1] << 8 | code[2] << 16 | static_cast<uint32_t>(code[3]) << 24;
        EXPECT_EQ(u, c.code) << c.degrees;
    }
}

TEST(Coordinates, HostTextIsCleanedBeforeItIsRead) {
    BYTE code[4];
    // Whitespace, line breaks and the literal backslash-n are removed first, leaving 1.5, which is
    // 1382400 = 0x151800; text that does not parse gives zero.
    DegreesToArcUnits(" 1\t.\n5\\n ", code);
    EXPECT_EQ(Hex(code, 4), "00 18 15 00");  // 1.5 degrees = 1382400
    DegreesToArcUnits("abc", code);
    EXPECT_EQ(Hex(code, 4), "00 00 00 00");
}

TEST(PackedDecimal, BytesAndNumbers) {
    // Decoding stops at the first nibble above 9: 0x1A gives 1, 0x9F gives 9, and 0xA5, 0xFF and
    // 0x0A give 0.
    const std::pair<BYTE, int> decode[] = {{0x25, 25}, {0x09, 9}, {0x00, 0}, {0x99, 99}, {0x1A, 1},
                                           {0xA5, 0},  {0xFF, 0}, {0x0A, 0}, {0x9F, 9}};
    for (auto [b, n] : decode) EXPECT_EQ(BcdToInt(b), n) << std::hex << int(b);
    // Encoding keeps n % 100, so 123 gives 0x23 and 100 gives 0x00, while -1 gives 0xFF.
    const std::pair<int, BYTE> encode[] = {{7, 0x07}, {25, 0x25}, {99, 0x99}, {0, 0x00}, {-1, 0xFF}, {100, 0x00}, {123, 0x23}};
    for (auto [n, b] : encode) EXPECT_EQ(IntToBcd(n), b) << n;
    // Years go low two digits first, then the century; -1 fills both bytes with FF.
    const std::pair<int, std::string> years[] = {{2009, "09 20"}, {2010, "10 20"}, {1999, "99 19"}, {-1, "FF FF"}, {0, "00 00"}};
    for (const auto& [year, bytes] : years) {
        BYTE out[2];
        IntToBcd(year, out);
        EXPECT_EQ(Hex(out, 2), bytes) << year;
    }
}

TEST(PointDates, ValidityCheck) {
    struct Case {
        int y, mo, d, h, mi, s;
        bool valid;
    };
    // The check tests only ranges: year from 1970, month 1 to 12, day 1 to 31, hour 0 to 24,
    // minute and second 0 to 59.
    const Case cases[] = {
        {2009, 2, 31, 10, 0, 0, true},  // no month lengths
        {2009, 3, 7, 24, 0, 0, true},   // hour 24 passes
        {1970, 1, 1, 0, 0, 0, true},    {2009, 12, 31, 23, 59, 59, true},
        {1969, 12, 31, 0, 0, 0, false}, {2009, 13, 1, 0, 0, 0, false}, {2009, 0, 1, 0, 0, 0, false},
        {2009, 1, 0, 0, 0, 0, false},   {2009, 1, 32, 0, 0, 0, false}, {2009, 1, 1, 25, 0, 0, false},
        {2009, 1, 1, 0, 60, 0, false},  {2009, 1, 1, 0, 0, 60, false}, {2009, 1, 1, -1, 0, 0, false},
        {2009, 1, 1, 0, -1, 0, false},  {2009, 1, 1, 0, 0, -1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidPointDate(c.y, c.mo, c.d, c.h, c.mi, c.s) != FALSE, c.valid)
            << c.y << '-' << c.mo << '-' << c.d << ' ' << c.h << ':' << c.mi << ':' << c.s;
}

TEST(PointDates, EachLayoutDecodesAndEncodesItsOwnBytes) {
    // BCD date: day, month, year % 100, century; BCD time: 0, second, minute, hour.
    const BYTE date[4] = {0x07, 0x03, 0x09, 0x20};
    const BYTE time[4] = {0x99, 0x56, 0x34, 0x12};  // the first byte is never read
    PointDateTime d;
    BcdDate4::Decode(date, d);
    BcdTime4::Decode(time, d);
    EXPECT_EQ(Text(d), "2009-03-07 12:34:56");
    BYTE out[4];
    BcdDate4::Encode(d, out);
    EXPECT_EQ(Hex(out, 4), "07 03 09 20");
    BcdTime4::Encode(d, out);
    // The first time byte, never read, is written as 00.
    EXPECT_EQ(Hex(out, 4), "00 56 34 12");

    // Bytes that are not packed decimal decode to what fails the date check.
    const BYTE bad[4] = {0x1A, 0x0A, 0x69, 0x19};
    // 0x1A gives day 1, 0x0A gives month 0, and 69 with century 19 gives 1969, so IsValidPointDate
    // rejects the result twice over.
    BcdDate4::Decode(bad, d);
    EXPECT_EQ(d.day, 1);
    EXPECT_EQ(d.month, 0);
    EXPECT_EQ(d.year, 1969);

    // Plain numbers: day, month, year u16 LE, second, minute, hour.
    PointDateTime p{2009, 3, 7, 12, 34, 56};
    BYTE plain[7];
    PlainDateTime7::Encode(p, plain);
    // 2009 is 0x07D9, little-endian D9 07; 56, 34 and 12 are 38, 22 and 0C.
    EXPECT_EQ(Hex(plain, 7), "07 03 D9 07 38 22 0C");
    PointDateTime back;
    PlainDateTime7::Decode(plain, back);
    EXPECT_EQ(Text(back), "2009-03-07 12:34:56");
    PlainDateTime7::Encode(PointDateTime{70000, -1, 300, 0, 0, 0}, plain);  // low bits only
    // Each field keeps only its low bits: 70000 is 0x11170, so 70 11; 300 is 0x12C, so 2C; -1 is
    // FF.
    EXPECT_EQ(Hex(plain, 7), "2C FF 70 11 00 00 00");
}

TEST(PointDates, FileModificationDateIsTheLocalLastWrite) {
    const std::string path = std::filesystem::temp_directory_path() / ("dc_mtime_" + std::to_string(::getpid()));
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    struct tm when = {};
    when.tm_year = 2009 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 7;
    when.tm_hour = 12;
    when.tm_min = 34;
    when.tm_sec = 56;
    // tm_isdst -1 lets mktime decide daylight time, so the file gets the local 12:34:56 that the
    // checks expect.
    when.tm_isdst = -1;
    const time_t t = mktime(&when);
    struct utimbuf times = {t, t};
    ASSERT_EQ(utime(path.c_str(), &times), 0);

    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    CFileStatus status;
    ASSERT_TRUE(file.GetStatus(status));
    EXPECT_EQ(Text(FileModificationDate(status)), "2009-03-07 12:34:56");
    SYSTEMTIME st;
    ASSERT_TRUE(SourceFileTime(status, st));
    EXPECT_EQ(st.wYear, 2009);
    EXPECT_EQ(st.wSecond, 56);
    EXPECT_EQ(st.wMilliseconds, 0);
    SYSTEMTIME opened;
    EXPECT_EQ(Text(OpenFileTimes(file, opened)), "2009-03-07 12:34:56");
    // OpenFileTimes fills the same SYSTEMTIME that SourceFileTime gives for the file's status.
    EXPECT_EQ(std::memcmp(&opened, &st, sizeof st), 0);
    file.Close();
    std::remove(path.c_str());
    // A file with no status gives no time at all, not the clock's zero.
    std::memset(&opened, 0xAB, sizeof opened);
    // After Close the result has year, month and day 0 and every time field -1, and the SYSTEMTIME
    // is zeroed over the 0xAB fill.
    EXPECT_EQ(Text(OpenFileTimes(file, opened)), "0-00-00 -1:-1:-1");
    EXPECT_EQ(opened.wYear, 0);
    EXPECT_EQ(opened.wSecond, 0);

    CFileStatus far;
    // 2^50 seconds lies past any year the conversion can give, so the same empty date results and
    // SourceFileTime fails.
    far.m_mtime = CTime(static_cast<time_t>(1) << 50);  // no calendar year of the platform's
    EXPECT_EQ(Text(FileModificationDate(far)), "0-00-00 -1:-1:-1");
    EXPECT_FALSE(SourceFileTime(far, st));
}

TEST(NaviSignatures, OnlyAllTwelveBytesOfTheFormatPass) {
    BYTE head[12];
    NaviSignature(kNaviSignatureV04, head);
    EXPECT_EQ(Hex(head, 12), "88 88 88 88 50 4F 52 43 31 2E 30 30");
    // The length is of the bytes available: 12 or more passes, anything shorter fails.
    EXPECT_TRUE(CheckNaviSignature(head, 12, kNaviSignatureV04));
    EXPECT_TRUE(CheckNaviSignature(head, 4096, kNaviSignatureV04));
    EXPECT_FALSE(CheckNaviSignature(head, 11, kNaviSignatureV04));  // a file shorter than its signature
    EXPECT_FALSE(CheckNaviSignature(head, 0, kNaviSignatureV04));
    EXPECT_FALSE(CheckNaviSignature(nullptr, 12, kNaviSignatureV04));
    EXPECT_FALSE(CheckNaviSignature(head, 12, "PORC"));  // a short text is no signature
    for (const char* other : {kNaviSignatureV01, kNaviSignatureV03, kNaviSignatureDat})
        EXPECT_FALSE(CheckNaviSignature(head, 12, other)) << other;
    BYTE wrong[12];
    std::copy(head, head + 12, wrong);
    wrong[11] = '1';  // PORC1.01
    // Changing a single byte of the 12, whether the last or one of the first four, fails the
    // match.
    EXPECT_FALSE(CheckNaviSignature(wrong, 12, kNaviSignatureV04));
    std::copy(head, head + 12, wrong);
    wrong[2] = 0x87;
    EXPECT_FALSE(CheckNaviSignature(wrong, 12, kNaviSignatureV04));
}

TEST(NaviSignatures, HeaderBuildsAndParses) {
    // Arguments go in the header's field order: data length, data offset, trailer length, trailer
    // offset.
    NaviFileHeader h = MakeNaviFileHeader(kNaviSignatureDat, 359560, 40, 359572, 359600);
    SetNaviFileHeaderWriteTime(h, PointDateTime{2009, 3, 7, 12, 34, 56});
    // The leading 0xEE shows the header is appended after existing bytes rather than written over
    // them.
    std::vector<uint8_t> out = {0xEE};
    ByteWriter w(out);
    ASSERT_TRUE(WriteNaviFileHeader(w, h));
    ASSERT_EQ(out.size(), 41u);
    // 40 bytes: 12 of signature, 4 zero, the BCD date and time, then the four lengths and offsets
    // as little-endian u32, for example 359560 = 0x00057C88 as 88 7C 05 00.
    EXPECT_EQ(Hex(out.data() + 1, 40),
              "88 88 88 88 50 4F 52 45 31 2E 30 30 00 00 00 00 07 03 09 20 00 56 34 12 "
              "88 7C 05 00 28 00 00 00 94 7C 05 00 B0 7C 05 00");

    ByteReader r(out.data() + 1, 40);
    NaviFileHeader back;
    ASSERT_TRUE(ReadNaviFileHeader(r, back));
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_TRUE(CheckNaviSignature(back.signature, sizeof back.signature, kNaviSignatureDat));
    EXPECT_EQ(Hex(back.writeDate, 4), "07 03 09 20");
    EXPECT_EQ(Hex(back.writeTime, 4), "00 56 34 12");
    EXPECT_EQ(back.dataLength, 359560u);
    EXPECT_EQ(back.dataOffset, 40u);
    EXPECT_EQ(back.trailerLength, 359572u);
    EXPECT_EQ(back.trailerOffset, 359600u);

    ByteReader shortHead(out.data() + 1, 39);  // a file shorter than its header
    NaviFileHeader untouched;
    untouched.dataLength = 7;
    // A 39-byte source fails before anything is stored or consumed: the header fields and the
    // position stay as they were.
    EXPECT_FALSE(ReadNaviFileHeader(shortHead, untouched));
    EXPECT_EQ(untouched.dataLength, 7u);
    EXPECT_EQ(shortHead.Position(), 0u);

    // The writers stamp the header with the local time of writing.
    SetNaviFileHeaderWriteTime(h, LocalDateTimeNow());
    PointDateTime now;
    BcdDate4::Decode(h.writeDate, now);
    BcdTime4::Decode(h.writeTime, now);
    EXPECT_TRUE(IsValidPointDate(now)) << Text(now);
    EXPECT_GE(now.year, 2024);

    BYTE image[39];
    ByteWriter tooSmall(image, sizeof image);
    // A fixed image one byte short refuses the whole header and stays at position 0.
    EXPECT_FALSE(WriteNaviFileHeader(tooSmall, h));
    EXPECT_EQ(tooSmall.Position(), 0u);
}

TEST(PhoneNumbers, CleanUpThenAskTheHost) {
    std::vector<std::pair<std::string, int>> limits;
    HostTextServices accepts;
    // limits records each call to the byte-limit callback, and this host cuts to n bytes.
    accepts.isValidTelNumber = [](const CString&) { return true; };
    accepts.limitBytes = [&](CString& text, int n) {
        limits.emplace_back(text.str(), n);
        if (text.GetLength() > n) text = text.Left(n);
    };
    HostTextServices rejects = accepts;
    rejects.isValidTelNumber = [](const CString&) { return false; };

    struct Case {
        const char* tel;
        BOOL keepDashes;
        int limit;
        bool accepted;
        std::string expected;
    };
    // Full-width digits and dashes become ASCII, keepDashes decides whether dashes survive, and
    // whitespace is dropped, including the full-width space and the literal backslash-n. The
    // result is cut to limit bytes, and a number the host rejects becomes empty.
    const Case cases[] = {
        {"０３ー１２３４ー５６７８", TRUE, 24, true, "03-1234-5678"},  // V04, DAT
        {"０３ー１２３４ー５６７８", FALSE, 12, true, "0312345678"},   // PNT
        {"０３－１２３４-５６７８", FALSE, 16, true, "0312345678"},    // Clarion
        {"03－1234-5678", TRUE, 24, true, "03-1234-5678"},
        {" 03\t 1234\\n\n5678　", TRUE, 24, true, "0312345678"},
        {"012345678901234567890123456789", TRUE, 24, true, "012345678901234567890123"},
        {"\x83\x5Cn1", TRUE, 24, true, "\x83\x5Cn1"},  // ソ then n: no "\n" in it
        {"03-1234-5678", TRUE, 24, false, ""},
        {"", TRUE, 24, true, ""},
    };
    for (const Case& c : cases) {
        CString tel = c.tel;
        NormalizePhoneNumber(tel, c.keepDashes, c.limit, c.accepted ? accepts : rejects);
        EXPECT_EQ(tel.str(), c.expected) << c.tel;
    }
    ASSERT_FALSE(limits.empty());
    // The first call gets the cleaned text with dashes kept and the field's limit of 24.
    EXPECT_EQ(limits.front(), (std::pair<std::string, int>("03-1234-5678", 24)));

    // A host whose limit lets too much through, or none at all: the field's limit still holds,
    // in whole characters.
    HostTextServices lax;
    lax.isValidTelNumber = [](const CString&) { return true; };
    lax.limitBytes = [](CString&, int) {};
    CString tel = "12345\x83\x5C";
    // The lax host cuts nothing, so the limit of 6 is applied here; byte 6 would split the
    // two-byte character, so it goes whole, leaving 5 bytes.
    NormalizePhoneNumber(tel, TRUE, 6, lax);
    EXPECT_EQ(tel.str(), "12345");
    HostTextServices none;
    tel = "0312345678";
    // A host with no callbacks set yields an empty number.
    NormalizePhoneNumber(tel, TRUE, 24, none);
    EXPECT_EQ(tel.str(), "");
}

TEST(MemoText, HostBreaksBecomeCrLfAndBack) {
    struct Case {
        const char* host;
        std::string file;
        std::string back;
    };
    // Encoding drops whitespace and CR/LF from host text and turns a literal backslash-n into CR
    // LF; decoding turns CR LF back into a backslash-n.
    const Case cases[] = {
        {"a\\nb", "a\r\nb", "a\\nb"},
        {"  a\tb \r\n", "ab", "ab"},
        {"a\\\\nb", "a\\nb", "a\\nb"},  // a literal backslash-n reads back as a line break
        {"\x83\x5Cn", "\x83\x5Cn", "\x83\x5Cn"},  // ソ n is no line break
        {"\\n", "\r\n", "\\n"},
        {" \t ", "", ""},
    };
    for (const Case& c : cases) {
        CString memo = c.host;
        EncodeMemoText(memo);
        EXPECT_EQ(memo.str(), c.file) << c.host;
        DecodeMemoText(memo);
        EXPECT_EQ(memo.str(), c.back) << c.host;
    }
    CString file = "a\nb\r\nc";
    DecodeMemoText(file);
    // A lone LF decodes as a break, the same as CR LF.
    EXPECT_EQ(file.str(), "a\\nb\\nc");
}

}  // namespace
