/*
 * Tests the platform's version-resource readers against a probe module built with a resource
 * (VERSION_PROBE) and without one (VERSION_PROBE_NONE). Each test gets its own temporary folder,
 * where Put writes damaged or cut copies of the probe. Block reads a file's whole block through
 * the size and fetch calls, as a host does. Text queries one string in that block. ExpectFailure
 * checks that both the size call and the fetch call fail with the same error.
 */
#include "platform/version.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win_errors.h"

namespace {

class VersionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in tmpl itself, so tmpl then names the folder it made. A
        // null answer stops the test before dir is set.
        char tmpl[] = "/tmp/p2version.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    static std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string Put(const std::string& name, const std::string& bytes) {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The block of the file as a host reads it; empty when there is none.
    static std::vector<unsigned char> Block(const char* path) {
        // The handle starts at 7 so the check below shows that the size call wrote 0 into it.
        DWORD handle = 7;
        const DWORD size = GetFileVersionInfoSizeA(path, &handle);
        EXPECT_EQ(handle, 0u);
        // A size of 0 means the call failed; the empty vector then stands for "no block", which
        // the tests check with empty().
        if (size == 0) return {};
        std::vector<unsigned char> block(size);
        EXPECT_TRUE(GetFileVersionInfoA(path, 0, size, block.data()));
        return block;
    }
    static std::string Text(const std::vector<unsigned char>& block, const std::string& query) {
        LPVOID value = nullptr;
        UINT len = 0;
        if (!VerQueryValueA(block.data(), query.c_str(), &value, &len)) return "<none>";
        const char* text = static_cast<const char*>(value);
        // The length counts the terminating NUL, so "probe.dll" gives 10.
        EXPECT_EQ(len, std::strlen(text) + 1) << query;
        return text;
    }
    static void ExpectFailure(const char* path, DWORD error) {
        // The last error is reset before each call so that an error left by an earlier call cannot
        // pass the check.
        SetLastError(0);
        EXPECT_EQ(GetFileVersionInfoSizeA(path, nullptr), 0u);
        EXPECT_EQ(GetLastError(), error);
        unsigned char buffer[4096];
        SetLastError(0);
        EXPECT_FALSE(GetFileVersionInfoA(path, 0, sizeof buffer, buffer));
        EXPECT_EQ(GetLastError(), error);
    }

    std::string dir;
};

TEST_F(VersionTest, ReadsEveryFieldOfTheModulesFileWithoutLoadingIt) {
    std::vector<unsigned char> block = Block(VERSION_PROBE);
    ASSERT_FALSE(block.empty());
    // With RTLD_NOLOAD, dlopen answers null unless the module is already loaded, so a null here
    // shows the block was read from the file.
    EXPECT_EQ(dlopen(VERSION_PROBE, RTLD_NOW | RTLD_NOLOAD), nullptr);  // read from the file; no start-up ran

    // 041104b0 is language 0x0411 and code page 1200 (0x04B0) as eight hex digits, matching the
    // probe's wLanguage and wCodePage.
    const std::string strings = "\\StringFileInfo\\041104b0\\";
    EXPECT_EQ(Text(block, strings + "FileDescription"), "Probe description");
    EXPECT_EQ(Text(block, strings + "FileVersion"), "2.10.300.4");
    EXPECT_EQ(Text(block, strings + "InternalName"), "probe_internal");
    EXPECT_EQ(Text(block, strings + "OriginalFilename"), "probe.dll");
    EXPECT_EQ(Text(block, strings + "ProductName"), "プローブ");
    EXPECT_EQ(Text(block, strings + "ProductVersion"), "5.0.65535.8");
    // Names and the translation's digits compare without regard to case, as on Windows.
    EXPECT_EQ(Text(block, "\\stringfileinfo\\041104B0\\originalFILENAME"), "probe.dll");

    LPVOID value = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &len));
    // The translation is two WORDs, language then code page, hence 4 bytes.
    ASSERT_EQ(len, 4u);
    const WORD* translation = static_cast<const WORD*>(value);
    EXPECT_EQ(translation[0], 0x0411);
    EXPECT_EQ(translation[1], 1200);

    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &value, &len));
    ASSERT_EQ(len, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
    EXPECT_EQ(fixed->dwStrucVersion, VS_FFI_STRUCVERSION);
    // Each 32-bit half packs two 16-bit parts, the high one first: 2,10 gives 0x0002000A and 300,4
    // gives 0x012C0004, since 300 is 0x12C.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x0002000Au);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x012C0004u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00050000u);
    // The part 65535 fills the high half, giving 0xFFFF0008.
    EXPECT_EQ(fixed->dwProductVersionLS, 0xFFFF0008u);
    // The answers point into the caller's block.
    EXPECT_GE(static_cast<const unsigned char*>(value), block.data());
    EXPECT_LT(static_cast<const unsigned char*>(value), block.data() + block.size());
}

TEST_F(VersionTest, AFileNamedTheWindowsWayIsFound) {
    std::string path = VERSION_PROBE;
    for (char& c : path)
        if (c == '/') c = '\\';
    // The block read through the backslash path must equal the one read through the usual path,
    // byte for byte.
    EXPECT_EQ(Block(path.c_str()), Block(VERSION_PROBE));
}

