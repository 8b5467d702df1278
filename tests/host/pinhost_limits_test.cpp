// pinhost and the number of points a plug-in keeps: more points to save than a writer's limit are refused before
// anything is written, --points chooses which to hand over, and a reader that finds nothing in a non-empty file is
// not passed off as a quiet success.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pinhost_outcome.h"

namespace fs = std::filesystem;

namespace {

struct PinhostLimits : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = ScratchFolder("pinhost_limits");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { fs::remove_all(dir); }

    Outcome Pinhost(const std::string& args) {
        return RunIn(dir, "'" + std::string(PINHOST) + "' --plugin-dir '" + PINLORE_DATA_DIR +
                              "' --registry registry.reg " + args);
    }

    // n points named "pt1" … in the host's CSV; with unsaved, a save flag each, 0 for the numbers in it; without,
    // no save flag at all, which a writer takes as 1.
    void WritePoints(const std::string& name, int n, const std::set<int>& unsaved = {}) {
        std::ofstream out(dir / name, std::ios::binary);
        out << "Name,Latitude,Longitude" << (unsaved.empty() ? "" : ",SaveFlag") << "\r\n";
        for (int i = 1; i <= n; ++i) {
            out << "pt" << i << ",35." << 100000 + i << ",139." << 200000 + i;
            if (!unsaved.empty()) out << "," << (unsaved.count(i) ? 0 : 1);
            out << "\r\n";
        }
    }

    // The names of the points a plug-in reads back from file, in file order.
    std::vector<std::string> NamesReadBack(const std::string& plugin, const std::string& file) {
        fs::remove(dir / "back.csv");
        const Outcome r = Pinhost("convert --from " + plugin + " " + file + " --to csv back.csv");
        EXPECT_EQ(r.code, 0) << r.err;
        return CsvNames(dir / "back.csv");
    }

    static std::vector<std::string> CsvNames(const fs::path& csv) {
        std::istringstream in(Slurp(csv));
        std::string line;
        std::getline(in, line);
        std::vector<std::string> header = Cells(line);
        size_t column = 0;
        while (column < header.size() && header[column] != "Name") ++column;
        std::vector<std::string> names;
        while (std::getline(in, line)) {
            std::vector<std::string> cells = Cells(line);
            if (column < cells.size()) names.push_back(cells[column]);
        }
        return names;
    }

    // The cells of a line of the host's CSV whose cells hold no comma.
    static std::vector<std::string> Cells(std::string line) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> cells;
        std::istringstream in(line);
        for (std::string cell; std::getline(in, cell, ',');) {
            if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') cell = cell.substr(1, cell.size() - 2);
            cells.push_back(cell);
        }
        return cells;
    }

    // "pt<first>" … "pt<last>".
    static std::vector<std::string> Names(int first, int last) {
        std::vector<std::string> names;
        for (int i = first; i <= last; ++i) names.push_back("pt" + std::to_string(i));
        return names;
    }
};

// A writer with the number of points it keeps (-1: no limit), a file name of its kind, and whether its file keeps the
// points not marked for saving.
struct Writer {
    const char* plugin;
    const char* display_name;
    int limit;
    const char* file;
    bool keeps_unsaved;
};
void PrintTo(const Writer& w, std::ostream* out) { *out << w.plugin; }

// Every plug-in that exports (EveryExporterIsInTheTable).
const Writer kWriters[] = {
    {"Juniper", "Pioneer PNT 1.01", 100, "o.pnt", false},
    {"Kapok", "Pioneer PNT 1.02", 100, "o.pnt", false},
    {"Birch", "KENWOOD XML", 100, "o.xml", false},
    {"Aspen", "Pioneer V04", 200, "o.v04", false},
    {"Dogwood", "Panasonic PMF", 200, "o.pmf", false},
    {"Rowan", "Clarion PNT 250", 250, "o.pnt", false},
    {"Larch", "Clarion PNT 550", 550, "o.pnt", false},
    {"Alder", "SONY XYZ", 600, "o.xml", false},
    {"Hazel", "Pioneer DAT", 1000, "o.dat", false},
    {"Cedar", "its-moNaviPC XML", -1, "o.xml", false},
    {"Sequoia", "MioMap CSV", -1, "o.csv", false},
    {"PinloreMapmaker", "PinloreMapmaker", -1, "o.plr", true},
};

