/*
 * Tests for reading and writing points as CSV and JSON through streams and through files whose
 * extension picks the format. Sample() builds a two-point store that serves as input for round
 * trips and as the state a failing read must leave as it was. Exact-byte tests pin the output of
 * WritePoints, and table-driven tests pin each error message ReadPoints gives. Two stream buffers
 * defined here stand in for a disk that fails on write and a device that fails on read. Files are
 * made under a temp folder named by pid and removed at the end.
 */
#include "host/point_io.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

using namespace pinlore::host;

namespace {

// Builds a store with a GUID, a source time and one point full of hard text: a comma and quotes in
// the name, CRLF and a literal backslash-n in the comment, a negative Mark and a date-time. A
// second point with only Id and Name checks that unset fields come back unset.
PointStore Sample() {
    PointStore s;
    s.navi_guid = "BEA22920-DAFF-4836-8C34-10BE26655897";
    s.source_time = SYSTEMTIME{2024, 3, 0, 9, 8, 7, 6, 0};
    Point a;
    a.SetInt(Field::Id, 1);
    a.SetInt(Field::SaveFlag, 0);
    a.SetText(Field::Name, "東京タワー, \"本館\"");
    a.SetText(Field::Reading, "トウキョウタワー");
    a.SetText(Field::Comment, "一行目\r\n二行目\\n");
    a.SetText(Field::Latitude, "35.658581");
    a.SetInt(Field::Mark, -3);
    a.SetDateTime({2024, 1, 2, 3, 4, 5});
    Point b;
    b.SetInt(Field::Id, 2);
    b.SetText(Field::Name, "ソ\\");  // trail byte 0x5C
    s.points = {a, b};
    return s;
}

// A failed write is recorded as a test failure, but whatever reached the stream is still returned,
// so the caller's comparison shows the bytes.
std::string Write(const PointStore& s, PointFormat f) {
    std::ostringstream out;
    std::string error;
    EXPECT_TRUE(WritePoints(s, f, out, &error)) << error;
    return out.str();
}

}  // namespace

TEST(HostPointIo, RoundTripKeepsEveryFieldAndWhatIsUnset) {
    PointStore s = Sample();
    for (PointFormat f : {PointFormat::Csv, PointFormat::Json}) {
        SCOPED_TRACE(f == PointFormat::Csv ? "csv" : "json");
        std::istringstream in(Write(s, f));
        PointStore back;
        std::string error;
        ASSERT_TRUE(ReadPoints(in, f, back, &error)) << error;
        ASSERT_EQ(back.points.size(), 2u);
        // The first point is compared whole; for the second, only its absent SaveFlag and its
        // backslash-ending name are checked.
        EXPECT_EQ(back.points[0], s.points[0]);
        EXPECT_FALSE(back.points[1].Has(Field::SaveFlag));
        EXPECT_EQ(back.points[1].Text(Field::Name), "ソ\\");
        if (f == PointFormat::Json) {
            EXPECT_EQ(back.navi_guid, s.navi_guid);
            ASSERT_TRUE(back.source_time);
            EXPECT_EQ(back.source_time->wYear, 2024);
            EXPECT_EQ(back.source_time->wDay, 9);
            EXPECT_EQ(back.source_time->wSecond, 6);
        }
    }
}

TEST(HostPointIo, CsvBytesAreUtf8WithUsedColumnsOnly) {
    PointStore s;
    Point p;
    p.SetInt(Field::Id, 7);
    p.SetText(Field::Name, "駅,北口");
    p.SetDateTime({2023, 12, 31, 23, 59, 0});
    s.points.push_back(p);
    // Only the columns some point uses appear, in the order Id, Name, DateTime. The name holds a
    // comma, so it is quoted, and every line ends in CRLF.
    EXPECT_EQ(Write(s, PointFormat::Csv),
              "Id,Name,DateTime\r\n7,\"\xE9\xA7\x85,\xE5\x8C\x97\xE5\x8F\xA3\",2023-12-31 23:59:00\r\n");
}

