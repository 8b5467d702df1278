// pinhost as a person runs it: verbs, exit codes and one-line reasons, with the stand-in plug-in.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "pinhost_outcome.h"

namespace fs = std::filesystem;

namespace {

struct PinhostCli : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("pinhost_cli_" + std::to_string(::getpid()));
    void SetUp() override {
        fs::create_directories(dir);
        std::ofstream(dir / "in.fake") << "x";
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Command(const std::string& args) {
        return "PINHOST_PLUGIN_DIR='" + std::string(FAKE_PLUGIN_DIR) + "' '" + PINHOST + "' --registry '" +
               (dir / "registry.reg").string() + "' " + args;
    }
    Outcome Pinhost(const std::string& args) { return RunIn(dir, Command(args)); }
};

}  // namespace

TEST_F(PinhostCli, VerbsAnswerWithExitCodeAndReason) {
    struct Case {
        const char* args;
        int code;
        const char* out;  // expected in stdout
        const char* err;  // expected in stderr; a failure is one line "pinhost: <reason>"
    } cases[] = {
        {"--help", 0, "verbs:", ""},
        {"", 2, "", "usage: pinhost"},
        {"frobnicate", 2, "", "pinhost: unknown verb \"frobnicate\""},
        {"import --help", 0, "usage: pinhost import PLUGIN FILE", ""},
        {"convert --help", 0, "usage: pinhost convert --from A IN --to B OUT", ""},
        {"import fake_plugin", 2, "", "pinhost: missing arguments"},
        {"import fake_plugin in.fake --yaml", 2, "", "pinhost: unknown option --yaml"},
        {"import fake_plugin in.fake -y", 2, "", "pinhost: unknown option -y"},
        // A negative number is a value, not an option.
        {"import fake_plugin -33.8", 1, "", "pinhost: -33.8: cannot open (No such file or directory)\n"},
        {"import fake_plugin -.5", 1, "", "pinhost: -.5: cannot open (No such file or directory)\n"},
        {"import fake_plugin -5", 1, "", "pinhost: -5: cannot open (No such file or directory)\n"},
        // A lone dash is not standard input: that is /dev/stdin.
        {"import fake_plugin -", 2, "", "pinhost: - is not standard input or output here: name /dev/stdin or "
                                        "/dev/stdout, or ./- for a file called -\n"},
        {"import fake_plugin ./-", 1, "", "pinhost: ./-: cannot open (No such file or directory)\n"},
        // "help VERB" is "VERB --help".
        {"help import", 0, "usage: pinhost import PLUGIN FILE", ""},
        {"help convert", 0, "usage: pinhost convert --from A IN --to B OUT", ""},
        {"help frobnicate", 2, "", "pinhost: unknown verb \"frobnicate\""},
        {"help", 0, "verbs:", ""},
        {"import -h", 0, "usage: pinhost import PLUGIN FILE", ""},
        {"import fake_plugin in.fake --answer", 2, "", "pinhost: --answer needs a value\n"},
        {"import fake_plugin in.fake in.fake", 2, "", "pinhost: too many arguments\n"},
        // A plug-in is named by its file name or its display name, in any case.
        {"import FAKE_PLUGIN in.fake --csv", 0, "Id,Name\r\n1,in.fake\r\n", ""},
        {"import fake in.fake --csv", 0, "Id,Name\r\n1,in.fake\r\n", ""},
        {"import fake_plugin missing.fake", 1, "", "pinhost: missing.fake: cannot open (No such file or directory)\n"},
        {"import NoSuchPlugin in.fake", 1, "", "pinhost: no plug-in \"NoSuchPlugin\""},
        {"import fake_plugin in.fake", 0, "2 points, navigation identity FAKE\n#  Id  Name\n0  1   in.fake\n1  2\n", ""},
        {"import Fake in.fake --csv", 0, "Id,Name\r\n1,in.fake\r\n2,\r\n", ""},
        {"import fake_plugin in.fake --json", 0, "\"naviGuid\": \"FAKE\"", ""},
        // One output form at a time, in either order.
        {"import fake_plugin in.fake --csv --json", 2, "", "pinhost: --csv and --json exclude each other\n"},
        {"import fake_plugin in.fake --json --csv", 2, "", "pinhost: --csv and --json exclude each other\n"},
        {"export fake_plugin nothing.csv out.fake", 1, "", "pinhost: nothing.csv: cannot open (No such file or directory)\n"},
        {"plugins", 1, "fake_plugin    Fake ", "pinhost: "},  // the two broken stand-ins are reported
        {"info fake_plugin", 0, "Display name:   Fake\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Outcome r = Pinhost(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        if (c.code == 1) {
            EXPECT_EQ(r.err.rfind("pinhost: ", 0), 0u) << r.err;
        }
    }
}

