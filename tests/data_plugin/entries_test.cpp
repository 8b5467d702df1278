// The entry table as the host sees it: guards, out-of-range answers, initialisation and exception barriers.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include <pinlore_abi/data_plugin.h>
#include <data_plugin/main_app.h>
#include <data_plugin/plugin.h>

namespace {

using data_plugin::CMainApp;

// On x86-64 every entry takes a pointer's width after a padded size word.
static_assert(sizeof(DataDllFunction) == 8 + 8 * 144);
// Offsets count slots after the padded 8-byte size word: GetTitleGroup is slot 53, and
// GetGroupPageWnd is slot 143, the last of the 144.
static_assert(offsetof(DataDllFunction, GetTitleGroup) == 8 + 8 * 53);
static_assert(offsetof(DataDllFunction, GetGroupPageWnd) == 8 + 8 * 143);
// The host table has 122 slots, and EncodeMark3D at slot 121 is the last.
static_assert(sizeof(DataPlrFunction) == 8 + 8 * 122);
static_assert(offsetof(DataPlrFunction, GetPointDateTime) == 8 + 8 * 85);
static_assert(offsetof(DataPlrFunction, EncodeMark3D) == 8 + 8 * 121);
static_assert(sizeof(_FOLDERINFO) == 24 && sizeof(_MARK2D) == 32);

// Stands in for the deliverable's plug-in object so the entries' calls can be seen.
class RecordingPlugin : public data_plugin::CPlugin {
public:
    // Each counter goes up once per call, so the tests compare before and after values to see
    // whether an entry reached the object.
    int nInit = 0;
    int nImport = 0;
    int nExport = 0;
    int nExtra = 0;
    // When set, ImportFile throws std::runtime_error and GetPointLimit throws std::bad_alloc, so
    // one flag lets a test check both exception types at the entry boundary.
    bool bThrow = false;
    void Init() override { ++nInit; }
    BOOL ImportFile(LPCSTR, UINT) override {
        ++nImport;
        if (bThrow) throw std::runtime_error("reader failed");
        return TRUE;
    }
    BOOL ExportFile(LPCSTR, int, int, const int*, int) override {
        ++nExport;
        return TRUE;
    }
    BOOL ExtraOperation(DWORD, DWORD, DWORD) override {
        ++nExtra;
        return TRUE;
    }
    // When not throwing, this defers to the base, so the limit set through the entries is what
    // comes back.
    int GetPointLimit() override {
        if (bThrow) throw std::bad_alloc();
        return CPlugin::GetPointLimit();
    }
};

// Two different roots let the Initialize test tell which host table was copied most recently.
const char* WINAPI RootA() { return "Software\\EntriesTestA"; }
const char* WINAPI RootB() { return "Software\\EntriesTestB"; }

// Swaps in a recording plug-in object and restores the module's state afterwards.
class EntriesTest : public ::testing::Test {
protected:
    // GetDataDllFunction fills m_dll and returns its argument. Then the module's static plug-in
    // pointer is pointed at m_plugin, and every static flag a test may change is saved.
    void SetUp() override {
        ASSERT_EQ(GetDataDllFunction(&m_dll), &m_dll);
        m_pSaved = CMainApp::m_pPlugin;
        CMainApp::m_pPlugin = &m_plugin;
        m_bSavedInitialized = CMainApp::m_bInitialized;
        m_bSavedR = CMainApp::m_bCanImport;
        m_bSavedW = CMainApp::m_bCanExport;
        m_bSavedT = CMainApp::m_bCanExtraOperation;
        m_bSavedO = CMainApp::m_bPointLimitOption;
        m_savedHost = CMainApp::m_HostFunction;
    }
    // The CMainApp members are static and shared by every test in the process, so each one saved
    // in SetUp is put back here.
    void TearDown() override {
        CMainApp::m_pPlugin = m_pSaved;
        CMainApp::m_bInitialized = m_bSavedInitialized;
        CMainApp::m_bCanImport = m_bSavedR;
        CMainApp::m_bCanExport = m_bSavedW;
        CMainApp::m_bCanExtraOperation = m_bSavedT;
        CMainApp::m_bPointLimitOption = m_bSavedO;
        CMainApp::m_HostFunction = m_savedHost;
    }