TEST(HostPointIo, JsonBytesHaveNumbersForIdAndInts) {
    PointStore s;
    s.navi_guid = "G";
    Point p;
    p.SetInt(Field::Id, 7);
    p.SetInt(Field::Mark, -3);
    p.SetText(Field::Name, "駅");
    p.SetDateTime({2023, 12, 31, 23, 59, 0});
    s.points.push_back(p);
    // Id and Mark are written as bare numbers, while text and the date-time are strings. Each
    // point is one object on a line of its own, indented four spaces.
    EXPECT_EQ(Write(s, PointFormat::Json),
              "{\n  \"naviGuid\": \"G\",\n  \"points\": [\n    {\"Id\": 7, \"Mark\": -3, \"Name\": \"\xE9\xA7\x85\", "
              "\"DateTime\": \"2023-12-31 23:59:00\"}\n  ]\n}\n");
}

TEST(HostPointIo, ReadErrorsNameTheReason) {
    struct Case {
        PointFormat format;
        const char* text;
        const char* reason;
    } cases[] = {
        {PointFormat::Csv, "Id,Colour\r\n1,red\r\n", "unknown column \"Colour\""},
        {PointFormat::Csv, "Id,Name\r\nx,a\r\n", "not a whole number: Id"},
        {PointFormat::Csv, "DateTime\r\n2024-01-02\r\n", "not a date-time"},
        {PointFormat::Csv, "Name\r\n\"open\r\n", "unterminated"},
        {PointFormat::Csv, "Name\r\na,b\r\n", "more cells"},
        // A file cut in the middle of a row: that row is no point.
        {PointFormat::Csv, "Name,Latitude,Longitude\r\nA,35.1", "CSV: row 2 ends early (2 of 3 cells)"},
        {PointFormat::Csv, "Name,Latitude\r\nA,1\r\nB", "CSV: row 3 ends early (1 of 2 cells)"},
        {PointFormat::Csv, "Name,Latitude\r\nA,1\r\nB,\r\nC", "CSV: row 4 ends early"},
        {PointFormat::Csv, "Name\r\n\xF0\x9F\x98\x80\r\n", "no CP932 form in Name"},
        {PointFormat::Csv, "", "no header"},
        {PointFormat::Json, "{\"points\": [", "syntax error"},
        {PointFormat::Json, "{\"points\": []} {}", "syntax error"},  // anything but blanks after the document
        {PointFormat::Json, "{\"points\": [{\"Name\": 5}]}", "Name is not a field of whole numbers"},
        {PointFormat::Json, "{\"points\": [{\"Id\": 1.5}]}", "Id is not a field of whole numbers"},
        {PointFormat::Json, "{\"points\": [{\"Id\": 1e12}]}", "Id is not a field of whole numbers"},
        {PointFormat::Json, "{\"points\": [{\"Colour\": \"red\"}]}", "unknown field \"Colour\""},
        {PointFormat::Json, "{\"points\": [{\"Name\": \"\\ud800\"}]}", "syntax error"},
        // A raw control character inside a string, the last one below the space included.
        {PointFormat::Json, "{\"points\": [{\"Name\": \"a\tb\"}]}", "syntax error"},
        {PointFormat::Json, "{\"points\": [{\"Name\": \"a\nb\"}]}", "syntax error"},
        {PointFormat::Json, "{\"points\": [{\"Name\": \"a\x1f\"}]}", "syntax error"},
        {PointFormat::Json, "{\"naviGuid\": \"\x01\", \"points\": []}", "syntax error"},
        // A date-time with anything after it is no date-time, and not one cut short.
        {PointFormat::Csv, "DateTime\r\n2024-04-01 09:00:00 JST\r\n", "not a date-time"},
        {PointFormat::Json, "{\"points\": [{\"DateTime\": \"2024-04-01 09:00:00 JST\"}]}", "not a date-time"},
        {PointFormat::Json, "{\"sourceFileTime\": \"2024-04-01 09:00:00Z\", \"points\": []}",
         "sourceFileTime is not a date-time"},
        {PointFormat::Json, "[]", "not an object"},
        {PointFormat::Json, "{}", "no points"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PointStore s = Sample();
        std::istringstream in(c.text);
        std::string error;
        EXPECT_FALSE(ReadPoints(in, c.format, s, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(s.points.size(), 2u);  // unchanged on failure
    }
}

// A whole-number field holds a 32-bit number: both ends are read as they are, one beyond either is refused.
TEST(HostPointIo, WholeNumbersTakeTheWhole32BitRangeAndNoMore) {
    struct Case {
        const char* number;
        std::optional<int> value;  // nullopt: refused
    } cases[] = {
        {"-2147483648", INT32_MIN}, {"2147483647", INT32_MAX}, {"-2147483649", std::nullopt},
        {"2147483648", std::nullopt}, {"0", 0},
    };
    // Each value is tried as an Id and as a Mark column in both formats: 5 values by 2 fields by 2
    // formats makes 20 reads.
    for (const Case& c : cases) {
        for (const char* field : {"Id", "Mark"}) {
            for (PointFormat f : {PointFormat::Json, PointFormat::Csv}) {
                // JSON puts the number bare into one point object; CSV makes a one-column file
                // headed by the field name.
                const std::string text =
                    f == PointFormat::Json
                        ? std::string("{\"points\": [{\"") + field + "\": " + c.number + "}]}"
                        : std::string(field) + "\r\n" + c.number + "\r\n";
                SCOPED_TRACE(text);
                std::istringstream in(text);
                PointStore s;
                std::string error;
                const bool read = ReadPoints(in, f, s, &error);
                EXPECT_EQ(read, c.value.has_value()) << error;
                if (read && c.value) {
                    ASSERT_EQ(s.points.size(), 1u);
                    EXPECT_EQ(s.points[0].Int(*FieldByName(field)), *c.value);
                } else if (!read) {
                    EXPECT_NE(error.find(field), std::string::npos) << error;
                }
            }
        }
    }
}

// A cell holding a separator, a quote or a line break of either kind stays one cell of one row.
TEST(HostPointIo, CsvCellsThatWouldSplitARowAreQuoted) {
    // Each text holds a character that would end a cell or a row unless quoted.
    for (const char* text : {"a\nb", "a\rb", "a,b", "a\"b", "\"", "\n"}) {
        SCOPED_TRACE(text);
        PointStore s;
        Point p;
        p.SetText(Field::Comment, text);
        p.SetInt(Field::Id, 1);
        // Two copies of the point: the second reads back right only if the first row ends exactly
        // where it should.
        s.points = {p, p};
        std::istringstream in(Write(s, PointFormat::Csv));
        PointStore back;
        std::string error;
        ASSERT_TRUE(ReadPoints(in, PointFormat::Csv, back, &error)) << error;
        EXPECT_EQ(back.points, s.points);
    }
}

// As spreadsheet programs save it: the byte-order mark is no part of the first column's name.
TEST(HostPointIo, CsvWithAByteOrderMarkIsRead) {
    // Three byte-order-mark bytes come before "Name"; the column must still be found, and its cell
    // read as the name.
    std::istringstream in("\xEF\xBB\xBFName,Id\r\n\xE9\xA7\x85,4\r\n");
    PointStore s;
    std::string error;
    ASSERT_TRUE(ReadPoints(in, PointFormat::Csv, s, &error)) << error;
    ASSERT_EQ(s.points.size(), 1u);
    EXPECT_EQ(s.points[0].Text(Field::Name), "駅");
    EXPECT_EQ(s.points[0].Int(Field::Id), 4);
}

// Hand-written files name fields in any case.
TEST(HostPointIo, FieldNamesAreReadInAnyCase) {
    for (auto [format, text] : {std::pair{PointFormat::Csv, "id,NAME\r\n3,x\r\n"},
                                std::pair{PointFormat::Json, "{\"points\": [{\"id\": 3, \"NAME\": \"x\"}]}"}}) {
        SCOPED_TRACE(text);
        std::istringstream in(text);
        PointStore s;
        std::string error;
        ASSERT_TRUE(ReadPoints(in, format, s, &error)) << error;
        ASSERT_EQ(s.points.size(), 1u);
        EXPECT_EQ(s.points[0].Int(Field::Id), 3);
        EXPECT_EQ(s.points[0].Text(Field::Name), "x");
    }
}

namespace {

// An output that takes bytes into its buffer and fails when they are to go out, as a full disk does: a text that
// fits the buffer fails only at the flush.
class FailingOutput : public std::streambuf {
public:
    // The put area is the whole buffer: writes fill it, overflow refuses once it is full, and sync
    // refuses at the flush.
    explicit FailingOutput(size_t buffer) : buffer_(buffer) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }

protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
    int sync() override { return -1; }

private:
    std::vector<char> buffer_;
};

}  // namespace

TEST(HostPointIo, AFailedWriteIsReported) {
    for (PointFormat f : {PointFormat::Csv, PointFormat::Json}) {
        // 65536 bytes holds the whole sample, so the failure shows only at the flush; 16 bytes
        // fills within the first line, so overflow fails mid-write. Both must report "write
        // failed".
        for (size_t buffer : {size_t{1} << 16, size_t{16}}) {
            SCOPED_TRACE(std::string(f == PointFormat::Csv ? "csv " : "json ") + std::to_string(buffer));
            FailingOutput failing(buffer);
            std::ostream out(&failing);
            std::string error;
            EXPECT_FALSE(WritePoints(Sample(), f, out, &error));
            EXPECT_EQ(error, "write failed");
        }
    }
}

TEST(HostPointIo, JsonUnicodeEscapesBecomeCp932) {
    std::istringstream in("{\"naviGuid\": \"S0\", \"points\": [{\"Name\": \"\\u6771\\u4eac\", \"Group\": null}]}");
    PointStore s;
    std::string error;
    ASSERT_TRUE(ReadPoints(in, PointFormat::Json, s, &error)) << error;
    EXPECT_EQ(s.navi_guid, "S0");
    EXPECT_EQ(s.points.at(0).Text(Field::Name), "東京");
    EXPECT_FALSE(s.points[0].Has(Field::Group));
}

TEST(HostPointIo, NonCp932BytesAreRefusedOnSaveAndReplacedForDisplay) {
    PointStore s;
    Point p;
    // WritePoints must refuse this text and name point 1 and the field. The strict converter gives
    // nothing back, while the lossy one puts a replacement sequence where the bad byte was.
    p.SetText(Field::Name, "a\x80z");
    s.points.push_back(p);
    std::ostringstream out;
    std::string error;
    EXPECT_FALSE(WritePoints(s, PointFormat::Csv, out, &error));
    EXPECT_NE(error.find("point 1: Name"), std::string::npos) << error;
    EXPECT_FALSE(Cp932ToUtf8("a\x80z"));
    EXPECT_EQ(Cp932ToUtf8Lossy("a\x80z"), "a\xEF\xBF\xBDz");
    EXPECT_EQ(Cp932ToUtf8Lossy("ア\x83"), "\xE3\x82\xA2\xEF\xBF\xBD");  // cut double-byte character at the end
}

TEST(HostPointIo, FilesPickTheFormatByExtension) {
    // The pid in the folder name keeps test runs going at the same time apart.
    auto dir = std::filesystem::temp_directory_path() / ("host_point_io_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    PointStore s = Sample();
    std::string error;
    // The upper-case ".CSV" still picks CSV, so the extension is matched in any case.
    for (const char* name : {"p.CSV", "p.json"}) {
        std::string path = (dir / name).string();
        ASSERT_TRUE(SavePointsFile(s, path, &error)) << error;
        PointStore back;
        ASSERT_TRUE(LoadPointsFile(path, back, &error)) << error;
        EXPECT_EQ(back.points, s.points);
    }
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 2u);  // no temporary left beside them
    EXPECT_FALSE(SavePointsFile(s, (dir / "p.txt").string(), &error));
    EXPECT_NE(error.find("not a .csv or .json"), std::string::npos);
    PointStore back;
    EXPECT_FALSE(LoadPointsFile((dir / "missing.csv").string(), back, &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
    // A text the file cannot carry names the file it was for, and nothing is written.
    PointStore bad;
    Point lone;
    lone.SetText(Field::Name, "\x82");  // a lead byte alone is no CP932 text
    bad.points.push_back(lone);
    for (const char* name : {"bad.csv", "bad.json"}) {
        const std::string path = (dir / name).string();
        EXPECT_FALSE(SavePointsFile(bad, path, &error));
        EXPECT_EQ(error, path + ": point 1: Name has bytes that are not CP932");
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // A device is never read: /dev/zero has no end.
    for (const char* device : {"/dev/zero", "/dev/null"}) {
        // This overload is given the format outright, so the device is refused for being a device,
        // not for its name.
        EXPECT_FALSE(LoadPointsFile(device, PointFormat::Csv, back, &error));
        EXPECT_EQ(error, std::string("cannot read ") + device + ": it is a device, not a file or a pipe");
    }
    std::filesystem::remove_all(dir);
}

// A header that is no CSV's (a binary file, read as one long cell) is named by its start alone, cut where a
// character begins.
TEST(HostPointIo, AnUnknownColumnIsNamedByItsStart) {
    // Names are cut at 40 bytes without splitting a character. With 39 x's, a 3-byte character
    // would need 42 bytes, so the cut falls at 39. With 37 x's it ends at exactly 40 and is kept,
    // with "..." after it because more follows. Exactly 40 bytes with nothing after gets no "...".
    const struct {
        std::string header;
        std::string named;
    } cases[] = {
        {std::string(40, 'x'), std::string(40, 'x')},
        {std::string(41, 'x'), std::string(40, 'x') + "..."},
        {std::string(39, 'x') + "\xE9\xA7\x85" + std::string(80000, '\0'), std::string(39, 'x') + "..."},
        {std::string(38, 'x') + "\xE9\xA7\x85" + "yy", std::string(38, 'x') + "..."},
        {std::string(37, 'x') + "\xE9\xA7\x85" + "yy", std::string(37, 'x') + "\xE9\xA7\x85..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        // A valid data row follows, so the only fault is the header.
        std::istringstream in(c.header + "\r\n1\r\n");
        PointStore s;
        std::string error;
        EXPECT_FALSE(ReadPoints(in, PointFormat::Csv, s, &error));
        EXPECT_EQ(error, "CSV: unknown column \"" + c.named + "\"");
    }
}

namespace {

// Hands out its bytes, then fails as a device does: a stream buffer reports that by throwing.
class FailingBuffer : public std::streambuf {
public:
    // The get area is the given bytes. Once they are used up, underflow throws a failure carrying
    // EIO; std::istream catches an exception thrown by its buffer and sets badbit, which
    // ReadPoints must report as a failed read with the system's text.
    explicit FailingBuffer(std::string bytes) : bytes_(std::move(bytes)) {
        setg(bytes_.data(), bytes_.data(), bytes_.data() + bytes_.size());
    }

protected:
    int_type underflow() override {
        throw std::ios_base::failure("read", std::error_code(EIO, std::generic_category()));
    }

private:
    std::string bytes_;
};

}  // namespace

// A read that fails is no end of the file: neither the points before it nor a syntax error where it stopped.
TEST(HostPointIo, AFailedReadIsReportedAsSuch) {
    for (PointFormat format : {PointFormat::Csv, PointFormat::Json}) {
        SCOPED_TRACE(format == PointFormat::Csv ? "csv" : "json");
        std::ostringstream whole;
        ASSERT_TRUE(WritePoints(Sample(), format, whole, nullptr));
        // Half the written bytes stop mid-row or mid-object, where an end of file would instead
        // look like a short row or a syntax error.
        FailingBuffer failing(whole.str().substr(0, whole.str().size() / 2));
        std::istream in(&failing);
        PointStore s = Sample();
        s.navi_guid = "before";
        std::string error;
        EXPECT_FALSE(ReadPoints(in, format, s, &error));
        EXPECT_EQ(error, "read failed (Input/output error)");
        EXPECT_EQ(s.navi_guid, "before");  // the store stays as it was
    }
    auto dir = std::filesystem::temp_directory_path() / ("host_point_io_dir_" + std::to_string(::getpid()));
    // A folder named with a .csv extension: the format is known, but opening it fails with the
    // system's "Is a directory" text.
    std::filesystem::create_directories(dir / "folder.csv");
    PointStore s;
    std::string error;
    EXPECT_FALSE(LoadPointsFile((dir / "folder.csv").string(), s, &error));
    EXPECT_EQ(error, (dir / "folder.csv").string() + ": cannot open (Is a directory)");
    EXPECT_FALSE(LoadPointsFile((dir / "missing.json").string(), s, &error));
    EXPECT_EQ(error, (dir / "missing.json").string() + ": cannot open (No such file or directory)");
    std::filesystem::remove_all(dir);
}
