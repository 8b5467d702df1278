// A save through links that other users make: a link in a folder anyone may write (sticky) is followed only when it
// is the saver's own or the folder owner's, the save's steps stay in the folders it opened whatever is renamed
// meanwhile, and a memo folder reached through a link out of the save's folder is refused before anything is put in
// place. Run as root, with the plain user nobody making the links.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "pinhost_outcome.h"

namespace fs = std::filesystem;

namespace {

bool CanRunAsNobody() {
    return ::geteuid() == 0 && std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null") == 0;
}
const char* const kAsNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";

struct PinhostLinks : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        if (!CanRunAsNobody()) GTEST_SKIP() << "needs root and setpriv to run as another user";
        dir = ScratchFolder("pinhost_links");
        ASSERT_FALSE(dir.empty());
        fs::permissions(dir, fs::perms(0755));  // nobody passes through to its folders
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }

    std::string Command(const std::string& rules, const std::string& args) const {
        const std::string faults = rules.empty() ? std::string() : WithFaults(PINLORE_FAULTS_LIB, rules);
        return faults + "'" + PINHOST + "' --plugin-dir '" + PINLORE_DATA_DIR + "' --registry '" +
               (dir / "registry.reg").string() + "' " + args;
    }
    Outcome Pinhost(const std::string& args, const std::string& rules = std::string()) {
        return RunIn(dir, Command(rules, args));
    }
    // A shell line run as nobody in the test's folder; its exit code.
    int AsNobody(const std::string& line) {
        return RunIn(dir, std::string(kAsNobody) + "sh -c '" + line + "'").code;
    }

    // n points in the host's CSV, each with the memo "VERSION memo I".
    void WritePoints(const std::string& name, const std::string& version, int n) {
        WriteVersionPoints(dir / name, version, n);
    }
    // A folder of root's in the folder in, with a memo folder as Hazel's, and a file of root's: what a link must not
    // lead a save to.
    void MakeVictims(const fs::path& in) {
        fs::create_directories(in / "victim" / "DETAIL");
        std::ofstream(in / "victim" / "DETAIL" / "10.TXT") << "root's memo";
        std::ofstream(dir / "secret.txt") << "root's secret";
    }
};

// Every file and link under root with its bytes (a link's text), so that any change or leftover shows.
std::map<std::string, std::string> Files(const fs::path& root) {
    std::map<std::string, std::string> files;
    if (!fs::exists(root)) return files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string name = e.path().lexically_relative(root).string();
        if (e.is_symlink()) files[name] = "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_regular_file()) files[name] = Slurp(e.path());
        else if (e.is_directory()) files[name + "/"] = "";
    }
    return files;
}

// The save's hidden names anywhere under root.
std::vector<std::string> Leftovers(const fs::path& root) {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(".pinlore-", 0) == 0 || name.rfind("pinlore-", 0) == 0)
            found.push_back(e.path().lexically_relative(root).string());
    }
    return found;
}

}  // namespace

// Whether a link is followed goes by its folder (sticky and writable by anyone, or not), the folder's owner and the
// link's owner, as the kernel's protected_symlinks rule has it; for the main file, for the memo folder and for a
// folder on the way.
TEST_F(PinhostLinks, ALinkInAStickyFolderIsFollowedOnlyWhenItIsTheSaversOrTheFolderOwners) {
    WritePoints("p3.csv", "new", 3);
    struct Case {
        const char* what;
        unsigned mode;       // of the shared folder S
        bool nobodysFolder;  // S belongs to nobody, else to root
        bool nobodysLinks;   // the links are nobody's, else root's
        bool followed;
    } const cases[] = {
        {"another's links in root's sticky folder", 01777, false, true, false},
        {"root's own links in its sticky folder", 01777, false, false, true},
        {"the folder owner's links in its sticky folder", 01777, true, true, true},
        {"another's links in a folder that is not sticky", 0777, false, true, true},
        {"another's links in a sticky folder only its owner may write", 01755, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "S");
        fs::create_directories(dir / "S");
        MakeVictims(dir / "S");
        if (c.nobodysFolder) {
            ASSERT_EQ(::chown((dir / "S").c_str(), 65534, 65534), 0);
        }
        fs::permissions(dir / "S", fs::perms(c.mode));
        const std::string links = "ln -s victim S/h && ln -s ../secret.txt S/o.csv && ln -s victim S/v";
        if (c.nobodysLinks) {
            fs::permissions(dir / "S", fs::perms(c.mode | 0777));  // for nobody to make them
            ASSERT_EQ(AsNobody(links), 0);
            fs::permissions(dir / "S", fs::perms(c.mode));
        } else {
            ASSERT_EQ(RunIn(dir, "sh -c '" + links + "'").code, 0);
        }
        const auto victim = Files(dir / "S" / "victim");
        const std::string secret = Slurp(dir / "secret.txt");

        const Outcome hazel = Pinhost("export Hazel p3.csv S/h.dat");
        const Outcome csv = Pinhost("convert --from csv p3.csv --to csv S/o.csv");
        const Outcome through = Pinhost("convert --from csv p3.csv --to csv S/v/DETAIL/o.csv");
        if (c.followed) {
            EXPECT_EQ(hazel.code, 0) << hazel.err;
            EXPECT_EQ(csv.code, 0) << csv.err;
            EXPECT_EQ(through.code, 0) << through.err;
            EXPECT_NE(Files(dir / "S" / "victim"), victim);
            EXPECT_NE(Slurp(dir / "secret.txt"), secret);
            EXPECT_TRUE(fs::is_symlink(dir / "S" / "o.csv"));  // the link stays, its target is replaced
        } else {
            for (const auto& [r, name] : {std::pair{&hazel, "S/h"}, {&csv, "S/o.csv"}, {&through, "S/v"}}) {
                EXPECT_EQ(r->code, 1) << r->err;
                EXPECT_EQ(r->err, "pinhost: " + (dir / name).string() +
                                      ": a link of nobody's in a folder anyone may write (sticky), not followed\n");
            }
            EXPECT_EQ(Files(dir / "S" / "victim"), victim);
            EXPECT_EQ(Slurp(dir / "secret.txt"), secret);
            EXPECT_FALSE(fs::exists(dir / "S" / "h.dat"));
        }
        EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
    }
}

