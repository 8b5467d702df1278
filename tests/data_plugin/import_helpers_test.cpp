// The readers' and writers' shared steps: a file opened for an import with its time told to the host, a file
// opened for an export, a point date with the file's as its fall-back, and an address with the prefecture and area
// the host finds in it.
#include <gtest/gtest.h>
#include <unistd.h>
#include <utime.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <data_plugin/main_app.h>
#include <data_plugin/plugin.h>
#include <device_codecs/codecs.h>

namespace {

using data_plugin::CMainApp;
using data_plugin::CPlugin;
using device_codecs::PointDateTime;

// Each host call made, as text and in order.
std::vector<std::string> g_calls;
SYSTEMTIME g_sourceTime;
std::string g_prefecture;  // what the host finds in any address
std::string g_area;        // and in any prefecture

void WINAPI OnSourceFileTime(const SYSTEMTIME* p) {
    g_sourceTime = *p;
    g_calls.push_back("SetSourceFileTime");
}
void WINAPI OnDateTime(const int* y, const int* mo, const int* d, const int* h, const int* mi, const int* s) {
    char text[64];
    // Fields are printed without zero padding, e.g. "DateTime 2020-12-31 23:59:58".
    std::snprintf(text, sizeof text, "DateTime %d-%d-%d %d:%d:%d", *y, *mo, *d, *h, *mi, *s);
    g_calls.push_back(text);
}
void WINAPI OnAddress(LPCSTR p) { g_calls.push_back(std::string("Address ") + p); }
void WINAPI OnArea(LPCSTR p) { g_calls.push_back(std::string("Area ") + p); }
void WINAPI OnPrefecture(LPCSTR p) { g_calls.push_back(std::string("Prefecture ") + p); }
// Ignores the address and answers g_prefecture; FindArea likewise answers g_area for any
// prefecture.
void WINAPI FindPrefecture(char* pszBuffer, LPCSTR) { std::strcpy(pszBuffer, g_prefecture.c_str()); }
void WINAPI FindArea(char* pszBuffer, LPCSTR) { std::strcpy(pszBuffer, g_area.c_str()); }

class ImportHelpersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The host table and import flag are statics; they are saved here and restored in
        // TearDown.
        m_savedHost = CMainApp::m_HostFunction;
        m_bSavedImport = CMainApp::m_bCanImport;
        DataPlrFunction host{};
        host.cbSize = sizeof host;
        host.SetSourceFileTime = &OnSourceFileTime;
        host.SetPointDateTime = &OnDateTime;
        host.SetPointAddress = &OnAddress;
        host.SetPointArea = &OnArea;
        host.SetPointPrefecture = &OnPrefecture;
        host.GetPrefectureFromAddress = &FindPrefecture;
        host.GetAreaFromPrefecture = &FindArea;
        // Only the entries these tests observe are set; the rest stay null.
        CMainApp::m_HostFunction = host;
        CMainApp::m_bCanImport = TRUE;
        g_calls.clear();
    }
    void TearDown() override {
        CMainApp::m_HostFunction = m_savedHost;
        CMainApp::m_bCanImport = m_bSavedImport;
        if (!m_path.empty()) std::remove(m_path.c_str());
    }
    // An empty file with a known last write.
    void MakeFile() {
        // The process id in the name keeps concurrent runs off each other's file.
        m_path = std::filesystem::temp_directory_path() / ("import_helpers_" + std::to_string(::getpid()));
        std::FILE* f = std::fopen(m_path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        // Sets both the access and the modification time to kWritten.
        struct utimbuf times = {kWritten, kWritten};
        ASSERT_EQ(utime(m_path.c_str(), &times), 0);
    }
    static constexpr time_t kWritten = 1236429296;

    DataPlrFunction m_savedHost{};
    BOOL m_bSavedImport = FALSE;
    std::string m_path;
    CPlugin plugin;
};

