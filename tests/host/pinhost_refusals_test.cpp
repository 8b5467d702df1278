// pinhost's refusals as a person meets them: each says why on its first line, with 2 for a command line that cannot
// be run as given and 1 for a failure, and leaves nothing behind. And a pipe given as the file is read as the file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
    // The host's own reader alike: a device is never read, however it is named.
    {"", "convert --from csv /dev/zero --to json o.json", "pinhost: cannot read /dev/zero: it is a device", 2},
    {"", "convert --from json /dev/urandom --to csv o.csv", "pinhost: cannot read /dev/urandom: it is a device", 2},
    {"", "convert --from csv /dev/null --to json o.json", "pinhost: cannot read /dev/null: it is a device", 2},
    {"", "export Alder zero.csv o.xml", "pinhost: cannot read zero.csv: it is a device, not a file or a pipe", 2},
    {"", "compare p.csv zero.csv", "pinhost: cannot read zero.csv: it is a device", 2},
    {"", "compare zero.json p.csv", "pinhost: cannot read zero.json: it is a device", 2},
    // A name that is none, refused before anything is made.
    {"", "convert --from json p.json --to json ''", "pinhost: an empty word names no file", 2},
    {"", "convert --from csv '' --to json o.json", "pinhost: an empty word names no file", 2},
    {"", "export Alder p.csv ''", "pinhost: an empty word names no file", 2},
    {"", "export Alder '' o.xml", "pinhost: an empty word names no file", 2},
    {"", "import Alder ''", "pinhost: an empty word names no file", 2},
    {"", "compare p.csv ''", "pinhost: an empty word names no file", 2},
    // A backslash would be a folder separator to a plug-in, another file than the one typed: refused. (The host's
    // own files keep it as the byte it is.)
    {"", "export Alder p.csv 'sub\\o.xml'", "pinhost: sub\\o.xml: a backslash in a file name is refused", 2},
    {"", "export Aspen p.csv '\\x41.v04'", "pinhost: \\x41.v04: a backslash in a file name is refused", 2},
    {"", "convert --from csv p.csv --to Alder 'a\\b.xml'", "pinhost: a\\b.xml: a backslash in a file name", 2},
    {"", "convert --from Alder 'p\\.xml' --to csv o.csv", "pinhost: p\\.xml: a backslash in a file name", 2},
    {"", "import Alder 'p\\.xml'", "pinhost: p\\.xml: a backslash in a file name", 2},
    // "-" is not taken for standard input or output; "--" and --option=value are not understood.
    {"", "convert --from csv - --to json o.json", "pinhost: - is not standard input or output here", 2},
    {"", "convert --from csv p.csv --to json -", "pinhost: - is not standard input or output here", 2},
    {"", "export Alder p.csv o.xml --points=1", "pinhost: --points=1: the value of --points is the next word "
                                               "(--points 1)", 2},
    {"", "convert --from=csv p.csv --to json o.json", "pinhost: --from=csv: the value of --from is the next word", 2},
    {"", "--registry=r.reg plugins", "pinhost: --registry=r.reg: the value of --registry is the next word", 2},
    {"", "import Alder -- -p.xml", "pinhost: -- is not understood", 2},
    {"", "-- plugins", "pinhost: -- is not understood", 2},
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
    // A reader whose memo files lie beside its file loses them from a pipe: refused, as the writer is.
    {"", "import Aspen /dev/stdin < notes.txt", "pinhost: Aspen cannot read /dev/stdin: its memo files are read from "
                                                "beside the file it reads, and this is a pipe", 2},
    {"", "convert --from Hazel /dev/stdin --to json o.json < notes.txt", "pinhost: Hazel cannot read /dev/stdin: its "
                                                                         "memo files are read from beside", 2},
};

struct PinhostRefusal : PinhostFolder, ::testing::WithParamInterface<Refusal> {};

}  // namespace

