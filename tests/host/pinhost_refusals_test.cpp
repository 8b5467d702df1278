// pinhost's refusals as a person meets them: each says why on its first line, with 2 for a command line that cannot
// be run as given and 1 for a failure, and leaves nothing behind. And a pipe given as the file is read as the file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "pinhost_outcome.h"

namespace fs = std::filesystem;

namespace {

// A POIX file whose reading asks which car it is for (three items, 0 to 2), with one point.
const char kPoix[] =
    "<poix><poi><point><pos><lat>35.5</lat><lon>139.5</lon></pos></point><name><nb>n</nb></name></poi><linkfile>"
    "<optional-media id=\"1\"><activate-condition><activate-direction><dcenter>90</dcenter></activate-direction>"
    "</activate-condition></optional-media></linkfile></poix>";

// A bookmark with no name of its own: it takes its file's name.
const char kBookmark[] =
    "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<MapShortcut>\n\t<Name></Name>\n\t<Longitude>128779200"
    "</Longitude>\n\t<Latitude>32725800</Latitude>\n\t<Comment>c</Comment>\n</MapShortcut>\n";

struct PinhostFolder : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = ScratchFolder("pinhost_refusals");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Pinhost(const std::string& args) const {
        return "'" PINHOST "' --plugin-dir '" PINLORE_DATA_DIR "' --map-dir '" MAP_PLUGIN_DIR "' --registry '" +
               (dir / "registry.reg").string() + "' " + args;
    }
};

// A command line, the start of what pinhost must say first, and its exit code.
struct Refusal {
    const char* faults;  // rules for the fault library; "" for none
    const char* args;
    const char* first_line;
    int code;
};
void PrintTo(const Refusal& c, std::ostream* out) { *out << c.args; }

const Refusal kRefusals[] = {
    // pinhost's own options, before the verb.
    {"", "--regsitry x plugins", "pinhost: unknown option --regsitry (pinhost --help lists them)", 2},
    {"", "--program crane: showmap Crane",
     "pinhost: --program crane:: an empty option (nothing between two colons, or after the last)", 2},
    {"", "--program crane::running showmap Crane", "pinhost: --program crane::running: an empty option", 2},
    // Options that exclude each other.
    {"", "options Dogwood --apply --save", "pinhost: --apply and --save exclude each other", 2},
    {"", "options Dogwood --saved --defaults", "pinhost: --defaults and --saved exclude each other", 2},
    {"", "import Alder p.xml --json --csv", "pinhost: --csv and --json exclude each other", 2},
    // A plug-in asked for what it cannot do.
    {"", "convert --from csv p.csv --to Ebony o.poix", "pinhost: Ebony cannot export", 2},
    {"", "export Ebony p.csv o.poix", "pinhost: Ebony cannot export", 2},
    // Files of the wrong kind.
    {"", "compare p.csv notes.txt", "pinhost: notes.txt: not a .csv or .json file (the host's own point files)", 2},
    {"", "compare notes.txt p.csv", "pinhost: notes.txt: not a .csv or .json file", 2},
    {"", "export Alder notes.txt o.xml", "pinhost: notes.txt: not a .csv or .json file", 2},
    {"", "import PinloreMapmaker /dev/null", "pinhost: PinloreMapmaker cannot read /dev/null: it is a device, not a "
                                             "file or a pipe", 2},
    {"", "convert --from Alder /dev/zero --to json o.json", "pinhost: Alder cannot read /dev/zero: it is a device", 2},
    // An answer to the plug-in's question that cannot be one, refused before anything is written.
    {"", "import Ebony car.poix --answer ''", "pinhost: --answer needs an item number or text, not an empty word", 2},
    {"", "convert --from Ebony car.poix --to json o.json --answer ''", "pinhost: --answer needs an item number", 2},
    {"", "import Ebony car.poix --answer 7",
     "pinhost: --answer 7: the question has no such item (0 \"", 2},
    {"", "convert --from Ebony car.poix --to json o.json --answer 3", "pinhost: --answer 3: the question has no such "
                                                                      "item", 2},
    {"", "convert --from Ebony car.poix --to json o.json --answer 'no such car'",
     "pinhost: --answer no such car: the question has no such item", 2},
    // Both folders a name was looked for in.
    {"", "info Nosuch", "pinhost: no plug-in \"Nosuch\" in " PINLORE_DATA_DIR ", nor a map plug-in in " MAP_PLUGIN_DIR,
     1},
    // A module that cannot be looked at is not "no plug-in".
    {"stat:1+:EIO@Hazel.so", "import Hazel p.dat",
     "pinhost: cannot look at the plug-in " PINLORE_DATA_DIR "/Hazel/Hazel.so (Input/output error)", 1},
    // A desktop map with no program to drive.
    {"", "showmap Crane",
     "pinhost: Crane did not show its map: no --program was given, so no map program is installed", 1},
    {"", "showmap Dunlin", "pinhost: Dunlin did not show its map: no --program was given, so no map program", 1},
    {"", "gotopoint Crane 35 139", "pinhost: Crane did not move its map: no --program was given", 1},
    // A pipe whose bytes are no file of the plug-in's says so as the file would.
    {"", "import Alder /dev/stdin < notes.txt", "pinhost: Alder could not read /dev/stdin (not a file Alder reads)", 1},
    {"", "import Birch /dev/stdin < /dev/null", "pinhost: Birch could not read /dev/stdin (empty file)", 1},
};