// A table cell is at most 32 bytes: a longer one is cut to 31 and marked "~", one of exactly 32 stays whole.
TEST_F(PinhostCli, TableCellsAreCutAtTheirLimit) {
    const std::string fits = std::string(27, 'n') + ".fake", over = std::string(28, 'o') + ".fake";
    for (const std::string& name : {fits, over}) {
        SCOPED_TRACE(name);
        std::ofstream(dir / name) << "x";
        Outcome r = Pinhost("import fake_plugin " + name);
        ASSERT_EQ(r.code, 0) << r.err;
        const std::string cell = name.size() <= 32 ? name : name.substr(0, 31) + "~";
        EXPECT_EQ(r.out, "2 points, navigation identity FAKE\n#  Id  Name\n0  1   " + cell + "\n1  2\n");
    }
}

// The call log is printed only when asked for; output that is no terminal never gets a progress line.
TEST_F(PinhostCli, TraceListsTheCallsIntoTheHost) {
    Outcome plain = Pinhost("convert --from fake_plugin in.fake --to csv out.csv");
    EXPECT_EQ(plain.code, 0);
    EXPECT_EQ(plain.err, "");
    Outcome traced = Pinhost("--trace convert --from fake_plugin in.fake --to csv out.csv");
    EXPECT_EQ(traced.code, 0);
    EXPECT_EQ(traced.out, plain.out);
    EXPECT_NE(traced.err.find("SetPointName(\"in.fake\")\nCommitPoint()\n"), std::string::npos) << traced.err;
    EXPECT_EQ(traced.err.find('\r'), std::string::npos);
}

TEST_F(PinhostCli, ConvertThroughTheHostsOwnFiles) {
    Outcome r = Pinhost("convert --from fake_plugin in.fake --to json points.json");
    ASSERT_EQ(r.code, 0) << r.err;
    r = Pinhost("convert --from JSON points.json --to csv points.csv");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Slurp(dir / "points.csv"), "Id,Name\r\n1,in.fake\r\n2,\r\n");
    // The stand-in cannot export: refused with the reason, nothing written.
    r = Pinhost("convert --from csv points.csv --to fake_plugin out.fake");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "pinhost: fake_plugin cannot export\n");
    EXPECT_FALSE(fs::exists(dir / "out.fake"));
    r = Pinhost("convert points.csv out.csv");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("needs --from and --to"), std::string::npos);
}

TEST_F(PinhostCli, UnreadableRegistryFileIsRefused) {
    std::ofstream(dir / "registry.reg") << "this is not a registry file\n[unterminated";
    Outcome r = Pinhost("import fake_plugin in.fake");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cannot read the registry file"), std::string::npos) << r.err;
    EXPECT_EQ(Slurp(dir / "registry.reg"), "this is not a registry file\n[unterminated");
}

// pinhost compare: which fields a copy of a point file kept, on small hand-written point files.
namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Point files are UTF-8 while this source's plain literals become CP932, hence u8 literals.
void Write(const fs::path& path, std::u8string_view text) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(text.data()),
                                                static_cast<std::streamsize>(text.size()));
}

// A point of a hand-made point file: a name ("" for none) and its place.
struct Place {
    const char* name;
    double lat, lon;
};

std::string PointFile(const std::vector<Place>& points) {
    std::string text = "{\"naviGuid\": \"G\", \"points\": [";
    for (size_t i = 0; i < points.size(); ++i) {
        text += i ? ",\n" : "\n";
        text += "{\"Id\": " + std::to_string(i + 1);
        if (*points[i].name) text += ", \"Name\": \"" + std::string(points[i].name) + "\"";
        char place[96];
        std::snprintf(place, sizeof place, ", \"Latitude\": \"%.6f\", \"Longitude\": \"%.6f\"}", points[i].lat,
                      points[i].lon);
        text += place;
    }
    return text + "]}";
}

// The cells of a printed table's rows, split where the header's columns start.
std::vector<std::vector<std::string>> TableCells(const std::string& table) {
    std::vector<std::string> lines = Lines(table);
    std::vector<std::vector<std::string>> rows;
    if (lines.empty()) return rows;
    std::vector<size_t> start;
    for (size_t i = 0; i < lines[0].size(); ++i)
        if (lines[0][i] != ' ' && (i == 0 || lines[0][i - 1] == ' ')) start.push_back(i);
    for (const std::string& line : lines) {
        std::vector<std::string> cells;
        for (size_t c = 0; c < start.size(); ++c) {
            const size_t width = c + 1 < start.size() ? start[c + 1] - start[c] : std::string::npos;
            std::string cell = start[c] < line.size() ? line.substr(start[c], width) : "";
            cell.erase(cell.find_last_not_of(' ') + 1);
            cells.push_back(cell);
        }
        rows.push_back(cells);
    }
    return rows;
}