TEST_F(ImportHelpersTest, AnOpenedFileTellsTheHostItsTimeOnceAndGivesItAsTheFallBackDate) {
    MakeFile();
    CFile file;
    PointDateTime fileDate;
    ASSERT_TRUE(plugin.OpenImportFile(file, m_path.c_str(), CFile::modeRead, fileDate));
    EXPECT_TRUE(file.IsOpen());
    ASSERT_EQ(g_calls, std::vector<std::string>{"SetSourceFileTime"});
    struct tm local;
    // The expectation is built with localtime_r, so the host must be told local time, whatever the
    // time zone.
    ASSERT_NE(localtime_r(&kWritten, &local), nullptr);
    char expected[64], told[64];
    std::strftime(expected, sizeof expected, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(told, sizeof told, "%04d-%02d-%02d %02d:%02d:%02d", g_sourceTime.wYear, g_sourceTime.wMonth,
                  g_sourceTime.wDay, g_sourceTime.wHour, g_sourceTime.wMinute, g_sourceTime.wSecond);
    EXPECT_STREQ(told, expected);
    EXPECT_EQ(g_sourceTime.wMilliseconds, 0);

    g_calls.clear();
    // Month 13 is not a valid date, so the file's date is sent in its place.
    plugin.SetPointDate(PointDateTime{2020, 13, 1, 0, 0, 0}, fileDate);  // no month 13: the file's date
    plugin.SetPointDate(PointDateTime{2020, 12, 31, 23, 59, 58}, fileDate);
    char fileDateCall[64];
    std::snprintf(fileDateCall, sizeof fileDateCall, "DateTime %d-%d-%d %d:%d:%d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    // Exactly two calls, in order: the fall-back date first, then the valid date unchanged.
    EXPECT_EQ(g_calls, (std::vector<std::string>{fileDateCall, "DateTime 2020-12-31 23:59:58"}));
}

TEST_F(ImportHelpersTest, NoImportOrNoFileTellsTheHostNothing) {
    MakeFile();
    struct Case {
        const char* what;
        BOOL bCanImport;
        bool bMissing;
    };
    for (const Case c : {Case{"imports nothing", FALSE, false}, Case{"missing file", TRUE, true}}) {
        SCOPED_TRACE(c.what);
        CMainApp::m_bCanImport = c.bCanImport;
        // Appending ".none" names a file that does not exist.
        const std::string path = c.bMissing ? m_path + ".none" : m_path;
        CFile file;
        PointDateTime fileDate;
        EXPECT_FALSE(plugin.OpenImportFile(file, path.c_str(), CFile::modeRead, fileDate));
        EXPECT_FALSE(file.IsOpen());
        // Neither refusal may tell the host the file's time.
        EXPECT_TRUE(g_calls.empty());
    }
}

TEST_F(ImportHelpersTest, AnExportFileIsCreatedOnlyWhenThePluginExports) {
    // The fixture does not save the export flag, so this test saves and restores it itself.
    const BOOL bSavedExport = CMainApp::m_bCanExport;
    const std::string path = std::filesystem::temp_directory_path() / ("export_step_" + std::to_string(::getpid()));
    for (const BOOL bCanExport : {FALSE, TRUE}) {
        SCOPED_TRACE(bCanExport);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("old", f);
        std::fclose(f);
        CMainApp::m_bCanExport = bCanExport;
        CFile file;
        EXPECT_EQ(plugin.OpenExportFile(file, path.c_str()), bCanExport);
        EXPECT_EQ(file.IsOpen(), bCanExport == TRUE);
        file.Close();
        // Three bytes ("old") remain when refused; zero when opened, since opening empties the
        // file.
        EXPECT_EQ(std::filesystem::file_size(path), bCanExport ? 0u : 3u);  // emptied only when opened
    }
    CFile file;
    // A path below a regular file cannot be created, so the open fails.
    EXPECT_FALSE(plugin.OpenExportFile(file, (path + "/no/folder").c_str()));
    EXPECT_TRUE(g_calls.empty());
    CMainApp::m_bCanExport = bSavedExport;
    std::remove(path.c_str());
}

TEST_F(ImportHelpersTest, TheAreaAndPrefectureGoWithTheAddressOnlyBothTogether) {
    struct Case {
        const char* prefecture;
        const char* area;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"東京都", "関東", {"Address 東京都港区", "Area 関東", "Prefecture 東京都"}},
        {"東京都", "", {"Address 東京都港区"}},  // a prefecture in no area
        {"", "関東", {"Address 東京都港区"}},    // no prefecture found
    };
    // A usual address is answered on the stack, a long one through the host's text wrappers: the same calls.
    const std::string longTail(300, 'x');
    // An empty tail and a 300-byte tail exercise both the short and the long answer path.
    for (const std::string& tail : {std::string(), longTail}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.prefecture) + "/" + c.area + "/" + std::to_string(tail.size()));
            g_prefecture = c.prefecture;
            g_area = c.area;
            g_calls.clear();
            plugin.SetPointAddressAndArea(("東京都港区" + tail).c_str());
            std::vector<std::string> calls = c.calls;
            // Only the address call carries the tail; area and prefecture come from the fakes as
            // set.
            calls[0] += tail;
            EXPECT_EQ(g_calls, calls);
            g_calls.clear();
            // The CString overload must make the very same calls.
            plugin.SetPointAddressAndArea(CString(("東京都港区" + tail).c_str()));
            EXPECT_EQ(g_calls, calls);
        }
    }
}

}  // namespace