struct PinhostRefusal : PinhostFolder, ::testing::WithParamInterface<Refusal> {};

}  // namespace

TEST_P(PinhostRefusal, SaysWhyOnItsFirstLineWithItsExitCode) {
    const Refusal& c = GetParam();
    std::ofstream(dir / "p.csv") << "Name,Latitude,Longitude\r\nA,35.1,139.2\r\n";
    std::ofstream(dir / "notes.txt") << "not points\n";
    std::ofstream(dir / "car.poix") << kPoix;
    const std::vector<std::string> before = NamesIn(dir);
    // Piped, so that /dev/stdin is a pipe whatever the test runs under.
    const std::string command = std::string(c.args).find(" < ") == std::string::npos
                                    ? Pinhost(c.args)
                                    : "cat " + std::string(c.args).substr(std::string(c.args).find(" < ") + 3) + " | " +
                                          Pinhost(std::string(c.args).substr(0, std::string(c.args).find(" < ")));
    const Outcome r = RunIn(dir, (*c.faults ? WithFaults(PINLORE_FAULTS_LIB, c.faults) : std::string()) + command);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')).rfind(c.first_line, 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(NamesIn(dir), before);  // nothing written, nothing left
}

INSTANTIATE_TEST_SUITE_P(Refusals, PinhostRefusal, ::testing::ValuesIn(kRefusals));

TEST_F(PinhostFolder, VersionIsTheBuilds) {
    const Outcome r = RunIn(dir, Pinhost("--version"));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "pinhost " PINLORE_VERSION "\n");
    EXPECT_EQ(r.err, "");
}

namespace {

// A CSV's rows split into cells (no cell here holds a comma or a line break).
std::vector<std::vector<std::string>> Cells(const std::string& csv) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(csv);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> row;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');) row.push_back(cell);
        rows.push_back(row);
    }
    return rows;
}

// A DateTime cell, which tells local time, as the time it names; -1 when it names none.
std::time_t Seconds(const std::string& date_time) {
    std::tm t{};
    std::istringstream in(date_time);
    in >> std::get_time(&t, "%Y-%m-%d %H:%M:%S");
    if (in.fail()) return -1;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// The time given to the file read by name: far from any time a run is made at.
constexpr std::time_t kFileTime = 981173106;  // 2001-02-03 04:05:06 UTC

struct PinhostPipe : PinhostFolder, ::testing::WithParamInterface<const char*> {};

}  // namespace