struct PinhostLimitsWriter : PinhostLimits, ::testing::WithParamInterface<Writer> {};

}  // namespace

// One more point than the writer keeps is refused with the limit and the count, and nothing is written; a writer
// without a limit writes them all.
TEST_P(PinhostLimitsWriter, MorePointsThanTheLimitAreRefused) {
    const Writer& w = GetParam();
    const int n = w.limit < 0 ? 1001 : w.limit + 1;
    WritePoints("many.csv", n);
    for (const char* verb : {"export", "convert"}) {
        SCOPED_TRACE(verb);
        fs::remove_all(dir / fs::path(w.file).stem());
        fs::remove(dir / w.file);
        const std::string args = std::string(verb) == "export"
                                     ? std::string("export ") + w.plugin + " many.csv " + w.file
                                     : std::string("convert --from csv many.csv --to ") + w.plugin + " " + w.file;
        const Outcome r = Pinhost(args);
        if (w.limit < 0) {
            ASSERT_EQ(r.code, 0) << r.err;
            EXPECT_EQ(NamesReadBack(w.plugin, w.file).size(), static_cast<size_t>(n));
            continue;
        }
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "pinhost: " + std::string(w.display_name) + " keeps at most " + std::to_string(w.limit) +
                             " points; many.csv has " + std::to_string(n) + " to save (choose them with --points)\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"many.csv"});
    }
}

// --points hands over exactly the chosen points, as a range (one run of numbers) or as an index list (gaps), up to
// the limit; the file holds those points and no other.
TEST_P(PinhostLimitsWriter, PointsChosenUpToTheLimitAreWritten) {
    const Writer& w = GetParam();
    const int limit = w.limit < 0 ? 300 : w.limit;
    WritePoints("many.csv", limit + 5);
    std::vector<std::string> gaps = Names(1, 1);
    for (const std::string& name : Names(4, limit + 2)) gaps.push_back(name);
    const struct {
        std::string list;
        std::vector<std::string> names;
    } choices[] = {
        {"3-" + std::to_string(limit + 2), Names(3, limit + 2)},
        {std::to_string(limit + 2) + ",4-" + std::to_string(limit + 1) + ",1,5-6", gaps},
    };
    for (const auto& c : choices) {
        SCOPED_TRACE(c.list);
        fs::remove_all(dir / fs::path(w.file).stem());
        fs::remove(dir / w.file);
        const Outcome r = Pinhost(std::string("export ") + w.plugin + " many.csv " + w.file + " --points " + c.list);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, "wrote " + std::string(w.file) + " from " + std::to_string(limit) + " points\n");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(NamesReadBack(w.plugin, w.file), c.names);
    }
    // One more chosen than the limit: refused all the same.
    if (w.limit >= 0) {
        fs::remove_all(dir / fs::path(w.file).stem());
        fs::remove(dir / w.file);
        const Outcome r = Pinhost(std::string("convert --from csv many.csv --to ") + w.plugin + " " + w.file +
                                  " --points 2-" + std::to_string(limit + 2));
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "pinhost: " + std::string(w.display_name) + " keeps at most " + std::to_string(limit) +
                             " points; --points chose " + std::to_string(limit + 1) + " to save from many.csv\n");
        EXPECT_FALSE(fs::exists(dir / w.file));
    }
}