// Two points; the second is one a format would leave out. Text fields in Japanese with CP932 trail bytes 0x5C, 0x5B.
constexpr std::u8string_view kOriginal = u8R"({"naviGuid": "G", "points": [
  {"Id": 1, "SaveFlag": 1, "Group": 3, "Mark": 12, "Name": "表参道ソフトクリーム", "Reading": "おもてさんどう",
   "Tel": "03-0000-0001", "Sound": 2, "Latitude": "35.681236", "Longitude": "139.767125",
   "DateTime": "2024-04-01 09:00:00", "Comment": "丸の内\\n八重洲"},
  {"Id": 2, "SaveFlag": 0, "Name": "能", "Zip": "100-0005", "Latitude": "43.062096", "Longitude": "141.354376",
   "DateTime": "2024-05-12 13:30:00"}]})";

}  // namespace

TEST_F(PinhostCli, CompareMarksEachFieldKeptChangedOrLost) {
    Write(dir / "original.json", kOriginal);
    // Everything as it was, Id renumbered and fields the original lacks added: all kept.
    Write(dir / "same.json", u8R"({"naviGuid": "X", "points": [
      {"Id": 7, "SaveFlag": 1, "Group": 3, "Mark": 12, "Name": "表参道ソフトクリーム", "Reading": "おもてさんどう",
       "Tel": "03-0000-0001", "Sound": 2, "Latitude": "35.681236", "Longitude": "139.767125", "Area": "関東",
       "DateTime": "2024-04-01 09:00:00", "Comment": "丸の内\\n八重洲"},
      {"Id": 8, "SaveFlag": 0, "Name": "能", "Zip": "100-0005", "Latitude": "43.062096", "Longitude": "141.354376",
       "DateTime": "2024-05-12 13:30:00"}]})");
    // The unsaved point left out; coordinates rounded, text cut, reading rewritten, Tel emptied, Group and Comment
    // gone, the date the file's own time; Sound changed.
    Write(dir / "lossy.json", u8R"({"naviGuid": "X", "sourceFileTime": "2026-01-02 03:04:05", "points": [
      {"Id": 1, "SaveFlag": 1, "Mark": 12, "Name": "表参道ソフト", "Reading": "オモテサンドウ", "Tel": "",
       "Sound": 1, "Latitude": "35.681222", "Longitude": "139.767139", "DateTime": "2026-01-02 03:04:05"}]})");
    // A date that is neither the original's nor the file's time is changed, not lost; the copy's one point sits at
    // the second original's place, so the first is passed over.
    Write(dir / "moved.json", u8R"({"naviGuid": "X", "sourceFileTime": "2026-01-02 03:04:05", "points": [
      {"Id": 1, "Name": "能", "Latitude": "43.062096", "Longitude": "141.354376", "DateTime": "2024-05-12 13:31:00"}]})");
    Write(dir / "empty.json", u8R"({"naviGuid": "X", "points": []})");

    Outcome r = Pinhost("compare original.json same.json lossy.json moved.json empty.json");
    ASSERT_EQ(r.code, 0) << r.err;
    const auto table = TableCells(r.out);
    ASSERT_EQ(table.size(), 5u) << r.out;
    EXPECT_EQ(table[0], (std::vector<std::string>{"COPY", "POINTS", "Group", "Mark", "Name", "Reading", "Zip", "Tel",
                                                  "Sound", "Latitude", "Longitude", "DateTime", "Comment"}));
    struct Row {
        const char* copy;
        std::vector<std::string> cells;
    } rows[] = {
        {"same", {"2/2", "=", "=", "=", "=", "=", "=", "=", "=", "=", "=", "="}},
        {"lossy", {"1/2", "-", "=", "~", "~", "", "-", "~", "~", "~", "-", "-"}},
        {"moved", {"1/2", "", "", "=", "", "-", "", "", "=", "=", "~", ""}},
        {"empty", {"0/2"}},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].copy);
        std::vector<std::string> expected = {rows[i].copy};
        expected.insert(expected.end(), rows[i].cells.begin(), rows[i].cells.end());
        expected.resize(table[0].size());  // an empty cell is a run of spaces, or nothing at the line's end
        EXPECT_EQ(table[i + 1], expected);
    }
}