TEST_P(PinhostRefusal, SaysWhyOnItsFirstLineWithItsExitCode) {
    const Refusal& c = GetParam();
    std::ofstream(dir / "p.csv") << "Name,Latitude,Longitude\r\nA,35.1,139.2\r\n";
    std::ofstream(dir / "notes.txt") << "not points\n";
    std::ofstream(dir / "car.poix") << kPoix;
    std::ofstream(dir / "p.json") << "{\"points\": [{\"Name\": \"A\"}]}";
    fs::create_symlink("/dev/zero", dir / "zero.csv");
    fs::create_symlink("/dev/zero", dir / "zero.json");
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

// Every reading plug-in reads a pipe as it reads the same bytes by name (but Aspen and Hazel, whose memo files a pipe
// cannot have beside it: refused). A format without dates gives its points the file's time, which for the pipe is
// when its copy was written: within the piped run, however long it took.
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
                         ::testing::Values("Alder", "Birch", "Cedar", "Dogwood", "Ebony", "Juniper",
                                           "Kapok", "Larch", "Olive", "PinloreMapmaker", "Rowan", "Sequoia"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

namespace {

// Whether text holds no control byte but the line breaks that end its lines: nothing that moves the terminal's
// cursor, changes its colours or starts a line of its own.
bool OnlyPrintable(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n') || c == 0x7f) return false;
        if (c == 0xc2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xe0) == 0x80) return false;
    }
    return true;
}

}  // namespace

// A folder's name holds any byte but / and NUL. In every line pinhost prints about it, an outcome, a failure, the
// save record's warning and the wait for a folder, its control bytes are shown escaped, so that no name changes
// the terminal or forges a line; any other byte, Japanese text too, stays as it is.
TEST_F(PinhostFolder, NamesInItsLinesShowTheirControlBytesEscaped) {
    const struct {
        const char* name;
        const char* shown;
    } kNames[] = {
        {"red\x1b[31m", "red\\x1b[31m"},
        {"two\nlines", "two\\nlines"},
        {"tab\tcr\r", "tab\\tcr\\r"},
        {"bell\x07" "del\x7f", "bell\\x07del\\x7f"},
        {"csi\xc2\x9b" "2J", "csi\\xc2\\x9b2J"},   // U+009B, which a UTF-8 terminal takes for ESC [
        {"\xe5\x9c\xb0\xe5\x9b\xb3", "\xe5\x9c\xb0\xe5\x9b\xb3"},  // Japanese (UTF-8), as it is
    };
    std::ofstream(dir / "p.csv") << "Name,Latitude,Longitude\r\nA,35.1,139.2\r\n";
    for (const auto& n : kNames) {
        SCOPED_TRACE(n.shown);
        const fs::path folder = dir / n.name;
        ASSERT_TRUE(fs::create_directory(folder));
        const std::string quoted = "'" + std::string(n.name) + "/";
        // The outcome line, on standard output.
        Outcome r = RunIn(dir, Pinhost("convert --from csv p.csv --to csv " + quoted + "o.csv'"));
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, "converted 1 point from p.csv to " + std::string(n.shown) + "/o.csv\n");
        // A failure's line, from the host and from a plug-in.
        r = RunIn(dir, Pinhost("import Alder " + quoted + "missing.xml'"));
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "pinhost: " + std::string(n.shown) + "/missing.xml: cannot open (No such file or directory)\n");
        r = RunIn(dir, Pinhost("export Alder p.csv " + quoted + "none/o.xml'"));
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err.rfind("pinhost: Alder could not write " + std::string(n.shown) + "/none/o.xml (", 0), 0u) << r.err;
        EXPECT_TRUE(OnlyPrintable(r.err)) << r.err;
        // The warning about a save record that is not acted on (here a folder where the record would be).
        ASSERT_TRUE(fs::create_directory(folder / ".pinlore-journal"));
        r = RunIn(dir, Pinhost("convert --from csv p.csv --to json " + quoted + "o.json'"));
        EXPECT_EQ(r.code, 0) << r.err;
        const std::string warning = "pinhost: " + fs::canonical(dir).string() + "/" + n.shown +
                                    ": .pinlore-journal there is not acted on: ";
        EXPECT_EQ(r.err.rfind(warning, 0), 0u) << r.err;
        EXPECT_TRUE(OnlyPrintable(r.err)) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        fs::remove(folder / ".pinlore-journal");
        // The line of a command waiting for the folder that another holds.
        const int held = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        fs::remove(dir / "log.txt");
        const pid_t pid = StartIn(dir, Pinhost("convert --from csv p.csv --to csv " + quoted + "w.csv'"), "log.txt");
        const bool waited = ComesTo(pid, [&] { return Slurp(dir / "log.txt").find("waiting") != std::string::npos; });
        ::close(held);
        EXPECT_TRUE(waited);
        EXPECT_EQ(WaitFor(pid), 0);
        const std::string log = Slurp(dir / "log.txt");
        EXPECT_NE(log.find("pinhost: waiting for "), std::string::npos) << log;
        EXPECT_NE(log.find(std::string(n.shown) + ": another command is reading or writing it"), std::string::npos)
            << log;
        EXPECT_TRUE(OnlyPrintable(log)) << log;
    }
}