    // Value-initialised, so a test can tell a slot left empty from one that was filled.
    DataDllFunction m_dll{};
    RecordingPlugin m_plugin;
    data_plugin::CPlugin* m_pSaved = nullptr;
    BOOL m_bSavedInitialized = FALSE, m_bSavedR = FALSE, m_bSavedW = FALSE, m_bSavedT = FALSE, m_bSavedO = FALSE;
    DataPlrFunction m_savedHost{};
};

// The second table starts filled with 0xAB bytes. Comparing it with m_dll therefore shows that the
// whole struct is written the same way on every call, not just some of the slots.
TEST_F(EntriesTest, TableIsTheSameOnEveryCallAndCarriesItsSize) {
    DataDllFunction second;
    memset(&second, 0xAB, sizeof(second));
    ASSERT_EQ(GetDataDllFunction(&second), &second);
    EXPECT_EQ(m_dll.cbSize, sizeof(DataDllFunction));
    EXPECT_EQ(memcmp(&m_dll, &second, sizeof(second)), 0);
    // The slots start one pointer width past the struct, after the size word and its padding.
    // Every one of the kEntryCount slots must be non-null.
    const auto* slots = reinterpret_cast<void* const*>(reinterpret_cast<const char*>(&m_dll) + sizeof(void*));
    for (int s = 0; s < pinlore_abi::dll::kEntryCount; ++s) EXPECT_NE(slots[s], nullptr) << "slot " << s;
    // A null destination gets null back and nothing is written.
    EXPECT_EQ(GetDataDllFunction(nullptr), nullptr);
}

// Each size export returns the size of the compiled struct as an int.
TEST_F(EntriesTest, SizeExportsAnswerTheirStructs) {
    EXPECT_EQ(GetDataDllFunctionSize(), static_cast<int>(sizeof(DataDllFunction)));
    EXPECT_EQ(GetDataPlrFunctionSize(), static_cast<int>(sizeof(DataPlrFunction)));
    EXPECT_EQ(GetFolderInfoSize(), static_cast<int>(sizeof(_FOLDERINFO)));
    EXPECT_EQ(GetMark2dSize(), static_cast<int>(sizeof(_MARK2D)));
}

// Each work entry runs only when initialised and capable; otherwise it answers 0 and calls nothing.
TEST_F(EntriesTest, WorkEntriesAreGuardedByInitialisationAndTheirFlag) {
    // pFlag points at the capability flag that guards the entry, and pCount is a member pointer to
    // the counter that the entry should raise.
    struct Case {
        const char* name;
        BOOL* pFlag;
        int RecordingPlugin::*pCount;
        std::function<BOOL(const DataDllFunction&)> call;
    };
    // A one-element index list, captured by the export case's lambda.
    const int list[] = {0};
    const Case cases[] = {
        {"import", &CMainApp::m_bCanImport, &RecordingPlugin::nImport,
         [](const DataDllFunction& d) { return d.ImportFile("/nonexistent/x.prb", 0); }},
        {"export", &CMainApp::m_bCanExport, &RecordingPlugin::nExport,
         [&](const DataDllFunction& d) { return d.ExportFile("/nonexistent/x.prb", 0, 1, list, 1); }},
        {"extra", &CMainApp::m_bCanExtraOperation, &RecordingPlugin::nExtra,
         [](const DataDllFunction& d) { return d.ExtraOperation(1, 2, 3); }},
    };
    for (const Case& c : cases) {
        // All four combinations of initialised and capable are tried for each entry. For example,
        // initialised=1 with flag=0 must return FALSE and leave the counter unchanged; only 1 and
        // 1 reaches the plug-in.
        for (int bInitialized = 0; bInitialized <= 1; ++bInitialized) {
            for (int bFlag = 0; bFlag <= 1; ++bFlag) {
                SCOPED_TRACE(std::string(c.name) + " initialised=" + std::to_string(bInitialized) +
                             " flag=" + std::to_string(bFlag));
                CMainApp::m_bInitialized = bInitialized;
                *c.pFlag = bFlag;
                const int nBefore = m_plugin.*c.pCount;
                const bool bWorks = bInitialized && bFlag;
                EXPECT_EQ(c.call(m_dll), bWorks ? TRUE : FALSE);
                EXPECT_EQ(m_plugin.*c.pCount - nBefore, bWorks ? 1 : 0);
            }
        }
    }
}

TEST_F(EntriesTest, IndexEntriesAnswerNoneOutsideTheirArrays) {
    struct Case {
        int nIndex;
        const char* pszExtension;  // nullptr: NULL expected
        int nChoice;
    };
    // The probe: one extension, no folder record, choices 200, 2000, -1.
    const Case cases[] = {
        {-1, nullptr, -1}, {0, ".prb", 200}, {1, nullptr, 2000}, {2, nullptr, -1}, {3, nullptr, -1}, {-2147483647 - 1, nullptr, -1},
    };
    // These counts fix the array bounds: extension index 0 is the only valid one, no folder index
    // is valid, and choice indexes 0 to 2 are valid. Index 2 returns -1 as its real value, the
    // same answer an index outside the array gets. INT_MIN is written as -2147483647 - 1 because
    // 2147483648 does not fit in an int.
    EXPECT_EQ(m_dll.GetExtensionCount(), 1);
    EXPECT_EQ(m_dll.GetFolderInfoCount(), 0);
    EXPECT_EQ(m_dll.GetPointLimitChoiceCount(), 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nIndex);
        LPCSTR pszExtension = m_dll.GetExtension(c.nIndex);
        if (c.pszExtension == nullptr) {
            EXPECT_EQ(pszExtension, nullptr);
        } else {
            ASSERT_NE(pszExtension, nullptr);
            EXPECT_STREQ(pszExtension, c.pszExtension);
        }
        EXPECT_EQ(m_dll.GetFolderInfo(c.nIndex), nullptr);
        EXPECT_EQ(m_dll.GetPointLimitChoice(c.nIndex), c.nChoice);
    }
}