// A copy that left points out and moved one of those it kept: every other point is still compared with its own
// original, and no original is taken twice. Names are on every point but the moved one and its original, so the
// Name column is "=" exactly when each named copy point met its own original and no other.
TEST_F(PinhostCli, CompareKeepsPairingPastALeftOutAndAMovedPoint) {
    auto at = [](const char* name, int i) { return Place{name, 35 + i / 10.0, 139 + i / 10.0}; };
    auto moved = [](int i) { return Place{"", 35.05 + i / 10.0, 139.05 + i / 10.0}; };
    struct Case {
        const char* what;
        std::vector<Place> original, copy;
        const char* points;
    } cases[] = {
        {"left out, then the moved one after a kept one",
         {at("A", 0), at("B", 1), at("C", 2), at("", 3), at("E", 4)},
         {at("A", 0), at("C", 2), moved(3)},
         "3/5"},
        {"the moved one, then a gap",
         {at("A", 0), at("", 1), at("C", 2), at("D", 3), at("E", 4)},
         {at("A", 0), moved(1), at("D", 3), at("E", 4)},
         "4/5"},
        {"moved onto the place of an original already paired",
         {at("A", 0), at("", 1), at("C", 2), at("D", 3), at("E", 4)},
         {at("A", 0), Place{"", 35, 139}, at("D", 3), at("E", 4)},
         "4/5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(dir / "original.json") << PointFile(c.original);
        std::ofstream(dir / "copy.json") << PointFile(c.copy);
        Outcome r = Pinhost("compare original.json copy.json");
        ASSERT_EQ(r.code, 0) << r.err;
        const auto rows = TableCells(r.out);
        ASSERT_EQ(rows.size(), 2u) << r.out;
        EXPECT_EQ(rows[0], (std::vector<std::string>{"COPY", "POINTS", "Name", "Latitude", "Longitude"}));
        EXPECT_EQ(rows[1], (std::vector<std::string>{"copy", c.points, "=", "~", "~"})) << r.out;
    }
}

// A column mixes kept and changed or lost points; a text the original leaves empty is no field of it; a copy's
// points beyond the original's are not counted as the original's.
TEST_F(PinhostCli, CompareMixedColumnsAndEmptyOriginalTexts) {
    Write(dir / "two.json", u8R"({"naviGuid": "G", "points": [
      {"Id": 1, "Mark": 1, "Name": "Alpha", "Reading": "", "Tel": "03-1111-1111", "Latitude": "35.000000",
       "Longitude": "139.000000", "DateTime": "2024-01-01 00:00:00"},
      {"Id": 2, "Mark": 1, "Name": "Beta", "Reading": "", "Tel": "03-2222-2222", "Latitude": "36.000000",
       "Longitude": "140.000000", "DateTime": "2024-01-02 00:00:00"}]})");
    // The first point's mark raised, the second's name cut and its telephone gone; no dates at all; one point more.
    Write(dir / "three.json", u8R"({"naviGuid": "G", "points": [
      {"Id": 1, "Mark": 2, "Name": "Alpha", "Tel": "03-1111-1111", "Latitude": "35.000000", "Longitude": "139.000000"},
      {"Id": 2, "Mark": 1, "Name": "Bet", "Latitude": "36.000000", "Longitude": "140.000000"},
      {"Id": 3, "Name": "Gamma", "Latitude": "37.000000", "Longitude": "141.000000"}]})");
    Outcome r = Pinhost("compare two.json three.json");
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::vector<std::string>> words;
    for (const std::string& line : Lines(r.out)) {
        std::istringstream in(line);
        words.emplace_back(std::istream_iterator<std::string>(in), std::istream_iterator<std::string>());
    }
    const std::vector<std::vector<std::string>> expected = {
        {"COPY", "POINTS", "Mark", "Name", "Tel", "Latitude", "Longitude", "DateTime"},
        {"three", "2/2", "~", "~", "~", "=", "=", "-"},
    };
    EXPECT_EQ(words, expected) << r.out;
}

