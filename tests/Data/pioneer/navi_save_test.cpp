// pinhost exports with memo files when the storage fails part-way, when files carry owners and attributes, and when
// two exports run at once: each export is all or nothing.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "pinhost_outcome.h"

namespace fs = std::filesystem;

namespace {

class PinhostSave : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/navi_save.XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Exit code of pinhost with args, under the given faults; the output in out.
    int Pinhost(const std::string& args, std::string& out, const std::string& faults = "") {
        std::string cmd = "'" + std::string(PINHOST) + "' --plugin-dir '" + PINLORE_DATA_DIR + "' --registry '" +
                          dir_ + "/registry.reg' " + args + " 2>&1";
        if (!faults.empty())
            cmd = "ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD='" + std::string(PINLORE_FAULTS_LIB) +
                  "' PINLORE_FAULTS='" + faults + "' " + cmd;
        FILE* p = ::popen(cmd.c_str(), "r");
        if (p == nullptr) return -1;
        out.clear();
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        const int status = ::pclose(p);
        return ExitCode(status);
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    static std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // A points file of n points, each with a comment marked by tag.
    std::string Points(const std::string& tag, int n) {
        const std::string path = Path(tag + ".json");
        std::ofstream out(path);
        out << "{\"points\": [\n";
        for (int i = 0; i < n; ++i)
            out << (i ? ",\n" : "") << "{\"Name\": \"p" << i << "\", \"Latitude\": \"35.5\", \"Longitude\": \"139.75\", "
                << "\"Comment\": \"" << tag << " " << i << "\"}";
        out << "\n]}\n";
        return path;
    }

    // Every file under the folder of the export with its content; the registry and the points files left out.
    std::string Snapshot() const {
        std::set<std::string> lines;
        for (const auto& e : fs::recursive_directory_iterator(dir_)) {
            const std::string name = e.path().lexically_relative(dir_).string();
            if (name == "registry.reg" || name.ends_with(".json")) continue;
            std::string line = name;
            if (e.is_regular_file()) {
                std::ifstream in(e.path(), std::ios::binary);
                line += "=" + std::to_string(std::hash<std::string>{}(
                                  std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())));
            }
            lines.insert(line);
        }
        std::string all;
        for (const std::string& line : lines) all += line + "\n";
        return all;
    }

    std::string dir_;
};

// A storage failure on any file of a re-export, at any step, fails it and leaves the earlier export whole: the main
// file, every memo file, no hidden file beside them.
TEST_F(PinhostSave, AStorageFailureAnywhereLeavesTheEarlierExport) {
    std::string out;
    ASSERT_EQ(Pinhost("export Hazel '" + Points("old", 40) + "' '" + Path("h.dat") + "'", out), 0) << out;
    const std::string before = Snapshot();
    const std::string points = Points("new", 40);
    const struct {
        const char* faults;
        const char* why;
    } cases[] = {
        {"write:5:EIO@DETAIL/", "an I/O error on a memo's write"},
        {"write:1:EFBIG@DETAIL/", "a size limit on a memo"},
        {"open:7:ENOSPC@DETAIL/", "no inode for a memo"},
        {"rename:20:EIO", "a rename failing part-way"},
        {"rename:41:EIO", "the main file's rename failing"},
        {"link:3:EIO", "the old version of a file not kept"},
        {"fsync:60:EIO", "a file's flush failing"},  // after the 41 starts of write-back
        {"fsync:83+:EIO", "a folder's flush failing"},
        {"close:10:EIO@DETAIL/", "a failing close of a memo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Pinhost("export Hazel '" + points + "' '" + Path("h.dat") + "'", out, c.faults), 1) << out;
        EXPECT_EQ(Snapshot(), before);
    }
    // A failing close of the main file, written without memo files (its temporary's second close).
    std::ofstream(Path("bare.json")) << "{\"points\": [{\"Name\": \"bare\", \"Latitude\": \"36\", \"Longitude\": \"140\"}]}\n";
    EXPECT_EQ(Pinhost("export Hazel '" + Path("bare.json") + "' '" + Path("h.dat") + "'", out, "close:2:EIO@/.pinlore-"),
              1)
        << out;
    EXPECT_EQ(Snapshot(), before);
    // The same export without a fault replaces them all, and flushes no whole file system to do so.
    EXPECT_EQ(Pinhost("export Hazel '" + points + "' '" + Path("h.dat") + "'", out, "syncfs:1+:EIO"), 0) << out;
    ASSERT_EQ(Pinhost("convert --from Hazel '" + Path("h.dat") + "' --to json '" + Path("back.json") + "'", out), 0)
        << out;
    std::ifstream in(Path("back.json"));
    const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(json.find("\"new 39\""), std::string::npos);
    EXPECT_EQ(json.find("\"old "), std::string::npos);
}

// The main file is put in place after every memo file it names: where even putting the old versions back fails, the
// main file is still the old one.
TEST_F(PinhostSave, TheMainFileIsReplacedLast) {
    std::string out;
    ASSERT_EQ(Pinhost("export Hazel '" + Points("old", 5) + "' '" + Path("h.dat") + "'", out), 0) << out;
    std::ifstream in(Path("h.dat"), std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(Path("new.json")) << "{\"points\": [{\"Name\": \"other\", \"Latitude\": \"36\", "
                                       "\"Longitude\": \"140\", \"Comment\": \"c\"}]}\n";
    EXPECT_EQ(Pinhost("export Hazel '" + Path("new.json") + "' '" + Path("h.dat") + "'", out, "rename:2+:EIO"), 1);
    std::ifstream again(Path("h.dat"), std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), before);
}

// Owner, group and bits of a file saved as root stay when its temporary cannot be given them: the file is then
// written in place.
TEST_F(PinhostSave, AFailingChownWritesInPlaceKeepingTheOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs root";
    std::string out;
    const std::string file = Path("h.dat");
    ASSERT_EQ(Pinhost("export Hazel '" + Points("old", 3) + "' '" + file + "'", out), 0) << out;
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    EXPECT_EQ(Pinhost("export Hazel '" + Points("new", 3) + "' '" + file + "'", out, "chown:1+:EPERM"), 0) << out;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(Pinhost("convert --from Hazel '" + file + "' --to json '" + Path("back.json") + "'", out), 0) << out;
    std::ifstream in(Path("back.json"));
    const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(json.find("\"new 2\""), std::string::npos) << json;
}

// Two exports of different points to one target at once end with one of them whole: the main file and every memo
// file from the same export.
TEST_F(PinhostSave, TwoExportsAtOnceDoNotMix) {
    const std::string a = Points("first", 100), b = Points("second", 100);
    for (const char* plugin : {"Hazel", "Aspen"}) {
        const std::string target = Path(std::string(plugin) == "Hazel" ? "h.dat" : "a.v04");
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(std::string(plugin) + " round " + std::to_string(round));
            std::string out;
            const std::string run = std::string("'") + PINHOST + "' --plugin-dir '" + PINLORE_DATA_DIR +
                                    "' --registry '" + dir_ + "/registry.reg' export " + plugin + " ";
            const std::string both = "(" + run + "'" + a + "' '" + target + "' & " + run + "'" + b + "' '" +
                                     target + "' & wait) >/dev/null 2>&1";
            ASSERT_EQ(std::system(both.c_str()), 0);
            ASSERT_EQ(Pinhost("convert --from " + std::string(plugin) + " '" + target + "' --to json '" +
                                  Path("back.json") + "'",
                              out),
                      0)
                << out;
            std::ifstream in(Path("back.json"));
            const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const bool first = json.find("\"first 0\"") != std::string::npos;
            for (int i = 0; i < 100; ++i)
                ASSERT_NE(json.find("\"" + std::string(first ? "first " : "second ") + std::to_string(i) + "\""),
                          std::string::npos)
                    << i;
        }
    }
}

