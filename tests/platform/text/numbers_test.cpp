/*
 * Tests for the crt32 number routines and for locale-independent formatting. The table-driven
 * cases pin down how `strtol` clamps to 32 bits, sets `ERANGE` and reports where reading stopped.
 * A randomized test checks that the bounded form, which reads bytes in place between two pointers,
 * agrees with the NUL-ended form on a copy of those bytes. Further tables cover `atol`/`atoi`,
 * `strtod`/`atof` and `snprintf`. A fixture builds a comma-decimal locale with `localedef`,
 * installs it for the thread, and checks that `CString` and crt32 still read and write '.'.
 */
#include <gtest/gtest.h>

#include <locale.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>

#include "platform/platform.h"

namespace {

// Each row gives the input text and base, then the expected value, the offset where reading stops,
// and whether `errno` must become `ERANGE`. For example, "2147483648" clamps to `INT32_MAX` with
// `ERANGE`, but the end still moves past all 10 digits. "0x" in base 16 reads only the "0", so it
// ends at offset 1. Base 1 is invalid, so nothing is read and the end stays at the start.
TEST(Strtol32, ClampsToThirtyTwoBitsAndReportsTheEnd) {
    struct Case {
        const char* text;
        int base;
        int32_t value;
        int end;
        bool range;
    } cases[] = {
        {"123abc", 10, 123, 3, false},
        {" \t-42", 10, -42, 5, false},
        {"+7", 10, 7, 2, false},
        {"2147483647", 10, INT32_MAX, 10, false},
        {"2147483648", 10, INT32_MAX, 10, true},
        {"-2147483648", 10, INT32_MIN, 11, false},
        {"-2147483649", 10, INT32_MIN, 11, true},
        {"99999999999999999999999", 10, INT32_MAX, 23, true},  // past 64 bits too
        {"1A", 16, 26, 2, false},
        {"0x1Ag", 16, 26, 4, false},
        {"0x", 16, 0, 1, false},
        {"ffffffff", 16, INT32_MAX, 8, true},                   // clamped, not -1
        {"-1", 16, -1, 2, false},
        {"010", 0, 8, 3, false},
        {"0X10", 0, 16, 4, false},
        {"zz", 10, 0, 0, false},
        {"", 10, 0, 0, false},
        {"-", 10, 0, 0, false},
        {"12", 1, 0, 0, false},
    };
    for (const auto& c : cases) {
        char* end = nullptr;
        // Reset before each call so that an `ERANGE` seen by the check below comes only from this
        // call; a successful call is not relied on to clear `errno`.
        errno = 0;
        EXPECT_EQ(crt32::strtol(c.text, &end, c.base), c.value) << c.text;
        EXPECT_EQ(end - c.text, c.end) << c.text;
        EXPECT_EQ(errno == ERANGE, c.range) << c.text;
    }
    // A null end pointer is accepted; only the value is returned.
    EXPECT_EQ(crt32::strtol("5", nullptr, 10), 5);
}

// A number read from bytes in place, cut anywhere, reads as strtol reads a NUL-ended copy of them.
TEST(Strtol32, BytesInPlaceReadAsTheirNulEndedCopy) {
    // The pieces include signs, prefixes, digits valid only in some bases, a NUL, a high byte and
    // '<'. Joining them and cutting at a random point lands inside prefixes, numbers and
    // overflowing digit runs. A NUL before the cut must stop the in-place read just as it ends the
    // copy's C string.
    const std::string pieces[] = {" ", "\t", "\v", "+", "-", "0", "x", "X", "1", "9", "a", "f", "F", "g", "z",
                                  "7fffffff", "80000000", "2147483647", "2147483648", "99999999999",
                                  std::string(1, '\0'), "\x83", "\x83" "1", "<"};
    // Bases 1, 37 and -1 are out of range, so both forms must also agree on how they reject a
    // base.
    const int bases[] = {0, 2, 8, 10, 16, 36, 1, 37, -1};
    // The fixed seed makes every run produce the same 40000 inputs, so a failure reproduces.
    std::mt19937 random(7);
    for (int round = 0; round < 40000; ++round) {
        std::string in;
        const int count = static_cast<int>(random() % 7);
        for (int i = 0; i < count; ++i) in += pieces[random() % std::size(pieces)];
        // More bytes after the cut, which must not be read.
        const size_t cut = in.empty() ? 0 : random() % (in.size() + 1);
        const std::string copy = in.substr(0, cut);
        const int base = bases[random() % std::size(bases)];
        const char* after = nullptr;
        char* end = nullptr;
        // The bounded form takes begin and end pointers and reports where it stopped through a
        // `const char**`.
        const int32_t got = crt32::strtol(in.data(), in.data() + cut, &after, base);
        const int32_t want = crt32::strtol(copy.c_str(), &end, base);
        ASSERT_EQ(got, want) << testing::PrintToString(copy) << " base " << base;
        ASSERT_EQ(after - in.data(), end - copy.c_str()) << testing::PrintToString(copy) << " base " << base;
    }
    // An empty null range reads as 0 without touching the null end pointer.
    EXPECT_EQ(crt32::strtol(nullptr, nullptr, nullptr, 10), 0);
}

// `atol` and `atoi` must clamp like `strtol` rather than wrap. "4294967297" gives `INT32_MAX`, not
// 1. " 0x10" gives 0 because base 10 stops at 'x'. "12.7" stops at the point.
TEST(Strtol32, AtolAndAtoiClampToo) {
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {{"3000000000", INT32_MAX}, {"-3000000000", INT32_MIN}, {"12.7", 12}, {" 0x10", 0},
                 {"  -0", 0},               {"abc", 0},                 {"4294967297", INT32_MAX}};
    for (const auto& c : cases) {
        EXPECT_EQ(crt32::atol(c.text), c.value) << c.text;
        EXPECT_EQ(crt32::atoi(c.text), c.value) << c.text;
    }
}

// Only plain decimal with an optional exponent is read. "1e" and "1e+" end after the "1" because
// an exponent without digits is not consumed. "0x10" reads just the "0". "inf" and "nan" read
// nothing, and "+3,5" stops at the comma.
TEST(Atof, ReadsDecimalTextOnly) {
    struct Case {
        const char* text;
        double value;
        int end;
    } cases[] = {
        {"139.745679", 139.745679, 10},
        {"  -35.5abc", -35.5, 7},
        {"1e3", 1000.0, 3},
        {"2.5E-1x", 0.25, 6},
        {"1e", 1.0, 1},
        {"1e+", 1.0, 1},
        {".5", 0.5, 2},
        {"5.", 5.0, 2},
        {".", 0.0, 0},
        {"+3,5", 3.0, 2},
        {"0x10", 0.0, 1},
        {"inf", 0.0, 0},
        {"nan", 0.0, 0},
        {"", 0.0, 0},
    };
    for (const auto& c : cases) {
        char* end = nullptr;
        EXPECT_DOUBLE_EQ(crt32::strtod(c.text, &end), c.value) << c.text;
        EXPECT_EQ(end - c.text, c.end) << c.text;
        EXPECT_DOUBLE_EQ(crt32::atof(c.text), c.value) << c.text;
    }
}

// "35.658100|-3|2009" is 9+1+2+1+4 = 17 characters. A 4-byte buffer holds "123" plus its NUL, yet
// the return value is the 6 characters the full output needs.
TEST(Snprintf, FormatsAndReportsTheFullLength) {
    char buf[32];
    EXPECT_EQ(crt32::snprintf(buf, sizeof buf, "%.6f|%d|%x", 35.6581, -3, 0x2009), 17);
    EXPECT_EQ(std::string(buf), "35.658100|-3|2009");
    char small[4];
    EXPECT_EQ(crt32::snprintf(small, sizeof small, "%d", 123456), 6);
    EXPECT_EQ(std::string(small), "123");
}

}  // namespace