TEST_F(PinhostCli, CompareFailsOnUnreadableFiles) {
    Write(dir / "original.json", kOriginal);
    Write(dir / "broken.json", u8"{\"points\": [");
    struct Case {
        const char* args;
        int code;
        const char* err;
    } cases[] = {
        {"original.json", 2, "pinhost: missing arguments"},
        {"original.json missing.json", 1, "pinhost: missing.json"},
        {"original.json broken.json", 1, "pinhost: "},
        {"missing.json original.json", 1, "pinhost: missing.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Outcome r = Pinhost(std::string("compare ") + c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
        if (c.code == 1) {
            EXPECT_EQ(r.out, "");
        }
    }
}

// Saving over a person's files: a link stays a link, a device is written and not replaced, and a file named like a
// temporary of ours is left alone.
TEST_F(PinhostCli, HostFilesAreSavedWithoutReplacingWhatThePathIs) {
    fs::create_directories(dir / "real");
    std::ofstream(dir / "real" / "points.csv") << "old";
    fs::create_symlink("real/points.csv", dir / "points.csv");
    std::ofstream(dir / "points.csv.tmp") << "mine";
    Outcome r = Pinhost("convert --from fake_plugin in.fake --to csv points.csv");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir / "points.csv"));
    EXPECT_EQ(Slurp(dir / "real" / "points.csv"), "Id,Name\r\n1,in.fake\r\n2,\r\n");
    EXPECT_EQ(Slurp(dir / "points.csv.tmp"), "mine");
    // Past a file-size limit the save fails with its reason instead of the program being killed; the old file stays.
    std::string big = "Name\r\n";
    for (int i = 0; i < 500; ++i) big += "point number " + std::to_string(i) + "\r\n";
    std::ofstream(dir / "big.csv") << big;
    r = RunIn(dir, "(ulimit -f 4; " + Command("convert --from csv big.csv --to csv points.csv") + ")");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "pinhost: points.csv: write failed (File too large)\n");
    EXPECT_EQ(Slurp(dir / "real" / "points.csv"), "Id,Name\r\n1,in.fake\r\n2,\r\n");
    r = RunIn(dir, "{ " + Command("convert --from fake_plugin in.fake --to csv /dev/stdout") + " | cat; }");
    EXPECT_EQ(r.out, "Id,Name\r\n1,in.fake\r\n2,\r\n") << r.err;
    EXPECT_EQ(r.err, "converted 2 points from in.fake to /dev/stdout\n");
    // The test's own node of the null device: a fault must not replace the system's.
    if (::mknod((dir / "null.json").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot make a device node here";
    r = Pinhost("convert --from fake_plugin in.fake --to json null.json");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::is_character_file(dir / "null.json"));
}

// The exporter writes the path it is given and fails when asked for more than two points.
TEST_F(PinhostCli, AFailedExportLeavesTheOldFile) {
    std::ofstream(dir / "two.csv") << "Name\r\na\r\nb\r\n";
    std::ofstream(dir / "three.csv") << "Name\r\na\r\nb\r\nc\r\n";
    fs::create_directories(dir / "real");
    std::ofstream(dir / "real" / "out.dat") << "old";
    fs::permissions(dir / "real" / "out.dat", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("real/out.dat", dir / "link.dat");
    const auto before = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.path().parent_path() != dir || (e.path().filename() != "out.txt" && e.path().filename() != "err.txt"))
                names.push_back(e.path().lexically_relative(dir).string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> names = before();

    Outcome r = Pinhost("export fake_exporter three.csv real/out.dat");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "pinhost: fake_exporter could not write real/out.dat\n");
    EXPECT_EQ(Slurp(dir / "real" / "out.dat"), "old");
    r = Pinhost("convert --from csv three.csv --to fake_exporter link.dat");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(Slurp(dir / "real" / "out.dat"), "old");
    EXPECT_TRUE(fs::is_symlink(dir / "link.dat"));

    r = Pinhost("convert --from csv two.csv --to fake_exporter link.dat");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Slurp(dir / "real" / "out.dat"), "link.dat\n");  // the path as given, not a temporary
    EXPECT_TRUE(fs::is_symlink(dir / "link.dat"));
    EXPECT_EQ(fs::status(dir / "real" / "out.dat").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(before(), names);  // nothing left beside
}