// The outcome line counts the points the file holds: a writer that leaves out the points not marked for saving is
// said to have written so many of the points handed over, with how many it left out; one that keeps them, all of
// them. Checked against a read-back of the file, for the whole input, a range and a list of points.
TEST_P(PinhostLimitsWriter, TheOutcomeLineCountsWhatTheFileHolds) {
    const Writer& w = GetParam();
    const std::set<int> unsaved = {2, 5, 6};
    WritePoints("mixed.csv", 7, unsaved);
    const struct {
        const char* verb;
        std::vector<int> chosen;  // by number from 1
        const char* points;       // the --points option, or empty for every point
    } runs[] = {
        {"export", {1, 2, 3, 4, 5, 6, 7}, ""},
        {"convert", {1, 2, 3, 4, 5, 6, 7}, ""},
        {"convert", {1, 2}, "1-2"},
        {"export", {3, 5, 7}, "3,5,7"},
        {"convert", {3, 4}, "3-4"},
        {"export", {5, 6}, "5-6"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(std::string(run.verb) + " --points " + run.points);
        fs::remove_all(dir / fs::path(w.file).stem());
        fs::remove(dir / w.file);
        std::vector<std::string> kept;
        for (int i : run.chosen)
            if (w.keeps_unsaved || !unsaved.count(i)) kept.push_back("pt" + std::to_string(i));
        const size_t left_out = run.chosen.size() - kept.size();
        const std::string points = (left_out ? std::to_string(kept.size()) + " of " : std::string()) +
                                   std::to_string(run.chosen.size()) + (run.chosen.size() == 1 ? " point" : " points");
        const std::string note = left_out ? " (" + std::to_string(left_out) + " not marked for saving)" : "";
        const std::string option = *run.points ? std::string(" --points ") + run.points : "";
        const bool exporting = std::string(run.verb) == "export";
        const Outcome r = Pinhost(exporting ? std::string("export ") + w.plugin + " mixed.csv " + w.file + option
                                            : std::string("convert --from csv mixed.csv --to ") + w.plugin + " " +
                                                  w.file + option);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, exporting ? "wrote " + std::string(w.file) + " from " + points + note + "\n"
                                   : "converted " + points + " from mixed.csv to " + w.file + note + "\n");
        // A file of no points may be empty, which its reader refuses as such: it holds none all the same.
        if (kept.empty() && fs::file_size(dir / w.file) == 0) continue;
        EXPECT_EQ(NamesReadBack(w.plugin, w.file), kept);
    }
}

INSTANTIATE_TEST_SUITE_P(EachWriter, PinhostLimitsWriter, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<Writer>& info) { return info.param.plugin; });

// A point marked not to be saved is skipped by the writer, so it does not count against the limit; the outcome
// line counts what was written of what was handed over.
TEST_F(PinhostLimits, OnlyPointsToSaveCountAgainstTheLimit) {
    std::set<int> unsaved;
    for (int i = 1; i <= 50; ++i) unsaved.insert(2 * i);
    WritePoints("mixed.csv", 150, unsaved);  // 100 to save
    const Outcome fits = Pinhost("export Juniper mixed.csv o.pnt");
    ASSERT_EQ(fits.code, 0) << fits.err;
    EXPECT_EQ(fits.out, "wrote o.pnt from 100 of 150 points (50 not marked for saving)\n");
    std::vector<std::string> saved = Names(1, 1);
    for (int i = 3; i <= 99; i += 2) saved.push_back("pt" + std::to_string(i));
    for (const std::string& name : Names(101, 150)) saved.push_back(name);
    EXPECT_EQ(NamesReadBack("Juniper", "o.pnt"), saved);

    unsaved.erase(100);  // 101 to save
    WritePoints("mixed.csv", 150, unsaved);
    const Outcome over = Pinhost("export Juniper mixed.csv p.pnt");
    EXPECT_EQ(over.code, 1);
    EXPECT_EQ(over.err,
              "pinhost: Pioneer PNT 1.01 keeps at most 100 points; mixed.csv has 101 to save (choose them with --points)\n");
    EXPECT_FALSE(fs::exists(dir / "p.pnt"));
}