// glibc's newlocale keeps the LOCPATH list it parses (once per call); that is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\nleak:__argz_create_sep\n"; }

namespace {

// A thread locale whose decimal point is ',' must change nothing. Such a locale is compiled for the
// test with localedef when the machine has the locale sources; otherwise the test is skipped.
class CommaLocale : public ::testing::Test {
protected:
    // Runs once for the suite. Any failure returns early with `s_locale` still null, which makes
    // `SetUp` skip each test. `LOCPATH` is set only around `newlocale`, so later locale lookups do
    // not search the temporary directory.
    static void SetUpTestSuite() {
        char dir[] = "/tmp/pinlore-locale-XXXXXX";
        if (!mkdtemp(dir)) return;
        s_dir = dir;
        std::string cmd = "localedef -i de_DE -f UTF-8 " + s_dir + "/de_DE.UTF-8 >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) return;
        setenv("LOCPATH", s_dir.c_str(), 1);
        s_locale = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
        unsetenv("LOCPATH");
    }
    // Frees the locale and removes the temporary directory only if they were made.
    static void TearDownTestSuite() {
        if (s_locale) freelocale(s_locale);
        if (!s_dir.empty()) std::system(("rm -rf " + s_dir).c_str());
    }
    // `uselocale` returns the previous thread locale, which is kept so `TearDown` can restore it.
    // The `std::snprintf` probe proves the comma locale really governs the C library before the
    // crt32 checks mean anything.
    void SetUp() override {
        if (!s_locale) GTEST_SKIP() << "no comma-decimal locale could be built here";
        m_old = uselocale(s_locale);
        char probe[8];
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        ASSERT_STREQ(probe, "1,5") << "the test locale is not in effect";
    }
    void TearDown() override {
        if (m_old) uselocale(m_old);
    }
    static inline std::string s_dir;
    static inline locale_t s_locale = nullptr;
    locale_t m_old = nullptr;
};

// `CString` formatting and crt32 must still write '.'. `atof` must still stop at ','; "35,25"
// reads as 35.
TEST_F(CommaLocale, NumbersIgnoreTheProcessLocale) {
    CString s;
    s.Format("%.6f|%f|%d", 139.5, 0.25, 1234567);
    EXPECT_STREQ(s, "139.500000|0.250000|1234567");
    s.AppendFormat("|%.1f", 2.5);
    EXPECT_STREQ(s, "139.500000|0.250000|1234567|2.5");
    char buf[16];
    crt32::snprintf(buf, sizeof buf, "%.2f", 35.25);
    EXPECT_STREQ(buf, "35.25");
    EXPECT_DOUBLE_EQ(crt32::atof("35.25"), 35.25);
    EXPECT_DOUBLE_EQ(crt32::atof("35,25"), 35.0);
}

}  // namespace
