/*
 * Builds the pieces the Aspen and Hazel tests share. These are byte writers that lay out
 * little-endian file images, host points with known values together with what the readers should
 * give back for them, and checks for refused files, the clock-dependent header bytes and differing
 * bytes. A reader test fills a zeroed Bytes image with PutLe16, PutLe32, PutText and Fill, imports
 * it through NaviHost::Import, and compares the store's points against a RoundTripWant with
 * ExpectPoint. A writer test reads the exported file back, masks its write date into the expected
 * image with MaskWriteDate, and reports any mismatch with Diff.
 */
#include "navi_fixture.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace navi_test {

// Writes in binary, so a CRLF in the text reaches the file as it is.
void NaviHost::WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Clears the call log before each file, so the CommitPoint and SetNaviGuid counts belong to that
// file alone. It then imports a path that was never written.
void NaviHost::ExpectRefused(pinlore::host::Plugin& plugin, const std::string& ext, const std::vector<BadFile>& files) {
    for (const BadFile& f : files) {
        SCOPED_TRACE(f.what);
        host_.ClearCalls();
        EXPECT_EQ(Import(plugin, "bad" + ext, f.bytes), FALSE);
        EXPECT_TRUE(Store().points.empty());
        EXPECT_EQ(host_.CountCalls("CommitPoint"), 0);
        EXPECT_EQ(host_.CountCalls("SetNaviGuid"), 0);
    }
    EXPECT_EQ(host_.ImportFile(plugin, PathOf("missing" + ext)), FALSE);
}

// Low byte first: 0x1234 becomes 34 12. vector::at throws on an offset past the image instead of
// growing it.
void PutLe16(Bytes& b, size_t at, unsigned v) {
    b.at(at) = static_cast<uint8_t>(v);
    b.at(at + 1) = static_cast<uint8_t>(v >> 8);
}

void PutLe32(Bytes& b, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}

// Copies the text's bytes only, with no terminator, so the field's end relies on the image being
// zero there.
void PutText(Bytes& b, size_t at, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) b.at(at + i) = static_cast<uint8_t>(text[i]);
}

void Fill(Bytes& b, size_t at, size_t n, uint8_t v) {
    for (size_t i = 0; i < n; ++i) b.at(at + i) = v;
}

// One degree is 3600 × 256 = 921600 units, rounded half up: 139.75 gives 128793600 and 35.5 gives
// 32716800.
uint32_t ArcUnits(double degrees) { return static_cast<uint32_t>(std::floor(degrees * 3600 * 256 + 0.5)); }

// Trail bytes 0x5C (ソ, 表) and 0x5B (ー) in the name, a half-width kana reading, full-width digits in the number.
Point Rich() {
    Point p;
    p.SetInt(Field::SaveFlag, 1);
    p.SetInt(Field::Group, 3);
    p.SetInt(Field::Mark, 12);
    p.SetText(Field::Name, "  ソース表示\t ");
    p.SetText(Field::Reading, "ｿｰｽ ﾋｮｳｼﾞ");
    p.SetText(Field::Tel, "０３ー１２３４ー５６７８");
    p.SetInt(Field::Sound, 2);
    p.SetInt(Field::Direction, 1);
    p.SetText(Field::DirectionAngle, "90");
    p.SetInt(Field::TollRoad, 1);
    p.SetText(Field::Latitude, "35.5");
    p.SetText(Field::Longitude, "139.75");
    p.SetDateTime({2009, 3, 7, 10, 20, 30});
    p.SetInt(Field::Mark3D, 5);
    p.SetInt(Field::Mark3DSize, 3);
    p.SetInt(Field::Mark3DAngle, 7);
    p.SetText(Field::ImageFile, "map.BMP");
    // The backslash-n here is the two-character escape that the DAT writer turns into CRLF in the
    // memo file.
    p.SetText(Field::Comment, "first\\nソ表");
    return p;
}

