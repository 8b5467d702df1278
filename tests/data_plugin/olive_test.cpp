// Olive's folder record: offered when "IPC MapFan Common" exists in the application-data folder at load.
#include <device_codecs/memo_files.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <pinlore_abi/data_plugin.h>
#include <data_plugin/main_app.h>
#include <platform/paths.h>

namespace {

using data_plugin::CMainApp;

std::string MakeTempDir() {
    char szTemplate[] = "/tmp/olive_test_XXXXXX";
    const char* p = mkdtemp(szTemplate);
    return p != nullptr ? p : "";
}

// Runs the module's exit and start-up again, as an unload and a new load would.
void Reload() {
    CMainApp::m_pThis->ExitInstance();
    CMainApp::m_astrExtensions.RemoveAll();
    CMainApp::m_astrModes.RemoveAll();
    ASSERT_TRUE(CMainApp::m_pThis->InitInstance());
}

TEST(OliveTest, FolderRecordFollowsTheFolderAtLoad) {
    DataDllFunction dll{};
    ASSERT_EQ(GetDataDllFunction(&dll), &dll);
    // Loaded with no application-data folder known: no record.
    EXPECT_EQ(dll.GetFolderInfoCount(), 0);
    EXPECT_EQ(dll.GetFolderInfo(0), nullptr);

    const std::string root = MakeTempDir();
    ASSERT_FALSE(root.empty());
    platform::SetSpecialFolderPath(CSIDL_APPDATA, root.c_str());
    Reload();
    EXPECT_EQ(dll.GetFolderInfoCount(), 0);  // the folder does not exist yet

    const std::string folder = root + "/IPC MapFan Common";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    Reload();
    ASSERT_EQ(dll.GetFolderInfoCount(), 1);
    const _FOLDERINFO* pInfo = dll.GetFolderInfo(0);
    ASSERT_NE(pInfo, nullptr);
    EXPECT_EQ(pInfo->cbSize, sizeof(_FOLDERINFO));
    EXPECT_STREQ(pInfo->pszName, "Olive");
    EXPECT_EQ(std::string(pInfo->pszPath), root + "\\IPC MapFan Common");
    EXPECT_EQ(dll.GetFolderInfo(1), nullptr);
    EXPECT_EQ(dll.GetFolderInfo(-1), nullptr);
    EXPECT_EQ(dll.GetExtensionCount(), 2);
    EXPECT_STREQ(dll.GetExtension(1), ".dat");

    rmdir(folder.c_str());
    rmdir(root.c_str());
    platform::SetSpecialFolderPath(CSIDL_APPDATA, nullptr);
}

// With no application-data folder the path would be "\IPC MapFan Common", a folder at the drive's root.
TEST(OliveTest, NoRecordWithoutTheApplicationDataFolder) {
    DataDllFunction dll{};
    ASSERT_EQ(GetDataDllFunction(&dll), &dll);
    const char kRootFolder[] = "/IPC MapFan Common";
    struct stat st;
    if (stat(kRootFolder, &st) == 0) GTEST_SKIP() << kRootFolder << " exists already";
    if (mkdir(kRootFolder, 0700) != 0) GTEST_SKIP() << "cannot create " << kRootFolder;
    platform::SetSpecialFolderPath(CSIDL_APPDATA, nullptr);
    Reload();
    EXPECT_EQ(dll.GetFolderInfoCount(), 0);
    EXPECT_EQ(dll.GetFolderInfo(0), nullptr);
    rmdir(kRootFolder);
}

TEST(OliveTest, DirectoryExistsWantsADirectory) {
    const std::string root = MakeTempDir();
    ASSERT_FALSE(root.empty());
    const std::string file = root + "/plain.txt";
    FILE* f = fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    struct Case {
        std::string path;
        BOOL expected;
    };
    const Case cases[] = {
        {root, TRUE},
        {root + "\\", TRUE},
        {file, FALSE},
        {root + "\\missing", FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(device_codecs::DirectoryExists(c.path.c_str()), c.expected);
    }
    EXPECT_FALSE(device_codecs::DirectoryExists(nullptr));
    unlink(file.c_str());
    rmdir(root.c_str());
}

}  // namespace
