/*
 * Exercises the in-memory store behind the Reg* calls. It covers key creation and lookup with
 * ASCII case folding and path splitting that respects double-byte characters, the size rules for
 * values, enumeration order, deletion, access checked per handle and for a standard user, injected
 * failures, and open-handle counting. It also covers the REGEDIT4 text form: saving, loading, and
 * rejecting malformed files. Each test starts and ends with RegistryReset. DumpAll flattens both
 * hives into one sorted map, so a whole store can be compared with a single EXPECT_EQ.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using Dump = std::map<std::string, std::pair<DWORD, std::string>>;

class RegistryTest : public ::testing::Test {
protected:
    // Resetting in TearDown as well means that keys a test stored, or a failure it left armed,
    // cannot reach the next test.
    void SetUp() override { platform::RegistryReset(); }
    void TearDown() override { platform::RegistryReset(); }

    // Uses EXPECT rather than ASSERT, so a failing create reports its path and returns null
    // instead of ending the test.
    HKEY Create(HKEY root, const char* path, DWORD* disposition = nullptr) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                                  disposition),
                  ERROR_SUCCESS)
            << path;
        return key;
    }
    // The value's type and raw bytes are stored as given; the size is the string's length, so any
    // NUL must already be inside bytes.
    void Set(HKEY key, const char* name, DWORD type, const std::string& bytes) {
        EXPECT_EQ(RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                 static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
    }
    // REG_SZ data in these tests carries its terminating NUL, so Sz("abc") is 4 bytes.
    static std::string Sz(const std::string& s) { return s + '\0'; }
    // The DWORD's 4 bytes in host order; on a little-endian host 2000 becomes d0 07 00 00.
    static std::string Dword(DWORD n) { return std::string(reinterpret_cast<const char*>(&n), 4); }

    // Everything below key, read back through the enumeration functions.
    void DumpKey(HKEY key, const std::string& path, Dump& out) {
        char name[512];
        BYTE data[512];
        for (DWORD i = 0;; ++i) {
            // cch and cb are in/out sizes: each call overwrites them with the length found, so
            // they are reset to the buffer sizes on every pass.
            DWORD cch = sizeof name, cb = sizeof data, type = 0;
            LONG rc = RegEnumValueA(key, i, name, &cch, nullptr, &type, data, &cb);
            if (rc == ERROR_NO_MORE_ITEMS) break;
            ASSERT_EQ(rc, ERROR_SUCCESS);
            // The map key is "path|name". The default value has an empty name, so its entry ends
            // in "|".
            out[path + "|" + name] = {type, std::string(reinterpret_cast<char*>(data), cb)};
        }
        for (DWORD i = 0;; ++i) {
            DWORD cch = sizeof name;
            LONG rc = RegEnumKeyExA(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
            if (rc == ERROR_NO_MORE_ITEMS) break;
            ASSERT_EQ(rc, ERROR_SUCCESS);
            // Each subkey gets its own entry even when it holds nothing, so empty keys still show
            // in the dump.
            out[path + "\\" + name + "|(key)"] = {0, ""};
            HKEY child;
            ASSERT_EQ(RegOpenKeyExA(key, name, 0, KEY_READ, &child), ERROR_SUCCESS);
            // The recursion builds the full path, such as HKCU\\Software\\X, for the nested
            // entries.
            DumpKey(child, path + "\\" + name, out);
            RegCloseKey(child);
        }
    }
    // The two hive handles are used directly and never closed here.
    Dump DumpAll() {
        Dump d;
        DumpKey(HKEY_CURRENT_USER, "HKCU", d);
        DumpKey(HKEY_LOCAL_MACHINE, "HKLM", d);
        return d;
    }
};

TEST_F(RegistryTest, CreateOpenQueryWithSizeRules) {
    DWORD disposition = 0;
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Pinlore\\Save", &disposition);
    // Every component of the path was missing, so the disposition reports a new key.
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    Set(key, "DisplayName", REG_SZ, Sz("abc"));
    Set(key, "PointValue", REG_DWORD, Dword(2000));
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // Names compare without regard to ASCII case.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\pinlore\\save", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "displayname", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(size, 4u);  // the NUL counts

    BYTE buf[8] = {'#', '#', '#', '#', '#', '#', '#', '#'};
    // A 3-byte buffer is one short of "abc" and its NUL. The call fails with ERROR_MORE_DATA,
    // reports the 4 bytes needed, and leaves buf untouched, as the '#' shows.
    size = 3;
    EXPECT_EQ(RegQueryValueExA(key, "DisplayName", nullptr, &type, buf, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(buf[0], '#');
    size = 4;
    EXPECT_EQ(RegQueryValueExA(key, "DisplayName", nullptr, &type, buf, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), Sz("abc"));
    // Passing data without a size pointer is rejected outright.
    EXPECT_EQ(RegQueryValueExA(key, "DisplayName", nullptr, &type, buf, nullptr), ERROR_INVALID_PARAMETER);

    DWORD limit = 0;
    size = sizeof limit;
    EXPECT_EQ(RegQueryValueExA(key, "PointValue", nullptr, &type, reinterpret_cast<BYTE*>(&limit), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(limit, 2000u);
    // A missing value reports ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);

    // A rewrite replaces type and size.
    Set(key, "PointValue", REG_SZ, Sz("2000"));
    EXPECT_EQ(RegQueryValueExA(key, "PointValue", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // "2000" plus its NUL is 5 bytes.
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // A create on an existing path, here written in other letter cases, opens the key and reports
    // REG_OPENED_EXISTING_KEY.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "software\\PINLORE", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    RegCloseKey(key);
}

TEST_F(RegistryTest, KeyPathsSplitOnlyOnRealBackslashes) {
    // ソ = 83 5C, 表 = 95 5C: one key each, never split at the trail byte.
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\ソフト\\表");
    Set(key, "v", REG_DWORD, Dword(1));
    RegCloseKey(key);
    Dump d = DumpAll();
    Dump expected = {
        {"HKCU\\Software|(key)", {0, ""}},
        {"HKCU\\Software\\ソフト|(key)", {0, ""}},
        {"HKCU\\Software\\ソフト\\表|(key)", {0, ""}},
        {"HKCU\\Software\\ソフト\\表|v", {REG_DWORD, Dword(1)}},
    };
    // Exactly one entry appears per key in the chain, so neither trail byte 5C split a name.
    EXPECT_EQ(d, expected);

    // Case folding never touches trail bytes: ア (83 41) and ヂ (83 61) are two keys.
    DWORD disposition = 0;
    RegCloseKey(Create(HKEY_CURRENT_USER, "K\\ア", &disposition));
    RegCloseKey(Create(HKEY_CURRENT_USER, "K\\ヂ", &disposition));
    // disposition is from the second create: a new key means ヂ did not fold onto ア's key.
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
}

TEST_F(RegistryTest, PathErrorsAndHandleRules) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\None", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // A failed open writes null into the output handle.
    EXPECT_EQ(key, nullptr);
    // A leading backslash and an empty component between two backslashes are both malformed. A
    // single trailing backslash is accepted, as the Trailing key shows.
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "\\Lead", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "a\\\\b", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_BAD_PATHNAME);
    RegCloseKey(Create(HKEY_CURRENT_USER, "Trailing\\"));
    // The key is opened for querying only, so the set below is refused.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Trailing", 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);

    // Access is what the handle was opened with.
    EXPECT_EQ(RegSetValueExA(key, "x", 0, REG_DWORD, reinterpret_cast<const BYTE*>("\1\0\0\0"), 4),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // After its first close the handle is dead: a second close and a query through it both report
    // ERROR_INVALID_HANDLE.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    // A null output pointer is rejected.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Trailing", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, EnumerationDeletionAndDeletedKeys) {
    HKEY root = Create(HKEY_CURRENT_USER, "E");
    // The keys are created out of order, and enumeration returns them sorted: Alpha, beta, gamma.
    for (const char* name : {"beta", "Alpha", "gamma"}) RegCloseKey(Create(root, name));
    Set(root, "z", REG_DWORD, Dword(1));
    Set(root, "a", REG_DWORD, Dword(2));

    char name[8];
    DWORD cch = sizeof name;
    std::string order;
    // The comma expression resets cch before each call. A successful call sets cch to the name's
    // length without the NUL, as the check inside confirms.
    for (DWORD i = 0; cch = sizeof name, RegEnumKeyExA(root, i, name, &cch, nullptr, nullptr, nullptr, nullptr) ==
                                             ERROR_SUCCESS;
         ++i) {
        EXPECT_EQ(cch, std::string(name).size());
        order += std::string(name) + ",";
    }
    EXPECT_EQ(order, "Alpha,beta,gamma,");
    cch = 5;  // "Alpha" needs 6 with its NUL
    EXPECT_EQ(RegEnumKeyExA(root, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    cch = sizeof name;
    // Values keep the order they were written in: z came first, so it is index 0, and index 2 lies
    // past the two values.
    EXPECT_EQ(RegEnumValueA(root, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "z");  // values in the order written
    cch = sizeof name;
    EXPECT_EQ(RegEnumValueA(root, 2, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    // Value deletion folds ASCII case too, so the second delete finds nothing.
    EXPECT_EQ(RegDeleteValueA(root, "Z"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(root, "z"), ERROR_FILE_NOT_FOUND);

    HKEY leaf = Create(root, "beta\\leaf");
    EXPECT_EQ(RegDeleteKeyA(root, "beta"), ERROR_ACCESS_DENIED);  // still has a subkey
    EXPECT_EQ(RegDeleteKeyA(root, "BETA\\LEAF"), ERROR_SUCCESS);
    DWORD size = 0;
    // The handle leaf outlives its deleted key: queries through it report ERROR_KEY_DELETED, yet
    // it still closes normally.
    EXPECT_EQ(RegQueryValueExA(leaf, "x", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(leaf), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(root, "beta"), ERROR_SUCCESS);
    // Deleting a key that is already gone reports ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(RegDeleteKeyA(root, "beta"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(root);
}

TEST_F(RegistryTest, InjectedFailuresHitOnlyTheNextCallOfTheirKind) {
    RegCloseKey(Create(HKEY_CURRENT_USER, "S"));
    // key starts non-null, so the failing open below is seen to clear it.
    HKEY key = reinterpret_cast<HKEY>(1);
    // The armed failure waits through the create below and hits only the first open; the open
    // after that succeeds.
    platform::RegistryFailNextOpen(ERROR_ACCESS_DENIED);
    HKEY created = Create(HKEY_CURRENT_USER, "S");  // a create is not an open
    RegCloseKey(created);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "S", 0, KEY_ALL_ACCESS, &key), ERROR_ACCESS_DENIED);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "S", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    RegCloseKey(key);

    platform::RegistryFailNextCreate(ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "New", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);  // nothing made
    RegCloseKey(Create(HKEY_CURRENT_USER, "New"));

    platform::RegistryFailNextCreate(ERROR_ACCESS_DENIED);
    // Reset disarms the pending create failure and empties the store, so the create below succeeds
    // and the old key S is gone.
    platform::RegistryReset();
    RegCloseKey(Create(HKEY_CURRENT_USER, "AfterReset"));
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "S", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

// A standard user reads below HKEY_LOCAL_MACHINE but may not write there; below HKEY_CURRENT_USER everything.
TEST_F(RegistryTest, AStandardUserMayOnlyReadTheMachineKeys) {
    HKEY product = Create(HKEY_LOCAL_MACHINE, "Software\\Vendor\\Product");
    Set(product, "AppPath", REG_SZ, Sz("C:\\app.exe"));
    RegCloseKey(product);
    // From here on, HKEY_LOCAL_MACHINE can be read but not written.
    platform::RegistrySetStandardUser(true);
    struct Case {
        HKEY root;
        const char* path;
        REGSAM access;
        // The result expected from the open.
        LONG open;
    } cases[] = {
        {HKEY_LOCAL_MACHINE, "Software\\Vendor\\Product", KEY_QUERY_VALUE, ERROR_SUCCESS},
        {HKEY_LOCAL_MACHINE, "Software\\Vendor\\Product", KEY_READ, ERROR_SUCCESS},
        {HKEY_LOCAL_MACHINE, "Software\\Vendor\\Product", KEY_SET_VALUE, ERROR_ACCESS_DENIED},
        {HKEY_LOCAL_MACHINE, "Software\\Vendor\\Product", KEY_ALL_ACCESS, ERROR_ACCESS_DENIED},
        {HKEY_LOCAL_MACHINE, "Software\\Vendor\\Product", KEY_WRITE, ERROR_ACCESS_DENIED},
        {HKEY_LOCAL_MACHINE, "Software\\Vendor\\Missing", KEY_QUERY_VALUE, ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.access);
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExA(c.root, c.path, 0, c.access, &key), c.open);
        // A handle is returned exactly when the open succeeds.
        EXPECT_EQ(key == nullptr, c.open != ERROR_SUCCESS);
        if (key) RegCloseKey(key);
    }
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Vendor\\New", 0, nullptr, 0, KEY_READ, nullptr, &key,
                              nullptr),
              ERROR_ACCESS_DENIED);
    // Nor through a key it opened for reading, nor through the hive handle itself.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Vendor", 0, KEY_READ, &key), ERROR_SUCCESS);
    HKEY sub = nullptr;
    // A key opened for reading under the machine hive can neither open a child for writing nor
    // create one.
    EXPECT_EQ(RegOpenKeyExA(key, "Product", 0, KEY_SET_VALUE, &sub), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCreateKeyExA(key, "Other", 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
    // Setting a value directly on the hive handle is refused as well.
    EXPECT_EQ(RegSetValueExA(HKEY_LOCAL_MACHINE, "x", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1),
              ERROR_ACCESS_DENIED);
    HKEY user = Create(HKEY_CURRENT_USER, "Software\\Mine");
    EXPECT_NE(user, nullptr);
    RegCloseKey(user);
    // As an administrator again.
    platform::RegistrySetStandardUser(false);
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Vendor\\Product", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(RegistryTest, OpenKeysAreCountedUntilClosed) {
    // Counting starts at zero because SetUp reset the store.
    EXPECT_EQ(platform::RegistryOpenKeyCount(), 0u);
    HKEY a = Create(HKEY_CURRENT_USER, "Software\\A");
    HKEY b = Create(HKEY_LOCAL_MACHINE, "Software\\B");
    HKEY again = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\A", 0, KEY_READ, &again), ERROR_SUCCESS);
    // Each create and each open adds one, including a second handle to the same key.
    EXPECT_EQ(platform::RegistryOpenKeyCount(), 3u);
    RegCloseKey(a);
    RegCloseKey(HKEY_CURRENT_USER);  // the hive handles are not counted
    EXPECT_EQ(platform::RegistryOpenKeyCount(), 2u);
    RegCloseKey(b);
    RegCloseKey(again);
    EXPECT_EQ(platform::RegistryOpenKeyCount(), 0u);
}

// Each value line takes its form from the type. REG_SZ is quoted, with its backslashes and quotes
// escaped. A DWORD is 8 hex digits (2000 is 000007d0), binary is comma-separated hex bytes, and
// the empty name is written as @. A parent key with no values still gets its own header, and every
// key is preceded by a blank line, with CRLF line endings. A REG_SZ without its NUL is written as
// hex(1), which keeps its bytes 61,62 exactly.
TEST_F(RegistryTest, SavedTextHasTheDocumentedForm) {
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\ソフト");
    Set(key, "Path", REG_SZ, Sz("C:\\dir\\ソ"));
    Set(key, "N", REG_DWORD, Dword(2000));
    Set(key, "B", REG_BINARY, std::string("\x01\xff", 2));
    Set(key, "", REG_SZ, Sz("say \"hi\""));
    Set(key, "Raw", REG_SZ, "ab");  // no NUL: kept exactly
    RegCloseKey(key);
    std::string text;
    ASSERT_TRUE(platform::RegistryToText(text));
    EXPECT_EQ(text,
              "REGEDIT4\r\n"
              "\r\n[HKEY_CURRENT_USER\\Software]\r\n"
              "\r\n[HKEY_CURRENT_USER\\Software\\ソフト]\r\n"
              "\"Path\"=\"C:\\\\dir\\\\ソ\"\r\n"
              "\"N\"=dword:000007d0\r\n"
              "\"B\"=hex:01,ff\r\n"
              "@=\"say \\\"hi\\\"\"\r\n"
              "\"Raw\"=hex(1):61,62\r\n");
}

TEST_F(RegistryTest, EveryValueSurvivesSaveAndLoad) {
    // The cases are chosen to be hard for the text form. They include a ']' in a key name, quotes
    // and backslashes in names and data, a NUL inside a string, and CR LF in a string. They also
    // include empty data, a DWORD only 2 bytes long, an unknown type 0x12345, and a default value.
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\表示\\a]b");
    Set(key, "text", REG_SZ, Sz("ソ\\\"x\" 表"));
    Set(key, "empty", REG_SZ, "");
    Set(key, "nul inside", REG_SZ, std::string("a\0b\0", 4));
    Set(key, "lines", REG_SZ, Sz("a\r\nb"));
    Set(key, "dword", REG_DWORD, Dword(0xFFFFFFFFu));
    Set(key, "short dword", REG_DWORD, "\x01\x02");
    std::string binary;
    // 70 bytes of i * 37, which wrap past 127, give a long binary value with many non-ASCII bytes.
    for (int i = 0; i < 70; ++i) binary += static_cast<char>(i * 37);
    Set(key, "binary", REG_BINARY, binary);
    Set(key, "none", REG_BINARY, "");
    Set(key, "expand", REG_EXPAND_SZ, Sz("%PATH%"));
    Set(key, "q\"uo\\te", 0x12345, "\x7f");
    Set(key, "", REG_DWORD, Dword(7));
    RegCloseKey(key);
    key = Create(HKEY_LOCAL_MACHINE, "Software\\Vendor\\Product");
    Set(key, "AppPath", REG_SZ, Sz("/opt/x"));
    RegCloseKey(key);
    HKEY gone;
    // A volatile key is not saved, so its entry is dropped from the comparison after reloading.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Volatile", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &gone, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(gone);

    Dump before = DumpAll();
    ASSERT_EQ(before.count("HKCU\\Software\\表示\\a]b|binary"), 1u);
    EXPECT_EQ(before["HKCU\\Software\\表示\\a]b|binary"].second, binary);

    char tmpl[] = "/tmp/p2reg.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl, path = dir + "/user.reg";
    ASSERT_TRUE(platform::RegistrySave(path.c_str()));
    // After two saves the folder holds only user.reg, so the save leaves no temporary file beside
    // it.
    ASSERT_TRUE(platform::RegistrySave(path.c_str()));  // replaces the old file
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);

    platform::RegistryReset();
    // After the reset both hives dump as empty, so everything found afterwards came from the file.
    EXPECT_TRUE(DumpAll().empty());
    ASSERT_TRUE(platform::RegistryLoad(path.c_str()));
    Dump after = DumpAll();
    before.erase("HKCU\\Volatile|(key)");
    EXPECT_EQ(after, before);

    // Saving into a missing folder and loading a missing file both return false.
    EXPECT_FALSE(platform::RegistrySave((dir + "/no/such/dir.reg").c_str()));
    EXPECT_FALSE(platform::RegistryLoad((dir + "/missing.reg").c_str()));
    std::filesystem::remove_all(dir);
}

// A save that fails, at its writing or at the rename over the file, returns false and leaves the old file as it
// was with no temporary beside it.
TEST_F(RegistryTest, AFailedSaveLeavesNoTemporary) {
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Kept");
    // The 4096-byte value makes the saved text larger than the 1024-byte file-size limit set
    // below, so that write fails part-way.
    Set(key, "Name", REG_SZ, Sz(std::string(4096, 'v')));
    RegCloseKey(key);
    char tmpl[] = "/tmp/p2regfail.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl, path = dir + "/user.reg";
    ASSERT_TRUE(platform::RegistrySave(path.c_str()));
    const auto names = [&] {
        std::vector<std::string> found;
        for (const auto& e : std::filesystem::directory_iterator(dir)) found.push_back(e.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    };
    // The rename fails: a folder that is not empty cannot be replaced by a file.
    std::filesystem::create_directories(dir + "/folder.reg/inside");
    // The target is a non-empty folder, so the final rename over it fails, and the folder is left
    // as it was.
    EXPECT_FALSE(platform::RegistrySave((dir + "/folder.reg").c_str()));
    EXPECT_EQ(names(), (std::vector<std::string>{"folder.reg", "user.reg"}));
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/folder.reg/inside"));

    // A write fails part-way: past a file-size limit, in a child so that the limit stays there.
    std::ifstream in(path, std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fork keeps setrlimit confined to the child, so the limit cannot affect this process or
    // later tests.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Writing past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. With the
        // signal ignored, the write fails instead, and RegistrySave can return false.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1024, 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(platform::RegistrySave(path.c_str()) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save did not fail: " << status;
    std::ifstream again(path, std::ios::binary);
    // The file must still match, byte for byte, the copy read before the child ran.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), before);
    EXPECT_EQ(names(), (std::vector<std::string>{"folder.reg", "user.reg"}));
    std::filesystem::remove_all(dir);
}

TEST_F(RegistryTest, ReadsHandWrittenFiles) {
    // A hand-written file: LF line endings, a ';' comment line, a blank line, and spaces around
    // '='. It also has a hex list continued by a trailing backslash onto an indented line, a dword
    // given in hex (10 is 16), and hex(2) for REG_EXPAND_SZ.
    ASSERT_TRUE(platform::RegistryFromText(
        "REGEDIT4\n"
        "; a comment\n"
        "\n"
        "[HKEY_CURRENT_USER\\Software\\X]\n"
        "@=\"default\"\n"
        "\"Bin\"=hex:01,02,\\\n"
        "  03,04\n"
        "\"Dw\" = dword:10\n"
        "\"Exp\"=hex(2):25,00\n"));
    Dump d = DumpAll();
    // The @ line sets the default value, which dumps with an empty name after "|".
    EXPECT_EQ(d["HKCU\\Software\\X|"], std::make_pair(DWORD{REG_SZ}, Sz("default")));
    EXPECT_EQ(d["HKCU\\Software\\X|Bin"], std::make_pair(DWORD{REG_BINARY}, std::string("\x01\x02\x03\x04")));
    EXPECT_EQ(d["HKCU\\Software\\X|Dw"], std::make_pair(DWORD{REG_DWORD}, Dword(16)));
    EXPECT_EQ(d["HKCU\\Software\\X|Exp"], std::make_pair(DWORD{REG_EXPAND_SZ}, std::string("%\0", 2)));
}

// Each text must fail as a whole and leave the key Keep in place. The cases are: empty text, a
// wrong header, a value before any key, the HKEY_USERS hive, an empty path component, a missing
// ']', a dword longer than 8 hex digits, and a hex list ending in a comma. They continue with a
// one-digit hex byte, an unclosed string, an unknown escape, a continuation at the end of the
// text, an unquoted name, and '-' for a value.
TEST_F(RegistryTest, MalformedFilesLeaveTheStoreAlone) {
    RegCloseKey(Create(HKEY_CURRENT_USER, "Keep"));
    const char* bad[] = {
        "",
        "REGEDIT5\r\n",
        "REGEDIT4\r\n\"v\"=\"before any key\"\r\n",
        "REGEDIT4\r\n[HKEY_USERS\\x]\r\n",
        "REGEDIT4\r\n[HKEY_CURRENT_USER\\a\\\\b]\r\n",
        "REGEDIT4\r\n[HKEY_CURRENT_USER\\a\r\n",
        "REGEDIT4\r\n[HKEY_CURRENT_USER\\a]\r\n\"v\"=dword:123456789\r\n",
        "REGEDIT4\r\n[HKEY_CURRENT_USER\\a]\r\n\"v\"=hex:01,\r\n",
        "REGEDIT4\r\n[HKEY_CURRENT_USER\\a]\r\n\"v\"=hex:1\r\n",
        "REGEDIT4\r\n[HKEY_CURRENT_USER\\a]\r\n\"v\"=\"open\r\n",
        "REGEDIT4\r\n[HKEY_CURRENT_USER\\a]\r\n\"v\"=\"bad \\n escape\"\r\n",
        "REGEDIT4\r\n[HKEY_CURRENT_USER\\a]\r\n\"v\"=hex:01,\\\r\n",
        "REGEDIT4\r\n[HKEY_CURRENT_USER\\a]\r\nv=\"unquoted name\"\r\n",
        "REGEDIT4\r\n[HKEY_CURRENT_USER\\a]\r\n\"v\"=-\r\n",
        "REGEDIT4\r\n[HKEY_CURRENT_USER\\ゾ\r\n",  // ゾ = 83 5D: its trail byte is no ']'
    };
    for (const char* text : bad) {
        EXPECT_FALSE(platform::RegistryFromText(text)) << text;
        HKEY key;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Keep", 0, KEY_READ, &key), ERROR_SUCCESS) << text;
        RegCloseKey(key);
    }
}

}  // namespace