// Standard output as the file: what is written goes through it at its position and nothing else goes there; the
// line about the outcome goes to standard error.
TEST_F(PinhostCli, StandardOutputAsTheFileHoldsTheFileAlone) {
    const std::string csv = "Id,Name\r\n1,in.fake\r\n2,\r\n";
    struct Case {
        const char* args;
        std::string out, err;
    } cases[] = {
        {"convert --from fake_plugin in.fake --to csv /dev/stdout", csv,
         "converted 2 points from in.fake to /dev/stdout\n"},
        {"export fake_exporter two.csv /dev/stdout", "/dev/stdout\n", "wrote /dev/stdout from 2 points\n"},
        {"convert --from csv two.csv --to fake_exporter /proc/self/fd/1", "/proc/self/fd/1\n",
         "converted 2 points from two.csv to /proc/self/fd/1\n"},
    };
    std::ofstream(dir / "two.csv") << "Name\r\na\r\nb\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // Into a file that already holds a line, and through a pipe.
        Outcome r = RunIn(dir, "{ { echo first; " + Command(c.args) + "; } > std.txt; }");
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(Slurp(dir / "std.txt"), "first\n" + c.out);
        EXPECT_EQ(r.err, c.err);
        r = RunIn(dir, "{ " + Command(c.args) + " | cat; }");
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

// A file the user may not write is refused with one line and stays as it was, whoever runs pinhost: a file without
// any write bit is read-only to root too, as it is on Windows.
TEST_F(PinhostCli, AFileThatMayNotBeWrittenIsRefused) {
    std::ofstream(dir / "two.csv") << "Name\r\na\r\nb\r\n";
    for (const char* name : {"ro.csv", "ro.xml"}) {
        std::ofstream(dir / name) << "old";
        fs::permissions(dir / name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    fs::create_symlink("ro.csv", dir / "link.csv");
    struct Case {
        const char* args;
        const char* err;
    } cases[] = {
        {"convert --from csv two.csv --to csv ro.csv", "pinhost: ro.csv: cannot write (Permission denied)\n"},
        {"convert --from csv two.csv --to csv link.csv", "pinhost: link.csv: cannot write (Permission denied)\n"},
        {"export fake_exporter two.csv ro.xml", "pinhost: ro.xml: cannot write (Permission denied)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Outcome r = Pinhost(c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(Slurp(dir / "ro.csv"), "old");
    EXPECT_EQ(Slurp(dir / "ro.xml"), "old");
}

// The longest legal name is written, and a failed export over it leaves the old file: the temporary's name is short.
TEST_F(PinhostCli, TheLongestNameIsWrittenAllOrNothing) {
    std::ofstream(dir / "two.csv") << "Name\r\na\r\nb\r\n";
    std::ofstream(dir / "three.csv") << "Name\r\na\r\nb\r\nc\r\n";
    const std::string xml = std::string(251, 'L') + ".xml", csv = std::string(251, 'C') + ".csv";
    std::ofstream(dir / xml) << "old";
    std::ofstream(dir / csv) << "old";
    Outcome r = Pinhost("export fake_exporter three.csv " + xml);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(Slurp(dir / xml), "old");
    r = Pinhost("convert --from csv two.csv --to csv " + csv);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Slurp(dir / csv), "Name\r\na\r\nb\r\n");
    r = Pinhost("export fake_exporter two.csv " + xml);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Slurp(dir / xml), xml + "\n");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{csv, xml, "err.txt", "in.fake", "out.txt", "three.csv", "two.csv"}));
}

namespace {

// Runs pinhost as the unprivileged user nobody; false when this machine cannot (not root, or no setpriv).
bool CanRunAsNobody() {
    return ::geteuid() == 0 && std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null") == 0;
}
const char* kAsNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups env ";

}  // namespace

// As a user who may not write the file, or may write the file but not its folder: the first is refused; the second
// is written in place, and a failure puts the old content back from a copy in the temporary folder.
TEST_F(PinhostCli, AsAnOrdinaryUserFilesAndFoldersTheyMayNotWrite) {
    if (!CanRunAsNobody()) GTEST_SKIP() << "needs root and setpriv to run as another user";
    fs::permissions(dir, fs::perms::all);  // nobody may make its out.txt, not files in "locked"
    fs::create_directories(dir / "locked");
    fs::create_directories(dir / "tmp");
    fs::permissions(dir / "tmp", fs::perms::all);
    std::ofstream(dir / "two.csv") << "Name\r\na\r\nb\r\n";
    std::ofstream(dir / "three.csv") << "Name\r\na\r\nb\r\nc\r\n";
    std::ofstream(dir / "root.csv") << "root's";
    std::ofstream(dir / "locked" / "p.xml") << "old";
    fs::permissions(dir / "locked" / "p.xml", fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                                                   ~fs::perms::others_exec);
    const std::string nobody = std::string("TMPDIR='") + (dir / "tmp").string() + "' " + kAsNobody;

    Outcome r = RunIn(dir, nobody + Command("convert --from csv two.csv --to csv root.csv"));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "pinhost: root.csv: cannot write (Permission denied)\n");
    EXPECT_EQ(Slurp(dir / "root.csv"), "root's");

    r = RunIn(dir, nobody + Command("export fake_exporter three.csv locked/p.xml"));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "pinhost: fake_exporter could not write locked/p.xml\n");
    EXPECT_EQ(Slurp(dir / "locked" / "p.xml"), "old");
    r = RunIn(dir, nobody + Command("convert --from csv two.csv --to csv locked/p.xml"));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Slurp(dir / "locked" / "p.xml"), "Name\r\na\r\nb\r\n");
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "locked"), fs::directory_iterator()), 1);
}