// Every reading plug-in reads a pipe as it reads the same bytes by name. A format without dates gives its points
// the file's time, which for the pipe is when its copy was written: within the piped run, however long it took.
TEST_P(PinhostPipe, ReadsAPipeAsTheFileByName) {
    const std::string plugin = GetParam();
    const fs::path file = dir / ("stdin" + std::string(plugin == "Olive" ? ".llx" : plugin == "Ebony" ? ".poix" : ".in"));
    if (plugin == "Olive") {
        std::ofstream(file) << kBookmark;
    } else if (plugin == "Ebony") {
        std::ofstream(file) << kPoix;
    } else {
        std::ofstream(dir / "p.csv") << "Name,Latitude,Longitude\r\nfirst,35.1,139.2\r\nsecond,-33.8,151.25\r\n";
        ASSERT_EQ(RunIn(dir, Pinhost("convert --from csv p.csv --to " + plugin + " " + file.string())).code, 0);
    }
    const timespec fileTimes[2] = {{kFileTime, 0}, {kFileTime, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), fileTimes, 0), 0);
    const std::string import = "import " + plugin + " ";
    const Outcome by_name = RunIn(dir, Pinhost(import + file.string() + " --csv --answer 1"));
    ASSERT_EQ(by_name.code, 0) << by_name.err;
    // A file's time is the kernel's coarse clock, which may stand up to a tick behind the one read here.
    const std::time_t pipedFrom = std::time(nullptr) - 1;
    const Outcome piped = RunIn(dir, "cat '" + file.string() + "' | " + Pinhost(import + "/dev/stdin --csv --answer 1"));
    const std::time_t pipedTo = std::time(nullptr);
    ASSERT_EQ(piped.code, 0) << piped.err;
    EXPECT_EQ(piped.err, by_name.err);
    const auto a = Cells(by_name.out), b = Cells(piped.out);
    ASSERT_EQ(a.size(), plugin == "Olive" || plugin == "Ebony" ? 2u : 3u) << by_name.out;
    ASSERT_EQ(b.size(), a.size()) << piped.out;
    ASSERT_EQ(b[0], a[0]);
    for (size_t row = 1; row < a.size(); ++row) {
        ASSERT_EQ(b[row].size(), a[row].size());
        for (size_t cell = 0; cell < a[row].size(); ++cell) {
            SCOPED_TRACE(a[0][cell]);
            if (a[0][cell] == "DateTime" && Seconds(a[row][cell]) == kFileTime) {
                // The file's time by name; the pipe's, when its copy was made.
                EXPECT_GE(Seconds(b[row][cell]), pipedFrom) << b[row][cell];
                EXPECT_LE(Seconds(b[row][cell]), pipedTo) << b[row][cell];
            } else {
                EXPECT_EQ(b[row][cell], a[row][cell]);
            }
        }
    }
    // The pipe's private copy goes with the command.
    EXPECT_EQ(RunIn(dir, "cat '" + file.string() + "' | TMPDIR='" + dir.string() + "' " +
                             Pinhost(import + "/dev/stdin --csv --answer 1")).code,
              0);
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_NE(e.path().filename().string().rfind("pinhost-", 0), 0u) << e.path();
}

// A command ended while it copies a pipe that never ends takes the copy with it: the signal that ends it runs no
// destructor.
TEST_F(PinhostFolder, AnInterruptedPipeReadLeavesNoCopy) {
    const fs::path fifo = dir / "endless";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path tmp = dir / "tmp";
    fs::create_directory(tmp);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        const pid_t pid = StartIn(dir, "env TMPDIR='" + tmp.string() + "' " + Pinhost("import Alder endless"), "log.txt");
        const int feed = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(feed, 0);
        ASSERT_EQ(::write(feed, "<", 1), 1);
        // The copy is begun once its folder holds the pipe's name.
        ASSERT_TRUE(ComesTo(pid, [&] {
            for (const auto& e : fs::directory_iterator(tmp))
                if (fs::exists(e.path() / "endless")) return true;
            return false;
        }));
        ASSERT_EQ(::kill(pid, signal), 0);
        EXPECT_EQ(WaitFor(pid), 128 + signal);
        ::close(feed);
        EXPECT_TRUE(fs::is_empty(tmp));
    }
}

INSTANTIATE_TEST_SUITE_P(EachReadingPlugin, PinhostPipe,
                         ::testing::Values("Alder", "Aspen", "Birch", "Cedar", "Dogwood", "Ebony", "Hazel", "Juniper",
                                           "Kapok", "Larch", "Olive", "PinloreMapmaker", "Rowan", "Sequoia"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
