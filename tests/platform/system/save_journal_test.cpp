// The record a save keeps in its folder, as the next command finds it: a save cut short is undone (or, past its
// commit mark, finished), every leftover goes, and readers wait for a save that is putting files in place.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>

#include "platform/folder_lock.h"
#include "platform/files.h"
#include "platform/write_set.h"

namespace fs = std::filesystem;

namespace {

class SaveJournalTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/p2journal.XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root = tmpl;
        dir = root + "/folder";
        fs::create_directory(dir);
    }
    void TearDown() override { fs::remove_all(root); }

    static std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void Put(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Ino(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        return std::to_string(st.st_ino);
    }
    // Every name under the folder with its content ("/" for a folder).
    std::map<std::string, std::string> Tree() const {
        std::map<std::string, std::string> tree;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            tree[e.path().lexically_relative(dir).string()] = e.is_directory() ? "/" : Slurp(e.path().string());
        return tree;
    }

    std::string root, dir;
};

// A save cut short while putting its files in place, as its record and its files show it: a.txt replaced (old
// version kept), b.txt not yet (its temporary and kept link still there), n.txt and an odd name new and placed,
// x.txt removed (renamed to its kept name), p.txt written in place (its old content in a backup outside the
// folder), a new folder with a temporary in it, and a temporary another save made under a name this one tried.
std::string CutShortSave(const std::string& root, const std::string& dir) {
    auto put = [](const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; };
    auto ino = [](const std::string& path) {
        struct stat st {};
        ::lstat(path.c_str(), &st);
        return std::to_string(st.st_ino);
    };
    const std::string odd = "we\nird\tname\\.txt";
    put(dir + "/a.txt", "new a");
    put(dir + "/.pinlore-aaaaaaaa.old", "old a");
    put(dir + "/b.txt", "old b");
    ::link((dir + "/b.txt").c_str(), (dir + "/.pinlore-bbbbbbbb.old").c_str());
    put(dir + "/.pinlore-bbbbbbbb.tmp", "new b");
    put(dir + "/n.txt", "new n");
    put(dir + "/m.txt", "made after, by another");
    put(dir + "/" + odd, "new odd");
    put(dir + "/.pinlore-xxxxxxxx.old", "old x");
    put(dir + "/p.txt", "new p");
    put(root + "/pinlore-pppppppp.tmp", "old p");
    fs::create_directory(dir + "/sub");
    put(dir + "/sub/.pinlore-ssssssss.tmp", "new s");
    fs::create_directory(dir + "/other");
    put(dir + "/other/.pinlore-kkkkkkkk.tmp", "another save's");
    return "T\t.pinlore-aaaaaaaa.tmp\nT\t.pinlore-bbbbbbbb.tmp\nT\tother/.pinlore-kkkkkkkk.tmp\nK\tother/.pinlore-kkkkkkkk.tmp\n"
           "T\t" + root + "/pinlore-pppppppp.tmp\nB\tp.txt\t" + root + "/pinlore-pppppppp.tmp\n"
           "D\tsub\nT\tsub/.pinlore-ssssssss.tmp\n"
           "T\t.pinlore-aaaaaaaa.old\nT\t.pinlore-bbbbbbbb.old\n"
           "R\ta.txt\t.pinlore-aaaaaaaa.old\t" + ino(dir + "/a.txt") + "\n"
           "R\tb.txt\t.pinlore-bbbbbbbb.old\t" + ino(dir + "/.pinlore-bbbbbbbb.tmp") + "\n"
           "N\tn.txt\t" + ino(dir + "/n.txt") + "\n"
           "N\tm.txt\t" + ino(dir + "/a.txt") + "\n"
           "N\twe\\x0aird\\x09name\\x5c.txt\t" + ino(dir + "/" + odd) + "\n"
           "X\tx.txt\t.pinlore-xxxxxxxx.old\nP\n";
}

}  // namespace