// A settings folder that may not be searched, or a registry file that may not be read, is named with the reason:
// a failed command, no abort.
TEST_F(PinhostCli, SettingsThatCannotBeReachedAreReportedWithTheReason) {
    if (!CanRunAsNobody()) GTEST_SKIP() << "needs root and setpriv to run as another user";
    fs::permissions(dir, fs::perms::all);
    fs::create_directories(dir / "closed" / "pinhost");
    fs::create_directories(dir / "open" / "pinhost");
    std::ofstream(dir / "open" / "pinhost" / "registry.reg") << "REGEDIT4\r\n";
    fs::permissions(dir / "open" / "pinhost" / "registry.reg", fs::perms::none);
    fs::permissions(dir / "closed", fs::perms::none);
    struct Case {
        const char* config;
        std::string err;
    } const cases[] = {
        {"closed", "pinhost: cannot reach the settings folder " + (dir / "closed" / "pinhost").string() +
                       " (Permission denied)\n"},
        {"open", "pinhost: " + (dir / "open" / "pinhost" / "registry.reg").string() +
                     ": cannot open (Permission denied)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        Outcome r = RunIn(dir, "XDG_CONFIG_HOME='" + (dir / c.config).string() + "' " + kAsNobody +
                                   "PINHOST_PLUGIN_DIR='" + FAKE_PLUGIN_DIR + "' '" + PINHOST +
                                   "' import fake_plugin in.fake");
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    // A second plug-in, given by a path through that folder, is compared with the first without an abort.
    Outcome r = RunIn(dir, kAsNobody + Command("convert --from fake_plugin in.fake --to closed/fake_exporter.so o.dat"));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.rfind("pinhost: closed/fake_exporter.so: ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find("terminate"), std::string::npos) << r.err;
    fs::permissions(dir / "closed", fs::perms::all);
}

// Saving over another user's file keeps its owner, group and bits: as root by giving them to the new file, as a plain
// user by writing the file in place, whose set-id bits the system then clears.
TEST_F(PinhostCli, OwnerAndSetIdBitsOfAFileSavedOver) {
    if (!CanRunAsNobody()) GTEST_SKIP() << "needs root and setpriv to run as another user";
    fs::permissions(dir, fs::perms::all);
    std::ofstream(dir / "two.csv") << "Name\r\na\r\nb\r\n";
    std::ofstream(dir / "theirs.csv") << "old";
    ASSERT_EQ(::chown((dir / "theirs.csv").c_str(), 4321, 8765), 0);
    ASSERT_EQ(::chmod((dir / "theirs.csv").c_str(), 06664), 0);
    std::ofstream(dir / "shared.csv") << "old";
    ASSERT_EQ(::chmod((dir / "shared.csv").c_str(), 06666), 0);

    Outcome r = Pinhost("convert --from csv two.csv --to csv theirs.csv");
    ASSERT_EQ(r.code, 0) << r.err;
    struct stat st {};
    ASSERT_EQ(::stat((dir / "theirs.csv").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
    EXPECT_EQ(st.st_mode & 07777, 06664u);

    r = RunIn(dir, kAsNobody + Command("convert --from csv two.csv --to csv shared.csv"));
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(::stat((dir / "shared.csv").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_EQ(Slurp(dir / "shared.csv"), "Name\r\na\r\nb\r\n");
}

namespace {

// Starts pinhost with args in dir, in the background, the exporter stopping part-way through its file; with nohup,
// hang-ups ignored as nohup starts it.
pid_t StartHangingExport(const fs::path& dir, const std::string& command, bool nohup = false) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, SIG_DFL);  // as from a terminal, whatever started the test
        if (nohup) std::signal(SIGHUP, SIG_IGN);
        const std::string line = "cd '" + dir.string() + "' && exec env FAKE_EXPORTER_HANG=1 " + command + " >out.txt 2>err.txt";
        ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// The temporaries of ours in dir, once the writer has written into one (none when only a hang takes that long).
std::vector<fs::path> WaitForTemporary(const fs::path& dir) {
    for (int i = 0; i < kHangSeconds * 100; ++i) {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind(".pinlore-", 0) == 0 && e.path().extension() == ".tmp" &&
                fs::file_size(e.path()) > 0)
                found.push_back(e.path());
        if (!found.empty()) return found;
        ::usleep(10000);
    }
    return {};
}

}  // namespace

// Interrupted while the plug-in writes: the old file as it was and nothing beside it; a SIGKILL leaves the old file,
// the hidden temporary, which only the writer could read while it was written, and the save's record naming it, both
// gone with the next command in that folder.
TEST_F(PinhostCli, AnInterruptedExportLeavesTheOldFile) {
    std::ofstream(dir / "two.csv") << "Name\r\na\r\nb\r\n";
    std::ofstream(dir / "a.xml") << "old";
    fs::permissions(dir / "a.xml", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                       fs::perms::others_read);
    struct Case {
        int signal, code;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}, {SIGKILL, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        const pid_t pid = StartHangingExport(dir, Command("export fake_exporter two.csv a.xml"));
        ASSERT_GT(pid, 0);
        const std::vector<fs::path> temporaries = WaitForTemporary(dir);
        ASSERT_EQ(temporaries.size(), 1u);
        EXPECT_EQ(fs::status(temporaries[0]).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(temporaries[0].filename().string().size(), std::string(".pinlore-12345678.tmp").size());
        ::kill(pid, c.signal);
        int status = 0;
        pid_t ended = 0;
        for (int i = 0; i < kHangSeconds * 100 && ended == 0; ++i, ::usleep(10000))
            ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == 0) {  // it went on: never leave it hanging
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            FAIL() << "pinhost went on after signal " << c.signal;
        }
        ASSERT_EQ(ended, pid);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.code);
        EXPECT_EQ(Slurp(dir / "a.xml"), "old");
        EXPECT_EQ(fs::status(dir / "a.xml").permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                                 fs::perms::group_read | fs::perms::others_read);
        EXPECT_EQ(fs::exists(temporaries[0]), c.signal == SIGKILL);
        bool record = false;
        for (const auto& e : fs::directory_iterator(dir))
            record = record || e.path().filename().string().rfind(".pinlore-journal-", 0) == 0;
        EXPECT_EQ(record, c.signal == SIGKILL);
        EXPECT_EQ(Pinhost("convert --from csv two.csv --to csv b.csv").code, 0);
        for (const auto& e : fs::directory_iterator(dir))
            EXPECT_NE(e.path().filename().string().rfind(".pinlore-", 0), 0u) << e.path();
    }
}

// Started with hang-ups ignored (nohup), pinhost goes on after one; a later kill still puts the old file back.
TEST_F(PinhostCli, AHangUpIgnoredAtTheStartStaysIgnored) {
    std::ofstream(dir / "two.csv") << "Name\r\na\r\nb\r\n";
    std::ofstream(dir / "a.xml") << "old";
    const pid_t pid = StartHangingExport(dir, Command("export fake_exporter two.csv a.xml"), true);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(WaitForTemporary(dir).size(), 1u);
    ::kill(pid, SIGHUP);
    ::usleep(300000);
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "ended by an ignored hang-up";
    ::kill(pid, SIGTERM);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 143);
    EXPECT_EQ(Slurp(dir / "a.xml"), "old");
}

// Output that cannot be written ends with one line and exit 1, however small it is.
TEST_F(PinhostCli, AFailedStandardOutputIsReported) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    for (const char* args : {"import fake_plugin in.fake --csv", "import fake_plugin in.fake --json",
                             "import fake_plugin in.fake", "--help", "info fake_plugin"}) {
        SCOPED_TRACE(args);
        Outcome r = RunIn(dir, "{ " + Command(args) + " >/dev/full; }");
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "pinhost: standard output: write failed\n");
    }
}