// Out-of-range values and empty texts: every default of the writer.
Point Plain() {
    Point p;
    p.SetInt(Field::Group, 11);
    p.SetInt(Field::Mark, 55);
    // The name is set to empty rather than left unset, so the writer's replacement for an empty
    // name is what gets tested.
    p.SetText(Field::Name, "");
    p.SetInt(Field::Sound, 11);
    p.SetInt(Field::Direction, 0);
    p.SetInt(Field::TollRoad, 1);
    p.SetText(Field::Latitude, "35.681236");
    p.SetText(Field::Longitude, "139.767125");
    p.SetText(Field::ImageFile, "map.jpg");
    p.SetInt(Field::Mark3DSize, 9);
    return p;
}

Point Noted(const std::string& memo) {
    Point p = Plain();
    // An empty memo leaves Comment unset instead of setting it to "".
    if (!memo.empty()) p.SetText(Field::Comment, memo);
    return p;
}

std::vector<std::string> Comments(const pinlore::host::PointStore& store) {
    std::vector<std::string> comments;
    for (const Point& p : store.points) {
        const std::string text = TextOf(p, Field::Comment);
        // "<unset>" is TextOf's answer for a point without the field.
        comments.push_back(text == "<unset>" ? "" : text);
    }
    return comments;
}

std::map<std::string, std::string> FilesIn(const std::string& folder) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    // The error_code overload ends the loop at once when the folder is missing, leaving the map
    // empty. Symlinks are checked first because is_directory follows a link.
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        std::string& entry = files[e.path().filename().string()];
        if (e.is_symlink()) {
            entry = "<link>";
        } else if (e.is_directory()) {
            entry = "<folder>";
        } else {
            std::ifstream in(e.path(), std::ios::binary);
            entry.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    return files;
}

Point Unsaved() {
    Point p = Rich();
    p.SetInt(Field::SaveFlag, 0);
    return p;
}

Point Edges() {
    Point p = Plain();
    // The reading is in hiragana; EdgesRead() expects it back in katakana.
    p.SetText(Field::Name, "ﾃｽﾄ[1]\\");
    p.SetText(Field::Reading, "てすと");
    p.SetText(Field::Tel, "090-0000-1111");
    p.SetInt(Field::Group, 10);
    p.SetInt(Field::Mark, 54);
    p.SetInt(Field::Sound, 10);
    p.SetInt(Field::Mark3D, 53);
    p.SetInt(Field::Mark3DSize, 4);
    p.SetInt(Field::Mark3DAngle, 63);
    p.SetInt(Field::Direction, 1);
    p.SetText(Field::DirectionAngle, "359");
    p.SetInt(Field::TollRoad, 0);
    p.SetDateTime({2024, 12, 31, 23, 59, 59});
    return p;
}

RoundTripWant RichRead() {
    // Latitude and longitude come back with six decimals. The name comes back trimmed and the
    // reading widened, as in RichInFile().
    return {3, 12, 2, 5, 3, 7, 1, 1, "ソース表示", "ソース　ヒョウジ", "03-1234-5678", "35.500000", "139.750000", "90",
            "map.BMP", "first\\nソ表", {2009, 3, 7, 10, 20, 30}};
}

RoundTripWant EdgesRead() {
    // A toll of -1 means the reader sets no toll field for Edges()'s 0. The image and comment are
    // empty because Edges() writes no image name and has no comment.
    return {10, 54, 10, 53, 4, 63, 1, -1, "ﾃｽﾄ[1]\\", "テスト", "090-0000-1111", "35.681236", "139.767125", "359",
            "", "", {2024, 12, 31, 23, 59, 59}};
}