namespace {

// Runs pinhost with args in folder dir, with the limit of resource set to value (soft and hard, as `ulimit` sets
// it): its exit code (-1 when a signal ended it) and what it printed. Standard input is a pipe that holds input.
Outcome RunLimited(const fs::path& dir, int resource, rlim_t value, const std::vector<std::string>& args,
                   const std::string& input = "") {
    std::vector<std::string> words = {PINHOST, "--plugin-dir", PINLORE_DATA_DIR, "--registry",
                                      (dir / "registry.reg").string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const std::string out = (dir / "out.txt").string(), err = (dir / "err.txt").string();
    // The environment is on the stack from the start: a small one of its own, the same wherever the test runs.
    char no_locale[] = "LC_ALL=C";
    char* env[] = {no_locale, nullptr};
    int feed[2];
    if (::pipe(feed) != 0) return {-2, "", "no pipe"};
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::dup2(feed[0], 0) < 0) ::_exit(126);
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(126);
        ::close(o);
        ::close(e);
        // Only the three standard descriptors go on, as from a shell.
        for (int fd = 3; fd < 1024; ++fd) ::close(fd);
        const rlimit limit{value, value};
        if (::chdir(dir.c_str()) != 0 || ::setrlimit(static_cast<__rlimit_resource>(resource), &limit) != 0)
            ::_exit(126);
        ::execve(argv[0], argv.data(), env);
        ::_exit(127);
    }
    ::close(feed[0]);
    std::signal(SIGPIPE, SIG_IGN);  // a command that ends without reading all of it
    for (size_t done = 0; done < input.size();) {
        const ssize_t n = ::write(feed[1], input.data() + done, input.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(feed[1]);
    return {WaitFor(pid), Slurp(out), Slurp(err)};
}

}  // namespace

// However small the stack, a command ends cleanly: all new with 0, or all old with exit 1 and one line saying why;
// never a crash. From 64 KB on, the host's own files and the plug-ins that write the most at once work. (Below
// 16 KB the program's loading itself, before pinhost runs, needs more.)
TEST_F(PinhostFolder, ASmallStackEndsTheCommandCleanly) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer's own start-up and larger frames set other bounds";
#endif
    std::string csv = "Name,Latitude,Longitude,Comment\r\n";
    for (int i = 0; i < 3000; ++i)
        csv += "p" + std::to_string(i) + ",35." + std::to_string(i) + ",139.5," + std::string(60, 'c') + "\r\n";
    std::ofstream(dir / "p.csv") << csv;
    ASSERT_EQ(RunIn(dir, Pinhost("convert --from csv p.csv --to json in.json")).code, 0);
    ASSERT_EQ(RunIn(dir, Pinhost("convert --from csv p.csv --to Alder in.xml --points 1-100")).code, 0);
    const std::string piped = Slurp(dir / "in.xml");
    const struct {
        std::vector<std::string> args;
        const char* written;
        const std::string* input;
    } kCommands[] = {
        {{"convert", "--from", "Alder", "/dev/stdin", "--to", "json", "piped.json"}, "piped.json", &piped},
        {{"convert", "--from", "csv", "p.csv", "--to", "json", "o.json"}, "o.json", nullptr},
        {{"convert", "--from", "csv", "p.csv", "--to", "PinloreMapmaker", "o.plr"}, "o.plr", nullptr},
        {{"convert", "--from", "csv", "p.csv", "--to", "Hazel", "o.dat", "--points", "1-150"}, "o.dat", nullptr},
        {{"convert", "--from", "csv", "p.csv", "--to", "Aspen", "o.v04", "--points", "1-150"}, "o.v04", nullptr},
        {{"convert", "--from", "json", "in.json", "--to", "csv", "again.csv"}, "again.csv", nullptr},
    };
    const rlim_t least_kb = 64;
    for (const rlim_t kb : {16, 24, 32, 48, 64, 96, 128, 256}) {
        for (const auto& c : kCommands) {
            SCOPED_TRACE(std::to_string(kb) + " KB: " + c.args[3] + " to " + c.args[6]);
            if (fs::exists(dir / c.written)) fs::remove_all(dir / c.written);
            std::ofstream(dir / c.written) << "old";
            const Outcome r = RunLimited(dir, RLIMIT_STACK, kb * 1024, c.args, c.input ? *c.input : "");
            if (kb >= least_kb) {
                EXPECT_EQ(r.code, 0) << r.err;
            }
            if (r.code == 0) {
                EXPECT_NE(Slurp(dir / c.written), "old");
            } else {
                EXPECT_EQ(r.code, 1);  // not a signal's end
                EXPECT_EQ(r.err.rfind("pinhost: ", 0), 0u) << r.err;
                EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
                EXPECT_EQ(Slurp(dir / c.written), "old");
            }
        }
    }
}