// A plug-in folder that cannot be listed says why, for the listing and for a plug-in looked up by name in it,
// instead of "no plug-in".
TEST_F(PinhostCli, APlugInFolderThatCannotBeListedSaysWhy) {
    const std::string missing = (dir / "missing").string();
    const std::string file = (dir / "in.fake").string();
    struct Case {
        std::string args, err;
    } cases[] = {
        {"--plugin-dir '" + missing + "' plugins", "pinhost: cannot list the plug-in folder " + missing + " (No such file or directory)\n"},
        {"plugins '" + file + "'", "pinhost: cannot list the plug-in folder " + file + " (Not a directory)\n"},
        {"--plugin-dir '" + missing + "' import fake_plugin in.fake",
         "pinhost: cannot list the plug-in folder " + missing + " (No such file or directory)\n"},
        {"--map-dir '" + missing + "' maps", "pinhost: cannot list the plug-in folder " + missing + " (No such file or directory)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = RunIn(dir, "'" + std::string(PINHOST) + "' --registry '" + (dir / "registry.reg").string() + "' " + c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, c.err);
    }
    if (!CanRunAsNobody()) GTEST_SKIP() << "needs root and setpriv to run as another user";
    fs::permissions(dir, fs::perms::all);
    fs::create_directories(dir / "closed");
    fs::copy_file(std::string(FAKE_PLUGIN_DIR) + "/fake_plugin.so", dir / "closed" / "fake_plugin.so");
    fs::permissions(dir / "closed", fs::perms::none);
    const std::string closed = (dir / "closed").string();
    for (const std::string verb : {"plugins", "import fake_plugin in.fake"}) {
        SCOPED_TRACE(verb);
        const Outcome r = RunIn(dir, std::string(kAsNobody) + "'" + PINHOST + "' --registry nobody.reg --plugin-dir '" +
                                         closed + "' " + verb);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "pinhost: cannot list the plug-in folder " + closed + " (Permission denied)\n");
    }
    fs::permissions(dir / "closed", fs::perms::owner_all);
}