// pinhost started with args and the environment variables env, not waited for; its output goes to log.
pid_t StartPinhost(const std::vector<std::string>& env, const std::vector<std::string>& args, const std::string& log) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    std::vector<char*> argv{const_cast<char*>(PINHOST)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(PINHOST, argv.data());
    ::_exit(127);
}

// Two exports into one folder at once run one after the other. The first is held in its commit after its memo
// files are in place and before its main file is; the second, a re-export of the same file, must wait for the
// folder meanwhile. Run after the first, it takes the memo files the first's file names, and the file and its
// memos are all its own.
TEST_F(PinhostSave, ASecondExportWaitsForTheFirstsCommit) {
    auto points = [this](const std::string& tag) {
        const std::string path = Path(tag + ".json");
        std::ofstream(path) << "{\"points\": [{\"Name\": \"" << tag << " 0\", \"Latitude\": \"35.5\", "
                            << "\"Longitude\": \"139.75\", \"Comment\": \"" << tag << " memo 0\"}, {\"Name\": \""
                            << tag << " 1\", \"Latitude\": \"35.5\", \"Longitude\": \"139.75\", \"Comment\": \""
                            << tag << " memo 1\"}]}\n";
        return path;
    };
    const std::string target = Path("a.v04");
    std::string out;
    ASSERT_EQ(Pinhost("export Aspen '" + points("old") + "' '" + target + "'", out), 0) << out;
    const std::vector<std::string> common = {"--plugin-dir", PINLORE_DATA_DIR, "--registry", Path("registry.reg"),
                                             "export", "Aspen"};
    std::vector<std::string> args = common;
    args.insert(args.end(), {points("first"), target});
    const pid_t first = StartPinhost({"LD_PRELOAD=" + std::string(PINLORE_FAULTS_LIB),
                                      "PINLORE_FAULTS=rename:1:HOLD@a.v04", "PINLORE_FAULTS_HELD=" + Path("held"),
                                      "PINLORE_FAULTS_RELEASE=" + Path("go"), "ASAN_OPTIONS=verify_asan_link_order=0"},
                                     args, Path("first.log"));
    ASSERT_GT(first, 0);
    ASSERT_TRUE(ComesTo(first, [this] { return fs::exists(Path("held")); }))
        << "the first export ended before its commit was held";
    args = common;
    args.insert(args.end(), {points("second"), target});
    const pid_t second = StartPinhost({}, args, Path("second.log"));
    ASSERT_GT(second, 0);
    EXPECT_TRUE(ComesToWaitForALock(second))
        << "the second export " << (Ended(second) ? "ran while the first stood in its commit" : "never waited");
    std::ofstream(Path("go")) << "";
    EXPECT_EQ(WaitFor(first), 0) << Slurp(Path("first.log"));
    EXPECT_EQ(WaitFor(second), 0) << Slurp(Path("second.log"));
    ASSERT_EQ(Pinhost("convert --from Aspen '" + target + "' --to json '" + Path("back.json") + "'", out), 0) << out;
    const std::string json = Slurp(Path("back.json"));
    for (const char* text : {"\"second 0\"", "\"second memo 0\"", "\"second 1\"", "\"second memo 1\""}) {
        EXPECT_NE(json.find(text), std::string::npos) << text << " in " << json;
    }
    EXPECT_EQ(json.find("first"), std::string::npos) << json;
}

}  // namespace
