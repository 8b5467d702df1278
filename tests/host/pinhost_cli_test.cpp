// pinhost as a person runs it: verbs, exit codes and one-line reasons, with the stand-in plug-in.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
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
        {"import fake_plugin -33.8", 1, "", "pinhost: cannot open -33.8\n"},
        {"import fake_plugin -.5", 1, "", "pinhost: cannot open -.5\n"},
        {"import fake_plugin -5", 1, "", "pinhost: cannot open -5\n"},
        {"import fake_plugin -", 1, "", "pinhost: cannot open -\n"},  // a lone dash is a name
        {"import -h", 0, "usage: pinhost import PLUGIN FILE", ""},
        {"import fake_plugin in.fake --answer", 2, "", "pinhost: --answer needs a value\n"},
        {"import fake_plugin in.fake in.fake", 2, "", "pinhost: too many arguments\n"},
        // A plug-in is named by its file name or its display name, in any case.
        {"import FAKE_PLUGIN in.fake --csv", 0, "Id,Name\r\n1,in.fake\r\n", ""},
        {"import fake in.fake --csv", 0, "Id,Name\r\n1,in.fake\r\n", ""},
        {"import fake_plugin missing.fake", 1, "", "pinhost: cannot open missing.fake\n"},
        {"import NoSuchPlugin in.fake", 1, "", "pinhost: no plug-in \"NoSuchPlugin\""},
        {"import fake_plugin in.fake", 0, "2 points, navigation identity FAKE\n#  Id  Name\n0  1   in.fake\n1  2\n", ""},
        {"import Fake in.fake --csv", 0, "Id,Name\r\n1,in.fake\r\n2,\r\n", ""},
        {"import fake_plugin in.fake --json", 0, "\"naviGuid\": \"FAKE\"", ""},
        {"export fake_plugin nothing.csv out.fake", 1, "", "pinhost: nothing.csv: cannot open\n"},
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
    EXPECT_EQ(r.code, 1);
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
    std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 5u) << r.out;
    const std::vector<std::string> header = {"COPY", "POINTS", "Group", "Mark", "Name", "Reading", "Zip", "Tel",
                                             "Sound", "Latitude", "Longitude", "DateTime", "Comment"};
    // Columns start where their header does; an empty cell is a run of spaces.
    std::vector<size_t> start;
    for (size_t c = 0, from = 0; c < header.size(); from = start.back() + header[c++].size()) {
        start.push_back(lines[0].find(header[c], from));
        ASSERT_NE(start.back(), std::string::npos) << header[c] << " in " << lines[0];
    }
    EXPECT_EQ(lines[0].substr(start.back()), header.back());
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
        const std::string& line = lines[i + 1];
        std::vector<std::string> cells;
        for (size_t c = 0; c < start.size(); ++c) {
            std::string cell = start[c] < line.size() ? line.substr(start[c], c + 1 < start.size()
                                                                                  ? start[c + 1] - start[c]
                                                                                  : std::string::npos)
                                                      : "";
            cell.erase(cell.find_last_not_of(' ') + 1);
            cells.push_back(cell);
        }
        EXPECT_EQ(cells[0], rows[i].copy);
        std::vector<std::string> expected = rows[i].cells;
        expected.resize(header.size() - 1);
        EXPECT_EQ(std::vector<std::string>(cells.begin() + 1, cells.end()), expected);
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
    EXPECT_EQ(r.out, "Id,Name\r\n1,in.fake\r\n2,\r\nconverted 2 points from in.fake to /dev/stdout\n") << r.err;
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