// The limit is set only while m_bPointLimitOption is on. While it is off, -1 is ignored and the
// limit stays 200; once it is on, a null pointer is still ignored and only then does -1 take
// effect.
TEST_F(EntriesTest, PointLimitIsSetOnlyWithFlagOAndNeverThroughNull) {
    m_plugin.SetPointLimit(200);
    CMainApp::m_bPointLimitOption = FALSE;
    const int nNone = -1;
    m_dll.SetPointLimit(&nNone);
    EXPECT_EQ(m_dll.GetPointLimit(), 200);
    CMainApp::m_bPointLimitOption = TRUE;
    m_dll.SetPointLimit(nullptr);
    EXPECT_EQ(m_dll.GetPointLimit(), 200);
    m_dll.SetPointLimit(&nNone);
    EXPECT_EQ(m_dll.GetPointLimit(), -1);
}

// The later null call must not overwrite the value stored by the first call.
TEST_F(EntriesTest, HostDataIsStoredAndNullIsIgnored) {
    const DWORD dwValue = 0xC0FFEE;
    m_dll.SetHostData(&dwValue);
    m_dll.SetHostData(nullptr);
    EXPECT_EQ(m_dll.GetHostData(), dwValue);
}

// A null host table is refused, and nothing is initialised.
TEST_F(EntriesTest, InitializeCopiesEveryTimeButInitialisesOnce) {
    CMainApp::m_bInitialized = FALSE;
    DataPlrFunction hostA{};
    hostA.GetRegistryRoot = &RootA;
    DataPlrFunction hostB{};
    hostB.GetRegistryRoot = &RootB;

    EXPECT_EQ(m_dll.Initialize(nullptr), FALSE);
    EXPECT_FALSE(CMainApp::m_bInitialized);
    EXPECT_EQ(m_plugin.nInit, 0);

    // Each non-null call copies the host table again, so the registry root moves from A to B.
    // CPlugin::Init runs only on the first call, which is why nInit ends at 1.
    EXPECT_EQ(m_dll.Initialize(&hostA), TRUE);
    EXPECT_STREQ(m_plugin.GetRegistryRoot(), "Software\\EntriesTestA");
    EXPECT_EQ(m_dll.Initialize(&hostB), TRUE);
    EXPECT_STREQ(m_plugin.GetRegistryRoot(), "Software\\EntriesTestB");
    EXPECT_EQ(m_plugin.nInit, 1);
    EXPECT_TRUE(CMainApp::m_bInitialized);
}

// The runtime_error from ImportFile turns into FALSE, and the bad_alloc from GetPointLimit turns
// into -1, at the entry boundary.
TEST_F(EntriesTest, NoExceptionReachesTheHost) {
    CMainApp::m_bInitialized = TRUE;
    CMainApp::m_bCanImport = TRUE;
    m_plugin.bThrow = true;
    EXPECT_EQ(m_dll.ImportFile("x.prb", 0), FALSE);
    EXPECT_EQ(m_dll.GetPointLimit(), -1);
}