// A file of binary data given as CSV is refused in one short line: its start, cut and with its control bytes
// escaped, not the whole file.
TEST_F(PinhostFolder, BinaryDataAsCsvIsNamedByItsStartAlone) {
    std::string bytes;
    for (int i = 0; i < 80000; ++i) bytes += static_cast<char>(i % 7 == 0 ? 0 : i % 5 == 0 ? 0x1b : 'a' + i % 26);
    std::ofstream(dir / "bin.csv", std::ios::binary) << bytes;
    const Outcome r = RunIn(dir, Pinhost("convert --from csv bin.csv --to json o.json"));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.rfind("pinhost: bin.csv: CSV: unknown column \"\\x00bc", 0), 0u) << r.err;
    EXPECT_LT(r.err.size(), 200u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(OnlyPrintable(r.err)) << r.err;
    EXPECT_FALSE(fs::exists(dir / "o.json"));
}

// With few descriptors to spare, an export with many memo files may fail: then as any failure of a plug-in's export
// is said, naming the plug-in, its file and the file that failed, and with every file as it was.
TEST_F(PinhostFolder, FewDescriptorsFailAnExportInThePlugInsWords) {
#ifdef __SANITIZE_ADDRESS__
    // The sanitizers' own checks need descriptors (a pipe to probe memory): without one they report a false type
    // error and end the process, as a kill would.
    GTEST_SKIP() << "the sanitizers need descriptors of their own";
#endif
    std::string csv = "Name,Latitude,Longitude,Comment\r\n";
    for (int i = 0; i < 150; ++i) csv += "p" + std::to_string(i) + ",35.1,139.5,memo " + std::to_string(i) + "\r\n";
    std::ofstream(dir / "p.csv") << csv;
    const std::vector<std::string> before = NamesIn(dir);
    for (int n = 7; n <= 12; ++n) {
        for (const char* plugin : {"Aspen", "Hazel"}) {
            const std::string file = std::string("o.") + (plugin == std::string("Aspen") ? "v04" : "dat");
            SCOPED_TRACE(std::string(plugin) + ", ulimit -n " + std::to_string(n));
            const Outcome r = RunLimited(dir, RLIMIT_NOFILE, static_cast<rlim_t>(n),
                                         {"convert", "--from", "csv", "p.csv", "--to", plugin, file, "--points", "1-150"});
            if (r.code == 0) {
                fs::remove_all(dir / "o");
                fs::remove_all(dir / "DETAIL");
                fs::remove(dir / file);
                continue;
            }
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.err.rfind("pinhost: " + std::string(plugin) + " could not write " + file + ": ", 0), 0u)
                << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_EQ(NamesIn(dir), before);
        }
    }
}

// A point's name in import's table is shown the same way, and the columns after it stay in line.
TEST_F(PinhostFolder, ATableShowsAPointNamesControlBytesEscaped) {
    std::ofstream(dir / "p.csv") << "Name,Latitude,Longitude\r\nre\x1b[31md,35.1,139.2\r\nok,35.2,139.3\r\n";
    ASSERT_EQ(RunIn(dir, Pinhost("convert --from csv p.csv --to Alder p.xml")).code, 0);
    const Outcome r = RunIn(dir, Pinhost("import Alder p.xml"));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(OnlyPrintable(r.out)) << r.out;
    std::istringstream lines(r.out);
    std::string count, header, first, second;
    std::getline(lines, count);
    std::getline(lines, header);
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_NE(first.find(" re\\x1b[31md "), std::string::npos) << r.out;
    EXPECT_EQ(first.find("35.1"), header.find("Latitude")) << r.out;
    EXPECT_EQ(second.find("35.2"), header.find("Latitude")) << r.out;
}