TEST_F(SaveJournalTest, ASaveCutShortIsUndoneOrFinishedByTheNextCommand) {
    using Files = std::map<std::string, std::string>;
    const Files old{{"a.txt", "old a"}, {"b.txt", "old b"}, {"m.txt", "made after, by another"}, {"other", "/"}, {"other/.pinlore-kkkkkkkk.tmp", "another save's"},
                   {"p.txt", "old p"}, {"x.txt", "old x"}};
    const Files committed{{"other", "/"},
                         {"other/.pinlore-kkkkkkkk.tmp", "another save's"},
                         {"a.txt", "new a"},
                         {"b.txt", "old b"},  // never placed: a committed record names no such file
                         {"m.txt", "made after, by another"},
                         {"n.txt", "new n"},
                         {"p.txt", "new p"},
                         {"sub", "/"},
                         {"we\nird\tname\\.txt", "new odd"}};
    struct Case {
        const char* end;  // what follows the record's plan
        const char* how;  // the next command: a read or a save
        const Files* want;
    } const cases[] = {
        {"", "read", &old},
        {"", "save", &old},
        {"C", "read", &old},  // the commit mark torn: never written
        {"Cx\n", "read", &old},
        {"C\n", "read", &committed},
        {"C\n", "save", &committed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + " after \"" + c.end + "\"");
        fs::remove_all(dir);
        fs::remove_all(root + "/pinlore-pppppppp.tmp");
        fs::create_directory(dir);
        const std::string record = CutShortSave(root, dir) + c.end;
        Put(dir + "/.pinlore-journal", record);
        if (std::string(c.how) == "read") {
            const platform::FolderReadLock lock(dir + "/a.txt");
            EXPECT_EQ(lock.Refusal(), "");
        } else {
            platform::WriteSet set(dir + "/a.txt");
            EXPECT_EQ(set.Refusal(), "");
        }
        EXPECT_EQ(Tree(), *c.want);
        EXPECT_FALSE(fs::exists(root + "/pinlore-pppppppp.tmp"));
        // Each step may be done again: the record found once more changes nothing.
        const Files after = Tree();
        Put(dir + "/.pinlore-journal", record);
        { const platform::FolderReadLock again(dir + "/a.txt"); }
        EXPECT_EQ(Tree(), after);
    }
}

// Hidden files of ours that no record names are an earlier interrupted save's, unless a save locking a folder above
// may own them: the next save in the folder removes them, and only them.
TEST_F(SaveJournalTest, TheNextSaveRemovesLeftoversNoRecordNames) {
    fs::create_directory(dir + "/DETAIL");
    for (const char* name : {"/.pinlore-12345678.tmp", "/.pinlore-abcdefgh.old", "/.pinlore-other", "/keep.txt",
                             "/DETAIL/.pinlore-12345678.tmp", "/DETAIL/.pinlore-abcdefgh.old"})
        Put(dir + name, "left");
    fs::create_directory(dir + "/.pinlore-87654321.tmp");  // not a file of ours
    Put(dir + "/.pinlore-journal", "");  // a save above, live or cut short, which owns what it made below
    {
        platform::WriteSet set(dir + "/DETAIL/x.txt");
        set.Abort();
    }
    EXPECT_TRUE(fs::exists(dir + "/DETAIL/.pinlore-12345678.tmp"));
    {
        const platform::FolderReadLock read(dir + "/keep.txt");  // undoes that save, yet a read removes nothing else
    }
    EXPECT_FALSE(fs::exists(dir + "/.pinlore-journal"));
    EXPECT_TRUE(fs::exists(dir + "/.pinlore-12345678.tmp"));
    {
        platform::WriteSet set(dir + "/keep.txt");
        set.Abort();
    }
    {
        platform::WriteSet set(dir + "/DETAIL/x.txt");
        set.Abort();
    }
    EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{".pinlore-87654321.tmp", "/"},
                                                          {".pinlore-other", "left"},
                                                          {"DETAIL", "/"},
                                                          {"keep.txt", "left"}}));
}

// A reader waits while a save holds the folder, a save while a reader does; what is no file in a folder (a pipe)
// is read without a lock.
TEST_F(SaveJournalTest, AReaderWaitsForTheSaveInItsFolder) {
    Put(dir + "/a.txt", "old");
    ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0600), 0);
    std::atomic<bool> read{false};
    std::string seen;
    std::thread reader;
    {
        platform::WriteSet set(dir + "/a.txt");
        std::FILE* f = platform::FOpen((dir + "/a.txt").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("new", f);
        std::fclose(f);
        { const platform::FolderReadLock pipe(dir + "/pipe"); }  // would wait for ever if it took the lock
        reader = std::thread([&] {
            const platform::FolderReadLock lock(dir + "/a.txt");
            seen = Slurp(dir + "/a.txt");
            read = true;
        });
        ::usleep(200000);
        EXPECT_FALSE(read);
        ASSERT_TRUE(set.Commit(nullptr));
    }
    reader.join();
    EXPECT_EQ(seen, "new");

    // And a save waits while a reader holds the folder.
    std::atomic<bool> saved{false};
    std::thread saver;
    {
        const platform::FolderReadLock lock(dir + "/a.txt");
        saver = std::thread([&] {
            platform::WriteSet set(dir + "/a.txt");
            saved = true;
        });
        ::usleep(200000);
        EXPECT_FALSE(saved);
    }
    saver.join();
    EXPECT_TRUE(saved);
}