// The table of writers above holds every plug-in pinhost lists as one that exports.
TEST_F(PinhostLimits, EveryExporterIsInTheTable) {
    const Outcome r = Pinhost("plugins");
    ASSERT_EQ(r.code, 0) << r.err;
    std::set<std::string> exporters;
    std::istringstream in(r.out);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line))
        if (line.find("export") != std::string::npos) exporters.insert(line.substr(0, line.find(' ')));
    std::set<std::string> table;
    for (const Writer& w : kWriters) table.insert(w.plugin);
    EXPECT_EQ(exporters, table);
}

// Dogwood keeps as many points as its user chose: 2000, or no limit at all. Past a limit of 0, which no choice of
// points can meet, the refusal points to the setting instead of --points.
TEST_F(PinhostLimits, DogwoodKeepsTheUsersChoice) {
    WritePoints("many.csv", 300);
    const struct {
        const char* value;
        int code;
        const char* err;
    } choices[] = {
        {"000007d0", 0, ""},  // 2000
        {"ffffffff", 0, ""},  // none
        {"0000012b", 1, "pinhost: Panasonic PMF keeps at most 299 points; many.csv has 300 to save "
                        "(choose them with --points)\n"},
        {"00000000", 1, "pinhost: Panasonic PMF keeps at most 0 points; many.csv has 300 to save "
                        "(its options set the limit to 0: pinhost options Dogwood)\n"},
    };
    for (const auto& c : choices) {
        SCOPED_TRACE(c.value);
        std::ofstream(dir / "registry.reg", std::ios::binary)
            << "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Pinlore\\PinloreMapmaker\\Option\\DataPlugin\\"
               "6990123D-F0B9-4F01-8908-A3C9FC286CBA\\Save]\r\n\"PointValue\"=dword:"
            << c.value << "\r\n";
        fs::remove(dir / "o.pmf");
        const Outcome r = Pinhost("export Dogwood many.csv o.pmf");
        EXPECT_EQ(r.code, c.code) << r.err;
        if (c.code == 0) {
            EXPECT_EQ(NamesReadBack("Dogwood", "o.pmf"), Names(1, 300));
        } else {
            EXPECT_EQ(r.err, c.err);
        }
    }
}

// The outcome line counts in the right number, and --points works on the host's own files too.
TEST_F(PinhostLimits, OneChosenPointIsOnePoint) {
    WritePoints("p.csv", 9);
    const Outcome one = Pinhost("convert --from csv p.csv --to csv one.csv --points 7");
    ASSERT_EQ(one.code, 0) << one.err;
    EXPECT_EQ(one.out, "converted 1 point from p.csv to one.csv\n");
    EXPECT_EQ(CsvNames(dir / "one.csv"), std::vector<std::string>{"pt7"});
    const Outcome some = Pinhost("convert --from csv p.csv --to json some.json --points 9,2-3");
    ASSERT_EQ(some.code, 0) << some.err;
    EXPECT_EQ(some.out, "converted 3 points from p.csv to some.json\n");
    const Outcome exported = Pinhost("export Juniper p.csv o.pnt --points 9");
    ASSERT_EQ(exported.code, 0) << exported.err;
    EXPECT_EQ(exported.out, "wrote o.pnt from 1 point\n");
    EXPECT_EQ(NamesReadBack("Juniper", "o.pnt"), std::vector<std::string>{"pt9"});
    const Outcome all = Pinhost("convert --from csv p.csv --to Juniper all.pnt");
    EXPECT_EQ(all.out, "converted 9 points from p.csv to all.pnt\n");
}