TEST_F(VersionTest, FilesWithoutAResourceAnswerWhy) {
    const std::string elf = Slurp(VERSION_PROBE);
    std::string notElf = elf;
    // Changing the first byte breaks the ELF magic while the rest of the file stays intact.
    notElf[0] = 'X';
    // The section's name runs on into the next name: another section, not the version's.
    std::string renamed = elf;
    // The length 17 keeps the name's NUL in the search, which a plain C string would drop; index
    // 16 below is that NUL.
    const size_t name = renamed.rfind(std::string(".pinlore_version\0", 17));
    ASSERT_NE(name, std::string::npos);
    renamed[name + 16] = 'X';
    struct Case {
        std::string path;
        DWORD error;
    } cases[] = {
        {dir + "/missing.dll", ERROR_FILE_NOT_FOUND},
        {dir, ERROR_ACCESS_DENIED},                                                // a folder
        {Put("text.dll", "not a module at all, only some text"), ERROR_BAD_FORMAT},
        {Put("not_elf.dll", notElf), ERROR_BAD_FORMAT},
        {Put("header.dll", elf.substr(0, 40)), ERROR_BAD_FORMAT},                  // cut inside the ELF header
        {Put("cut.dll", elf.substr(0, elf.size() / 2)), ERROR_BAD_FORMAT},         // section table beyond the end
        {VERSION_PROBE_NONE, ERROR_RESOURCE_TYPE_NOT_FOUND},                        // states the empty resource
        {Put("renamed.dll", renamed), ERROR_RESOURCE_TYPE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ExpectFailure(c.path.c_str(), c.error);
    }
    SetLastError(0);
    // A null path is refused with an error of its own, separate from the missing-file case.
    EXPECT_EQ(GetFileVersionInfoSizeA(nullptr, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// A module whose version section is damaged: the image must end with its end mark, exactly at the section's end.
TEST_F(VersionTest, ADamagedImageIsNoResource) {
    const std::string elf = Slurp(VERSION_PROBE);
    const size_t image = elf.find("PLVR");
    ASSERT_NE(image, std::string::npos);
    // The needle is 28 bytes: "ProductVersion" and its NUL (15), "5.0.65535.8" and its NUL (27),
    // then the end mark. So end + 26 is the last text's NUL and end + 27 is the end mark.
    const size_t end = elf.find(std::string("ProductVersion\0" "5.0.65535.8\0\0", 28), image);
    ASSERT_NE(end, std::string::npos);
    struct Case {
        const char* what;
        size_t at;
        char byte;
    } cases[] = {
        {"magic", image, 'X'},
        {"end mark", end + 27, 'x'},
        {"last text unterminated", end + 26, 'x'},
        {"end mark before the end", end, '\0'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages a fresh copy of one byte, and Put writes it over the previous case's
        // damaged.dll.
        std::string damaged = elf;
        damaged[c.at] = c.byte;
        ExpectFailure(Put("damaged.dll", damaged).c_str(), ERROR_INVALID_DATA);
    }
}

TEST_F(VersionTest, ABufferTooSmallIsRefusedAndLeftAlone) {
    const DWORD size = GetFileVersionInfoSizeA(VERSION_PROBE, nullptr);
    ASSERT_GT(size, 0u);
    std::vector<unsigned char> buffer(size, 0xCC);
    SetLastError(0);
    EXPECT_FALSE(GetFileVersionInfoA(VERSION_PROBE, 0, size - 1, buffer.data()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // Comparing the whole buffer with 0xCC shows that the refused call wrote no byte.
    EXPECT_EQ(buffer, std::vector<unsigned char>(size, 0xCC));
    SetLastError(0);
    EXPECT_FALSE(GetFileVersionInfoA(VERSION_PROBE, 0, size, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A buffer larger than the block is accepted.
    EXPECT_TRUE(GetFileVersionInfoA(VERSION_PROBE, 0, size + 100, buffer.data()));
}

TEST_F(VersionTest, UnknownQueriesAnswerNothing) {
    std::vector<unsigned char> block = Block(VERSION_PROBE);
    ASSERT_FALSE(block.empty());
    const char* queries[] = {
        "\\StringFileInfo\\041104b0\\CompanyName",     // a name the resource does not carry
        "\\StringFileInfo\\040904b0\\FileVersion",     // another translation
        "\\StringFileInfo\\041104b0\\FileVersio",      // a name's start
        "\\StringFileInfo\\041104b0\\FileVersionX",
        "\\StringFileInfo\\041104b0\\",
        "\\StringFileInfo\\041104b0",
        "\\StringFileInfo",
        "\\VarFileInfo",
        "\\VarFileInfo\\Translations",
        "StringFileInfo\\041104b0\\FileVersion",
        "FileVersion",
        "",
    };
    for (const char* query : queries) {
        SCOPED_TRACE(query);
        // value and len start non-null and non-zero, so the checks below show that a failing query
        // clears both.
        LPVOID value = block.data();
        UINT len = 99;
        EXPECT_FALSE(VerQueryValueA(block.data(), query, &value, &len));
        EXPECT_EQ(value, nullptr);
        EXPECT_EQ(len, 0u);
    }
    // Neither a missing block nor one the function did not fill answers.
    std::vector<unsigned char> other(block.size(), 0);
    LPVOID value = nullptr;
    UINT len = 0;
    // A zero-filled buffer of the right size is not taken as a block the fetch call filled.
    EXPECT_FALSE(VerQueryValueA(other.data(), "\\", &value, &len));
    EXPECT_FALSE(VerQueryValueA(nullptr, "\\", &value, &len));
    EXPECT_FALSE(VerQueryValueA(block.data(), nullptr, &value, &len));
}

}  // namespace