TEST_F(EntriesTest, ColumnEntriesAnswerTheGridsProfile) {
    // The probe's profile: titles empty (never NULL) before initialisation, flags and widths constant.
    EXPECT_STREQ(m_dll.GetTitleGroup(), "");
    EXPECT_STREQ(m_dll.GetTitleAccess(), "");
    // Flags and widths are constants of this profile, so they hold before initialisation as well.
    EXPECT_EQ(m_dll.GetFlagName(), TRUE);
    EXPECT_EQ(m_dll.GetFlagGroup(), FALSE);
    EXPECT_EQ(m_dll.GetWidthLeading1(), 20);
    EXPECT_EQ(m_dll.GetWidthPrefecture(), 0);
    EXPECT_EQ(m_dll.GetWidthComment(), 350);
    EXPECT_EQ(m_dll.GetWidthAccess(), 0);
}

// The base operations of a deliverable without its reader or writer.
TEST(PluginBaseTest, ImportAndExportWithoutAFormatReportFailureAndTouchNothing) {
    // The calls below go straight to a bare CPlugin, not through the entries. This only requires
    // the module to declare import and export.
    ASSERT_TRUE(CMainApp::m_bCanImport && CMainApp::m_bCanExport);
    // mkdtemp replaces the XXXXXX with a new, empty directory, so the access check can show that
    // no output file was created.
    char szPath[] = "/tmp/plugin_base_XXXXXX";
    ASSERT_NE(mkdtemp(szPath), nullptr);
    const std::string path = std::string(szPath) + "/out.prb";
    data_plugin::CPlugin plugin;
    const int list[] = {0};
    EXPECT_EQ(plugin.ImportFile(path.c_str(), 0), FALSE);
    // A null list with count 0 and a one-element list must both fail.
    EXPECT_EQ(plugin.ExportFile(path.c_str(), 0, 1, nullptr, 0), FALSE);
    EXPECT_EQ(plugin.ExportFile(path.c_str(), 0, 1, list, 1), FALSE);
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    // Without an override, ExtraOperation returns whatever the module's capability flag says.
    EXPECT_EQ(plugin.ExtraOperation(1, 2, 3), CMainApp::m_bCanExtraOperation);
    rmdir(szPath);
}

// Before Init the limit is the default, whatever the object's storage held.
TEST(PluginBaseTest, PointLimitIsTheDefaultFromConstruction) {
    ASSERT_EQ(CMainApp::m_nDefaultPointLimit, 200);
    // Placement new onto bytes filled with 0x5A shows that the constructor sets the limit itself
    // rather than depending on zeroed memory.
    alignas(data_plugin::CPlugin) unsigned char storage[sizeof(data_plugin::CPlugin)];
    memset(storage, 0x5A, sizeof(storage));
    auto* pPlugin = new (storage) data_plugin::CPlugin;
    EXPECT_EQ(pPlugin->GetPointLimit(), 200);
    // Storage created with placement new is ended by calling the destructor explicitly; there is
    // no delete.
    pPlugin->~CPlugin();
}

// The display half lists the patterns joined by ';' inside parentheses, followed by '|', the same
// patterns, and a closing '|'. For example, {".poi", ".poix"} gives "*.poi;*.poix" in both halves.
TEST(FilterTest, JoinsThePatternsOfEveryExtension) {
    struct Case {
        const char* name;
        std::initializer_list<const char*> extensions;
        const char* expected;
    };
    const Case cases[] = {
        {"PinloreMapmaker", {".plr"}, "PinloreMapmaker ドキュメント(*.plr)|*.plr|"},
        {"Ebony", {".poi", ".poix"}, "Ebony ドキュメント(*.poi;*.poix)|*.poi;*.poix|"},
        {"Olive", {".llx", ".dat"}, "Olive ドキュメント(*.llx;*.dat)|*.llx;*.dat|"},
    };
    for (const Case& c : cases) {
        // Each case builds a fresh array, so extensions do not carry over between cases.
        CStringArray extensions;
        for (const char* e : c.extensions) extensions.Add(e);
        EXPECT_STREQ(CMainApp::MakeFilter(c.name, extensions), c.expected);
    }
}

}  // namespace