void ExpectPoint(const Point& p, const RoundTripWant& w) {
    EXPECT_EQ(IntOf(p, Field::Group), w.group);
    EXPECT_EQ(IntOf(p, Field::Mark), w.mark);
    EXPECT_EQ(IntOf(p, Field::Sound), w.sound);
    EXPECT_EQ(IntOf(p, Field::Mark3D), w.mark3d);
    EXPECT_EQ(IntOf(p, Field::Mark3DSize), w.size);
    EXPECT_EQ(IntOf(p, Field::Mark3DAngle), w.angle);
    EXPECT_EQ(IntOf(p, Field::Direction), w.direction);
    // The toll is compared through value_or(-1), so a missing field matches a want of -1.
    EXPECT_EQ(IntOf(p, Field::TollRoad).value_or(-1), w.toll);
    EXPECT_EQ(TextOf(p, Field::Name), w.name);
    EXPECT_EQ(TextOf(p, Field::Reading), w.reading);
    EXPECT_EQ(TextOf(p, Field::Tel), w.tel);
    EXPECT_EQ(TextOf(p, Field::Latitude), w.lat);
    EXPECT_EQ(TextOf(p, Field::Longitude), w.lon);
    EXPECT_EQ(TextOf(p, Field::DirectionAngle), w.angleText);
    EXPECT_EQ(TextOf(p, Field::ImageFile), w.image);
    EXPECT_EQ(TextOf(p, Field::Comment), w.comment);
    EXPECT_EQ(p.GetDateTime(), w.date);
}

void ExpectPlainRead(const Point& q, const DateTime& fileDate) {
    // This point is second in its file, so the reader gives it id 2.
    EXPECT_EQ(TextOf(q, Field::Id), "2");
    EXPECT_EQ(TextOf(q, Field::Name), "無題");
    EXPECT_EQ(IntOf(q, Field::Group), 0);
    EXPECT_EQ(IntOf(q, Field::Mark), 0);
    EXPECT_EQ(IntOf(q, Field::Mark3D), 0);
    EXPECT_EQ(IntOf(q, Field::Mark3DSize), 2);
    EXPECT_EQ(IntOf(q, Field::Mark3DAngle), 0);
    EXPECT_EQ(IntOf(q, Field::Sound), 1);
    EXPECT_EQ(TextOf(q, Field::DirectionAngle), "0");
    EXPECT_FALSE(q.Has(Field::TollRoad));
    EXPECT_FALSE(q.Has(Field::Direction));
    EXPECT_FALSE(q.Has(Field::Comment));
    EXPECT_EQ(TextOf(q, Field::Reading), "");
    EXPECT_EQ(TextOf(q, Field::Tel), "");
    EXPECT_EQ(TextOf(q, Field::ImageFile), "");
    // Date bytes of zero fail the check: the file's time takes their place.
    EXPECT_EQ(q.GetDateTime(), fileDate);
}

// Packs the two lowest decimal digits into one byte each: 24 becomes 0x24, and 2009 % 100 = 9
// becomes 0x09.
uint8_t Bcd(int v) { return static_cast<uint8_t>((v / 10 % 10) << 4 | v % 10); }

// Header bytes 18 and 19 must hold the current year's low and high two digits in BCD (2009 would
// give 0x09, 0x20). Bytes 16 to 23 are then copied from got into want, so that a later comparison
// ignores the clock.
void MaskWriteDate(const Bytes& got, Bytes& want, size_t header) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // A failed ASSERT returns from this function before any byte is read or copied.
    ASSERT_GE(got.size(), header + 40);
    EXPECT_EQ(got[header + 18], Bcd((local.tm_year + 1900) % 100));
    EXPECT_EQ(got[header + 19], Bcd((local.tm_year + 1900) / 100));
    std::memcpy(&want.at(header + 16), &got[header + 16], 8);
}

void WINAPI KeepText(char*, int) {}
BOOL WINAPI AcceptTel(LPCSTR) { return TRUE; }


std::optional<int> IntOf(const Point& p, Field f) { return p.Int(f); }

// The result starts with a size line when the sizes differ. It then compares only the common
// length and lists at most 12 differing offsets.
std::string Diff(const Bytes& got, const Bytes& want) {
    std::string out;
    if (got.size() != want.size()) out += "size " + std::to_string(got.size()) + " != " + std::to_string(want.size()) + "\n";
    int shown = 0;
    for (size_t i = 0; i < got.size() && i < want.size() && shown < 12; ++i) {
        if (got[i] == want[i]) continue;
        char line[64];
        std::snprintf(line, sizeof line, "%zu: %02X != %02X\n", i, got[i], want[i]);
        out += line;
        ++shown;
    }
    return out;
}

}  // namespace navi_test