// nobody swaps its memo folder with a link to root's folder, over and over, while root exports into nobody's own
// folder: whatever the moment, root's memos go to the folder the save opened or the save is refused, never to the
// link's target, and nothing of a save is left anywhere.
TEST_F(PinhostLinks, ALinkSwappedInDuringTheSaveNeverMovesItsWrites) {
    WritePoints("a.csv", "a", 100);
    WritePoints("b.csv", "b", 100);
    MakeVictims(dir);
    fs::create_directories(dir / "U");
    ASSERT_EQ(Pinhost("export Hazel a.csv U/h.dat").code, 0);
    for (const auto& e : fs::recursive_directory_iterator(dir / "U"))
        ASSERT_EQ(::lchown(e.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown((dir / "U").c_str(), 65534, 65534), 0);
    ASSERT_EQ(AsNobody("ln -s " + (dir / "victim").string() + " U/hl"), 0);
    const auto victim = Files(dir / "victim");

    // nobody's loop: h and hl change places as fast as it can, until it is stopped (or after a bounded count).
    const pid_t swapper = ::fork();
    ASSERT_GE(swapper, 0);
    if (swapper == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        const std::string h = (dir / "U" / "h").string(), hl = (dir / "U" / "hl").string();
        for (long i = 0; i < 50'000'000; ++i)
            ::renameat2(AT_FDCWD, h.c_str(), AT_FDCWD, hl.c_str(), RENAME_EXCHANGE);
        ::_exit(0);
    }
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE(run);
        const Outcome r = Pinhost(run % 2 ? "export Hazel a.csv U/h.dat" : "export Hazel b.csv U/h.dat");
        EXPECT_TRUE(r.code == 0 || r.code == 1) << r.code << " " << r.err;
        EXPECT_EQ(Files(dir / "victim"), victim);
    }
    ::kill(swapper, SIGKILL);
    WaitFor(swapper);
    EXPECT_EQ(Files(dir / "victim"), victim);
    EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
}

// A memo folder reached through a link out of the save's folder (d/h -> ../m/h) could not be undone after a crash
// there: the save is refused before anything is put in place, with the reason, killed at a step or not, and the
// next command reads the old version whole.
TEST_F(PinhostLinks, AMemoFolderThroughALinkOutOfTheSavesFolderIsRefused) {
    WritePoints("a.csv", "a", 100);
    WritePoints("b.csv", "b", 100);
    fs::create_directories(dir / "d");
    fs::create_directories(dir / "m");
    ASSERT_EQ(Pinhost("export Hazel a.csv d/h.dat").code, 0);
    fs::rename(dir / "d" / "h", dir / "m" / "h");
    fs::create_directory_symlink("../m/h", dir / "d" / "h");
    const auto Saved = [this] {
        auto files = Files(dir);
        for (const char* own : {"out.txt", "err.txt", "registry.reg"}) files.erase(own);
        return files;
    };
    const auto before = Saved();
    for (const char* rules : {"rename:50:KILL", ""}) {
        SCOPED_TRACE(rules);
        const Outcome r = Pinhost("export Hazel b.csv d/h.dat", rules);
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_EQ(r.err, "pinhost: " + (dir / "d" / "h" / "DETAIL").string() + ": reached through a link out of " +
                             (dir / "d").string() +
                             ", where a save cut short could not be undone: save into the folder itself\n");
        const Outcome read = Pinhost("import Hazel d/h.dat --csv");
        EXPECT_EQ(read.code, 0) << read.err;
        EXPECT_EQ(read.err, "");
        int a = 0, b = 0;
        for (size_t at = 0; (at = read.out.find(" memo ", at)) != std::string::npos; ++at) {
            a += read.out.compare(at - 2, 2, ",a") == 0;
            b += read.out.compare(at - 2, 2, ",b") == 0;
        }
        EXPECT_EQ(a, 100);
        EXPECT_EQ(b, 0);
        EXPECT_EQ(Saved(), before);
    }
    // The link's target itself is saved into as ever.
    const Outcome r = Pinhost("export Hazel b.csv m/h.dat");
    EXPECT_EQ(r.code, 0) << r.err;
}