// A list that names no points is a usage error, and so is a number past the input's last point; nothing is written.
TEST_F(PinhostLimits, ABadPointListIsAUsageError) {
    WritePoints("p.csv", 300);
    const struct {
        const char* list;
        const char* reason;  // the first line of standard error
    } cases[] = {
        {"''", "pinhost: --points takes point numbers from 1 and ranges of them, like 1-100 or 5,9,20-40; \"\" is neither"},
        {"0", "pinhost: --points takes point numbers from 1 and ranges of them, like 1-100 or 5,9,20-40; \"0\" is neither"},
        {"5-3", "pinhost: --points takes point numbers from 1 and ranges of them, like 1-100 or 5,9,20-40; \"5-3\" is neither"},
        {"1,,2", "pinhost: --points takes point numbers from 1 and ranges of them, like 1-100 or 5,9,20-40; \"\" is neither"},
        {"1-", "pinhost: --points takes point numbers from 1 and ranges of them, like 1-100 or 5,9,20-40; \"1-\" is neither"},
        {"+4", "pinhost: --points takes point numbers from 1 and ranges of them, like 1-100 or 5,9,20-40; \"+4\" is neither"},
        {"' 4'", "pinhost: --points takes point numbers from 1 and ranges of them, like 1-100 or 5,9,20-40; \" 4\" is neither"},
        {"x", "pinhost: --points takes point numbers from 1 and ranges of them, like 1-100 or 5,9,20-40; \"x\" is neither"},
        {"99999999999999999999999",
         "pinhost: --points takes point numbers from 1 and ranges of them, like 1-100 or 5,9,20-40; "
         "\"99999999999999999999999\" is neither"},
        {"1-301", "pinhost: --points: p.csv has 300 points; there is no point 301"},
        {"5,400-500", "pinhost: --points: p.csv has 300 points; there is no point 400"},
        {"300,301", "pinhost: --points: p.csv has 300 points; there is no point 301"},
    };
    for (const auto& c : cases) {
        for (const char* verb : {"export Juniper p.csv o.pnt", "convert --from csv p.csv --to csv o.csv"}) {
            SCOPED_TRACE(std::string(verb) + " --points " + c.list);
            const Outcome r = Pinhost(std::string(verb) + " --points " + c.list);
            EXPECT_EQ(r.code, 2);
            EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.reason);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"p.csv"});
        }
    }
}

// A reader that takes a non-empty file and finds no point in it says so, and the command goes on; an empty file is
// refused as before, and a file with points gives no warning.
TEST_F(PinhostLimits, ANonEmptyFileWithNoPointsIsWarnedOf) {
    std::ofstream(dir / "notes.pmf", std::ios::binary) << "not a point registration\r\n";
    // A picture's header, taken for the document's text form: a section-less text with nothing in it.
    std::ofstream(dir / "picture.plr", std::ios::binary) << std::string("\x89PNG\r\n\x1a\n", 8) << std::string(56, '\0');
    const struct {
        const char* plugin;
        const char* file;
    } cases[] = {{"Dogwood", "notes.pmf"}, {"PinloreMapmaker", "picture.plr"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plugin);
        std::ofstream(dir / "keep.json") << "old";
        const Outcome r = Pinhost(std::string("convert --from ") + c.plugin + " " + c.file + " --to json keep.json");
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.err, std::string("pinhost: warning: ") + c.plugin + " read no points from " + c.file + "\n");
        EXPECT_EQ(r.out, "converted 0 points from " + std::string(c.file) + " to keep.json\n");
        const Outcome import = Pinhost(std::string("import ") + c.plugin + " " + c.file);
        EXPECT_EQ(import.err, std::string("pinhost: warning: ") + c.plugin + " read no points from " + c.file + "\n");
    }
    WritePoints("p.csv", 3);
    ASSERT_EQ(Pinhost("export Dogwood p.csv p.pmf").code, 0);
    const Outcome read = Pinhost("convert --from Dogwood p.pmf --to json p.json");
    EXPECT_EQ(read.code, 0);
    EXPECT_EQ(read.err, "");
}
