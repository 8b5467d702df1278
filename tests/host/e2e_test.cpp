// The eighteen data deliverables, loaded through dlopen and driven through their real tables.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "deliverables.h"
#include "host/host.h"
#include "host/registry.h"
#include "platform/files.h"
#include "platform/registry.h"

using namespace pinlore::host;

namespace {

// Searches kDeliverables linearly by name. An empty string means the name was not built; Load
// turns that into a test failure, and WriterCalling passes it on to Plugin::Load.
std::string PathOf(const std::string& name) {
    for (const auto& d : kDeliverables)
        if (name == d.name) return d.path;
    return {};
}

// Resetting the registry both before and after each test keeps values written by SaveSettings in
// one test out of the next. Call logging must be on for host.Calls() and CountCalls to see
// anything.
struct E2e : ::testing::Test {
    Host host;
    void SetUp() override {
        platform::RegistryReset();
        host.SetCallLogging(true);
    }
    void TearDown() override { platform::RegistryReset(); }

    // On a missing build or a failed load it records a non-fatal failure and returns nullptr.
    // Callers that loop over kIdentity then skip that row with continue instead of stopping.
    std::unique_ptr<Plugin> Load(const std::string& name) {
        std::string path = PathOf(name), error;
        if (path.empty()) {
            ADD_FAILURE() << name << " is not built";
            return nullptr;
        }
        auto p = Plugin::Load(path, &error);
        EXPECT_TRUE(p) << error;
        return p;
    }
};

// a, r, w, t and o are flags, where nonzero means true. They are compared to export_target,
// can_import, can_export, can_extra and point_limit_option. default_limit is checked through
// GetPointLimit after Initialize, and max_limit against max_point_limit; -1 is a legal value for
// both.
struct Expected {
    const char* name;
    const char* display;
    const char* description;
    const char* guid;
    std::vector<std::string> extensions;
    int a, r, w, t, o;
    int default_limit, max_limit;
};

// One row per deliverable. Row order matters: IdentityOfEveryDeliverable indexes rows 0 and 5
// directly to check a one-extension and a two-extension filter.
const Expected kIdentity[] = {
    {"PinloreMapmaker", "PinloreMapmaker", "PinloreMapmaker Plugin", "E976CABE-EACC-4E73-9A78-2E325721A3EE", {".plr"}, 0, 1, 1, 0, 0, -1, -1},
    {"Alder", "SONY XYZ", "SONY XYZ Plugin", "BEA22920-DAFF-4836-8C34-10BE26655897", {".xml"}, 1, 1, 1, 0, 0, 600, 600},
    {"Birch", "KENWOOD XML", "KENWOOD XML Plugin", "F13C1B0D-D151-4A6E-B271-D760FF4F6ED3", {".xml"}, 1, 1, 1, 0, 0, 100, 100},
    {"Cedar", "its-moNaviPC XML", "its-moNaviPC XML Plugin", "9FF18FB8-A52B-4A54-8293-72119AF3C98E", {".xml"}, 1, 1, 1, 0, 0, -1, -1},
    {"Dogwood", "Panasonic PMF", "Panasonic PMF Plugin", "6990123D-F0B9-4F01-8908-A3C9FC286CBA", {".pmf"}, 1, 1, 1, 0, 1, 200, -1},
    {"Ebony", "Ebony", "Ebony Plugin", "9269FA43-2962-4BB7-8C7C-35FC2BB0268C", {".poi", ".poix"}, 0, 1, 0, 0, 0, 1, 1},
    {"Aspen", "Pioneer V04", "Pioneer V04 Plugin", "0D784444-25F0-417C-9860-ADCBC1D8580C", {".v04"}, 1, 1, 1, 0, 0, 200, 200},
    {"Ginkgo", "ALPINE XML", "ALPINE XML Plugin", "0B9F7017-2577-4FC2-8982-A48509A7D2AB", {".xml"}, 0, 1, 0, 0, 0, 100, 100},
    {"Hazel", "Pioneer DAT", "Pioneer DAT Plugin", "D84D901E-9994-4229-AE46-8F13A6B0A2A6", {".dat"}, 1, 1, 1, 0, 0, 1000, 1000},
    {"Juniper", "Pioneer PNT 1.01", "Pioneer PNT 1.01 Plugin", "ECB3835F-B76F-4380-8B9B-63293320E3F5", {".pnt"}, 1, 1, 1, 0, 0, 100, 100},
    {"Kapok", "Pioneer PNT 1.02", "Pioneer PNT 1.02 Plugin", "170EA499-B59C-4472-B159-B7AB1DF50E38", {".pnt"}, 1, 1, 1, 0, 0, 100, 100},
    {"Larch", "Clarion PNT 550", "Clarion PNT 550", "6CC268EB-2F30-4AFE-84B7-23BE8EE0C438", {".pnt"}, 1, 1, 1, 0, 0, 550, 550},
    {"Olive", "Olive", "Olive Plugin", "2390C2EA-5DA5-4299-BDFC-A27B8D547814", {".llx", ".dat"}, 0, 1, 0, 0, 0, 1, 1},
    {"Rowan", "Clarion PNT 250", "Clarion PNT 250", "EBA48A10-4119-47BF-B435-13D032A1D991", {".pnt"}, 1, 1, 1, 0, 0, 250, 250},
    {"Sequoia", "MioMap CSV", "MioMap CSV Plugin", "CBA4E957-0277-4E38-8D3C-66BC5A8FC463", {".csv"}, 1, 1, 1, 0, 0, -1, -1},
    {"Teak", "Pioneer V03", "Pioneer V03 Plugin", "F5C6BECF-8150-49FD-A8EC-09C122979BBB", {".v03"}, 0, 1, 0, 0, 0, 200, 200},
    {"Willow", "Pioneer V01", "Pioneer V01 Plugin", "80A13FCF-32FB-48EF-861A-025B5332B50E", {".v01"}, 0, 1, 0, 0, 0, 200, 200},
    {"Yucca", "KENWOOD MEM", "KENWOOD MEM Plugin", "71F72524-1AC6-451A-9948-DDABF3E40F16", {".mem"}, 0, 1, 0, 0, 0, 100, 100},
};

// The file-dialog filter: display name, " ドキュメント(", the patterns, ")|", the patterns, "|".
std::string FilterOf(const Expected& e) {
    std::string patterns;
    // The first pattern gets "*" and each later one ";*". For {".poi", ".poix"} this gives
    // "*.poi", then "*.poi;*.poix", which appears twice in the filter.
    for (const std::string& x : e.extensions) patterns += (patterns.empty() ? "*" : ";*") + x;
    return std::string(e.display) + " ドキュメント(" + patterns + ")|" + patterns + "|";
}

std::string TempDir() {
    // The process id in the name keeps concurrent runs of the test binary out of each other's
    // folders. create_directories does not fail when the folder is already there.
    auto dir = std::filesystem::temp_directory_path() / ("host_e2e_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir.string();
}

}  // namespace

// A deliverable the build gains is not silently left out of the identity table.
TEST_F(E2e, IdentityTableNamesEveryBuiltDeliverable) {
    // Each built deliverable must have a row, and the size check below must also hold. Given
    // distinct names in kDeliverables, this leaves no row in kIdentity for a deliverable that is
    // not built.
    for (const auto& d : kDeliverables) {
        bool listed = false;
        for (const Expected& e : kIdentity) listed = listed || std::string(e.name) == d.name;
        EXPECT_TRUE(listed) << d.name;
    }
    EXPECT_EQ(std::size(kDeliverables), std::size(kIdentity));
}

TEST_F(E2e, IdentityOfEveryDeliverable) {
    EXPECT_EQ(FilterOf(kIdentity[0]), "PinloreMapmaker ドキュメント(*.plr)|*.plr|");
    EXPECT_EQ(FilterOf(kIdentity[5]), "Ebony ドキュメント(*.poi;*.poix)|*.poi;*.poix|");
    for (const Expected& e : kIdentity) {
        SCOPED_TRACE(e.name);
        auto p = Load(e.name);
        // Load has already recorded why this deliverable is missing.
        if (!p) continue;
        // Identity and capabilities answer before Initialize.
        Identity id = p->ReadIdentity();
        EXPECT_EQ(id.display_name, e.display);
        EXPECT_EQ(id.description, e.description);
        EXPECT_EQ(id.guid, e.guid);
        EXPECT_EQ(id.extensions, e.extensions);
        EXPECT_EQ(id.filter, FilterOf(e));
        EXPECT_EQ(id.export_target, e.a != 0);
        EXPECT_EQ(id.can_import, e.r != 0);
        EXPECT_EQ(id.can_export, e.w != 0);
        EXPECT_EQ(id.can_extra, e.t != 0);
        EXPECT_EQ(id.point_limit_option, e.o != 0);
        EXPECT_EQ(id.max_point_limit, e.max_limit);
        // For each count-and-index pair, index -1 and index == count must both give nullptr, so an
        // out-of-range index is refused at either end.
        const DataDllFunction& t = p->Entries();
        int n = t.GetExtensionCount();
        EXPECT_EQ(t.GetExtension(n), nullptr);
        EXPECT_EQ(t.GetExtension(-1), nullptr);
        int folders = t.GetFolderInfoCount();
        EXPECT_EQ(t.GetFolderInfo(folders), nullptr);
        EXPECT_EQ(t.GetFolderInfo(-1), nullptr);
        // Olive is the only deliverable allowed a folder, and no deliverable may have more than
        // one.
        if (std::string(e.name) != "Olive") {
            EXPECT_EQ(folders, 0);
        }
        EXPECT_LE(folders, 1);
        // Only Dogwood offers point-limit choices. For the others the list is empty, so index 0,
        // which is choices.size(), must already give -1.
        std::vector<int> choices = std::string(e.name) == "Dogwood" ? std::vector<int>{200, 2000, -1} : std::vector<int>{};
        EXPECT_EQ(id.point_limit_choices, choices);
        EXPECT_EQ(t.GetPointLimitChoice(-1), -1);
        EXPECT_EQ(t.GetPointLimitChoice(static_cast<int>(choices.size())), -1);
        // Before SetHostData, GetHostData answers 0. Afterwards it answers the DWORD the pointer
        // pointed to, not the pointer itself.
        EXPECT_EQ(t.GetHostData(), 0u);
        DWORD data = 0xC0FFEE;
        t.SetHostData(&data);
        EXPECT_EQ(t.GetHostData(), 0xC0FFEEu);

        // Initialize comes last because the checks above must answer before it. The default point
        // limit is only meaningful once settings are loaded.
        ASSERT_TRUE(p->Initialize(host.Table()));
        EXPECT_EQ(t.GetPointLimit(), e.default_limit);
        // ExtraOperation gives 0 for every deliverable, which fits t being 0 in every row.
        EXPECT_EQ(t.ExtraOperation(1, 2, 3), 0);
    }
}

TEST_F(E2e, EntryTableIsTheSameOnEveryCall) {
    auto p = Load("Alder");
    ASSERT_TRUE(p);
    DataDllFunction a, b;
    // The two destinations start with different byte patterns. The memcmp then proves that
    // get_data_dll_function writes every byte of the table the same way on both calls, and that it
    // returns the pointer it was given.
    std::memset(&a, 0x11, sizeof a);
    std::memset(&b, 0x22, sizeof b);
    EXPECT_EQ(p->Exported().get_data_dll_function(&a), &a);
    EXPECT_EQ(p->Exported().get_data_dll_function(&b), &b);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    EXPECT_EQ(a.cbSize, sizeof(DataDllFunction));
}

TEST_F(E2e, ImportAndExportRefuseBeforeInitializeAndWithoutTheCapability) {
    std::string dir = TempDir();
    std::string input = dir + "/input.bin";
    FILE* f = std::fopen(input.c_str(), "wb");
    ASSERT_TRUE(f);
    // The content is deliberately not a point file. The plug-in must refuse before looking at it.
    std::fputs("not a point file", f);
    std::fclose(f);
    for (const Expected& e : kIdentity) {
        SCOPED_TRACE(e.name);
        auto p = Load(e.name);
        if (!p) continue;
        host.ClearCalls();
        // Without Initialize, the import must return 0 and make no host call at all.
        EXPECT_EQ(host.ImportFile(*p, input), 0);
        EXPECT_TRUE(host.Calls().empty());  // nothing read, not even the file time
        std::string out = dir + "/" + e.name + ".out";
        // This calls the entry directly, with an empty range and no list, before Initialize. It
        // must return 0 and create no file.
        EXPECT_EQ(p->Entries().ExportFile(out.c_str(), 0, 0, nullptr, 0), 0);
        EXPECT_FALSE(std::filesystem::exists(out));
        // A deliverable without the export capability must keep refusing even after Initialize.
        if (e.w == 0) {
            ASSERT_TRUE(p->Initialize(host.Table()));
            EXPECT_EQ(p->Entries().ExportFile(out.c_str(), 0, 0, nullptr, 0), 0);
            EXPECT_FALSE(std::filesystem::exists(out));
        }
    }
    std::filesystem::remove_all(dir);
}

namespace {
// A replacement GetRegistryRoot with the table's calling convention. It moves where SaveSettings
// writes.
LPCSTR WINAPI OtherRoot() { return "Software\\Other"; }
}  // namespace

TEST_F(E2e, SecondInitializeSwitchesTablesWithoutInitialisingAgain) {
    // Dogwood keeps its point limit in the registry, so its first Initialize asks the registry root.
    auto p = Load("Dogwood");
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->Initialize(host.Table()));
    EXPECT_GT(host.CountCalls("GetRegistryRoot"), 0);
    // A copy of the host table that differs only in its registry root.
    DataPlrFunction other = host.Table();
    other.GetRegistryRoot = &OtherRoot;
    host.ClearCalls();
    // The second Initialize succeeds but makes no host call. Yet the SaveSettings that follows
    // writes under the new root, so the stored table was swapped.
    EXPECT_EQ(p->Entries().Initialize(&other), 1);
    EXPECT_TRUE(host.Calls().empty());  // neither settings nor the grid's lists were built again
    p->Entries().SaveSettings();
    const std::string guid = "6990123D-F0B9-4F01-8908-A3C9FC286CBA";
    const std::string key = "Software\\Other\\Option\\DataPlugin\\" + guid;
    auto name = ReadRegistryValue(key, "DisplayName");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->type, static_cast<DWORD>(REG_SZ));
    // The data is 14 bytes: the 13-character display name plus its terminating null. REG_SZ data
    // is stored with the null.
    EXPECT_EQ(name->data, std::string("Panasonic PMF", 14));
    EXPECT_TRUE(ReadRegistryValue(key + "\\Save", "PointValue"));
    // Nothing was written under the usual root, so neither Initialize wrote there.
    EXPECT_FALSE(KeyExists(DataPluginKey(host, guid)));
}

TEST_F(E2e, DisplayNameIsWrittenOncePerLoad) {
    const std::string guid = "BEA22920-DAFF-4836-8C34-10BE26655897";
    const std::string key = DataPluginKey(host, guid);
    {
        auto p = Load("Alder");
        ASSERT_TRUE(p);
        ASSERT_TRUE(p->Initialize(host.Table()));
        p->Entries().SaveSettings();
        ASSERT_TRUE(ReadRegistryValue(key, "DisplayName"));
        // Alder has no point-limit option, so SaveSettings creates no Save subkey.
        EXPECT_FALSE(KeyExists(DataPluginKey(host, guid, "Save")));  // no point-limit option, no PointValue
        ASSERT_TRUE(DeleteRegistryValue(key, "DisplayName"));
        // Once DisplayName is written, SaveSettings does not write it again within the same load,
        // even after the value was deleted.
        p->Entries().SaveSettings();
        EXPECT_FALSE(ReadRegistryValue(key, "DisplayName"));
    }
    // A new load of the module writes it again: unloading really ended the old one.
    auto p = Load("Alder");
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->Initialize(host.Table()));
    p->Entries().SaveSettings();
    EXPECT_TRUE(ReadRegistryValue(key, "DisplayName"));
}

TEST_F(E2e, DogwoodPointLimitThroughTheRegistry) {
    const std::string save = DataPluginKey(host, "6990123D-F0B9-4F01-8908-A3C9FC286CBA", "Save");
    auto p = Load("Dogwood");
    ASSERT_TRUE(p);
    const DataDllFunction& t = p->Entries();
    ASSERT_TRUE(p->Initialize(host.Table()));
    // 200 is Dogwood's default_limit in kIdentity.
    EXPECT_EQ(t.GetPointLimit(), 200);
    int limit = 2000;
    t.SetPointLimit(&limit);
    t.SaveSettings();
    auto stored = ReadRegistryValue(save, "PointValue");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->type, static_cast<DWORD>(REG_DWORD));
    // 2000 stored as a four-byte little-endian DWORD (0x07D0).
    EXPECT_EQ(stored->data, std::string("\xD0\x07\0\0", 4));
    limit = -1;
    t.SetPointLimit(&limit);
    EXPECT_EQ(t.GetPointLimit(), -1);
    // LoadSettings replaces the -1 set in memory with the stored 2000.
    t.LoadSettings();
    EXPECT_EQ(t.GetPointLimit(), 2000);
    // A value of the wrong type is ignored: the default stands.
    ASSERT_TRUE(WriteRegistryValue(save, "PointValue", REG_SZ, std::string("2000", 5)));
    t.LoadSettings();
    EXPECT_EQ(t.GetPointLimit(), 200);
}

TEST_F(E2e, PointLimitIsFixedWithoutTheUserOption) {
    auto p = Load("Alder");
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->Initialize(host.Table()));
    int limit = 5;
    p->Entries().SetPointLimit(&limit);
    // Without the point-limit option, SetPointLimit has no effect. 600 is both Alder's default and
    // its maximum.
    EXPECT_EQ(p->Entries().GetPointLimit(), 600);
}

namespace {

// The point index a getter was asked for: the first argument of the call.
int IndexOf(const CallRecord& c) { return std::atoi(c.args.c_str()); }

bool IsPointGetter(const CallRecord& c) { return c.name.rfind("GetPoint", 0) == 0; }

// Fills the store with n points of every kind of field, save flag 1 except where listed.
void FillStore(Host& host, int n, const std::vector<int>& unsaved = {}) {
    // Ids run from 1 while store indices run from 0. A point's save flag is 0 when its index
    // appears in unsaved. Every point carries the same texts and date-time.
    host.Store().Clear();
    for (int i = 0; i < n; ++i) {
        Point p;
        p.SetInt(Field::Id, i + 1);
        p.SetInt(Field::SaveFlag, std::count(unsaved.begin(), unsaved.end(), i) ? 0 : 1);
        p.SetText(Field::Name, "地点" + std::to_string(i));
        p.SetText(Field::Reading, "ちてん");
        p.SetText(Field::Latitude, "35.681236");
        p.SetText(Field::Longitude, "139.767125");
        p.SetText(Field::Tel, "03-1234-5678");
        p.SetDateTime({2024, 1, 2, 3, 4, 5});
        host.Store().points.push_back(p);
    }
}

// A writer whose export calls the given host entry, or nullptr while no such writer is built yet.
std::unique_ptr<Plugin> WriterCalling(Host& host, const std::string& dir, const std::string& entry) {
    // Tries the listed writers in order, each on a fresh load with a one-point store, and returns
    // the first whose export calls entry. A candidate that fails to load, fails to initialize or
    // never calls the entry is unloaded when p is replaced. The store is refilled on every try.
    for (const char* name : {"Alder", "Birch", "Cedar", "Dogwood", "Aspen", "Hazel", "Juniper", "Kapok", "Larch",
                             "Rowan", "Sequoia"}) {
        std::string error;
        auto p = Plugin::Load(PathOf(name), &error);
        if (!p || !p->Initialize(host.Table())) continue;
        FillStore(host, 1);
        host.ClearCalls();
        host.ExportFile(*p, dir + "/probe");
        if (host.CountCalls(entry) > 0) return p;
    }
    return nullptr;
}

}  // namespace

TEST_F(E2e, ExportLoopChoosesThePointsThatReachTheWriter) {
    std::string dir = TempDir();
    auto writer = WriterCalling(host, dir, "GetPointSaveFlag");
    if (!writer) GTEST_SKIP() << "no deliverable writes files yet";
    // Each GetPointSaveFlag call marks a point the export loop considered, so visited is read from
    // those calls. A list is followed in its own order, descending included. With end 5, the list
    // {4, 1} yields only 4. An empty list visits nothing even though the range covers all five
    // points, and so does an empty range.
    struct Case {
        const char* what;
        int first, end;
        std::vector<int> list;
        bool use_list;
        std::vector<int> visited;
    } cases[] = {
        {"range", 0, 5, {}, false, {0, 1, 2, 3, 4}},
        {"ascending list", 0, 5, {1, 3}, true, {1, 3}},
        {"descending list", 0, 5, {3, 1}, true, {3, 1}},
        {"list stops where an index reaches the end", 0, 5, {4, 1}, true, {4}},
        {"empty list", 0, 5, {}, true, {}},
        {"empty range", 2, 2, {}, false, {}},
    };
    // Five points, so every index in the cases exists in the store.
    FillStore(host, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.ClearCalls();
        host.ExportFile(*writer, dir + "/out", c.first, c.end, c.use_list ? &c.list : nullptr);
        std::vector<int> visited;
        for (const CallRecord& call : host.Calls())
            if (call.name == "GetPointSaveFlag") visited.push_back(IndexOf(call));
        EXPECT_EQ(visited, c.visited);
    }
    // A point whose save flag is 0 is asked for nothing else.
    FillStore(host, 3, {1});
    host.ClearCalls();
    ASSERT_TRUE(host.ExportFile(*writer, dir + "/out"));
    for (const CallRecord& call : host.Calls())
        if (IsPointGetter(call) && call.name != "GetPointSaveFlag") {
            EXPECT_NE(IndexOf(call), 1) << call.name;
        }
    std::filesystem::remove_all(dir);
}

TEST_F(E2e, TextGettersAndReadingConversionFollowTheirProtocols) {
    std::string dir = TempDir();
    auto writer = WriterCalling(host, dir, "GetPointSaveFlag");
    if (!writer) GTEST_SKIP() << "no deliverable writes files yet";
    FillStore(host, 2);
    host.ClearCalls();
    ASSERT_TRUE(host.ExportFile(*writer, dir + "/out"));
    const auto& calls = host.Calls();
    for (size_t i = 0; i < calls.size(); ++i) {
        const CallRecord& c = calls[i];
        // Every copy of a text is preceded by the length of the same text of the same point.
        if (IsPointGetter(c) && c.args.find("&buffer") != std::string::npos) {
            ASSERT_GT(i, 0u);
            EXPECT_EQ(calls[i - 1].name, std::string(c.name) + "Length");
            EXPECT_EQ(IndexOf(calls[i - 1]), IndexOf(c));
        }
        if (c.name == "GetNaviGuid") {
            ASSERT_GT(i, 0u);
            EXPECT_EQ(calls[i - 1].name, "GetNaviGuidLength");
        }
        // The reading is converted in two passes: the size first, then into a buffer.
        if (c.name == "ConvertReading" && c.args.rfind("&buffer", 0) == 0) {
            ASSERT_GT(i, 0u);
            EXPECT_EQ(calls[i - 1].name, "ConvertReading");
            EXPECT_EQ(calls[i - 1].args.rfind("NULL", 0), 0u);
        }
    }
    std::filesystem::remove_all(dir);
}

TEST_F(E2e, AreaAndPrefectureAreDerivedOnlyFromAnAddressWithAPrefecture) {
    // Written by a deliverable that keeps addresses, then read back by it: the reader derives the two fields.
    std::string dir = TempDir();
    std::unique_ptr<Plugin> p;
    // Candidates are accepted only if the export asked for addresses and the import set both
    // addresses back. The && chain runs the import only after such an export. A candidate that
    // fails any step is unloaded by p.reset().
    for (const char* name : {"Alder", "Cedar", "Dogwood", "Larch", "Rowan"}) {
        p = Plugin::Load(PathOf(name), nullptr);
        if (!p || !p->Initialize(host.Table())) continue;
        FillStore(host, 2);
        // Point 0's address begins with a prefecture; point 1's has none. Each point is copied,
        // changed and written back through Set.
        for (auto [i, address] : {std::pair<size_t, const char*>{0, "東京都港区芝公園"}, {1, "港区芝公園"}}) {
            Point with_address = host.Store().points[i];
            with_address.SetText(Field::Address, address);
            host.Store().points.Set(i, with_address);
        }
        host.ClearCalls();
        if (host.ExportFile(*p, dir + "/addresses") && host.CountCalls("GetPointAddressLength") > 0 &&
            host.ImportFile(*p, dir + "/addresses") && host.CountCalls("SetPointAddress") == 2)
            break;
        p.reset();
    }
    if (!p) GTEST_SKIP() << "no deliverable keeps addresses through a file yet";
    const auto& pts = host.Store().points;
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts[0].Text(Field::Prefecture), "東京都");
    EXPECT_EQ(pts[0].Text(Field::Area), "関東");
    EXPECT_EQ(pts[1].Text(Field::Address), "港区芝公園");
    EXPECT_FALSE(pts[1].Has(Field::Prefecture));
    EXPECT_FALSE(pts[1].Has(Field::Area));
    // The counts cover both the export and the import, since calls were cleared before the export.
    // The prefecture is asked for both addresses, but the area only for the one that gave a
    // prefecture.
    EXPECT_EQ(host.CountCalls("GetPrefectureFromAddress"), 2);
    EXPECT_EQ(host.CountCalls("GetAreaFromPrefecture"), 1);  // not asked for the address without one
    std::filesystem::remove_all(dir);
}

// The host tells how far an import and an export have come, every few thousand points and at the end.
TEST_F(E2e, ProgressIsReportedAsPointsAreReadAndWritten) {
    auto p = Load("PinloreMapmaker");
    ASSERT_TRUE(p && p->Initialize(host.Table()));
    struct Report {
        bool exporting;
        size_t done, total;
    };
    std::vector<Report> reports;
    // Collects every progress report the host makes while the callback is set.
    host.SetProgress([&](bool exporting, size_t done, size_t total) { reports.push_back({exporting, done, total}); });
    FillStore(host, 10000);
    const std::string dir = TempDir(), path = dir + "/progress.plr";
    ASSERT_TRUE(host.ExportFile(*p, path));
    ASSERT_GE(reports.size(), 3u);
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_TRUE(reports[i].exporting);
        EXPECT_EQ(reports[i].total, 10000u);
        if (i) {
            // Export reports must strictly increase and end at the total.
            EXPECT_GT(reports[i].done, reports[i - 1].done);
        }
    }
    EXPECT_EQ(reports.back().done, 10000u);

    reports.clear();
    ASSERT_TRUE(host.ImportFile(*p, path));
    // Import reports come every 4096 points plus one at the end. 10000 points hold two full steps,
    // so the reports are 4096, 8192 and 10000.
    ASSERT_EQ(reports.size(), 3u);  // 4096, 8192 and the end
    EXPECT_FALSE(reports[0].exporting);
    EXPECT_EQ(reports[0].done, 4096u);
    EXPECT_EQ(reports[1].done, 8192u);
    EXPECT_EQ(reports[2].done, 10000u);

    // A small export of a part of the store counts against what it was asked to write.
    reports.clear();
    std::vector<int> list = {5, 7};
    // With first and end both 0, the list {5, 7} picks the points. Progress counts against the
    // list's 2 entries, not the store's 10000.
    ASSERT_TRUE(host.ExportFile(*p, path, 0, 0, &list));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().done, 2u);
    EXPECT_EQ(reports.back().total, 2u);
    for (const Report& r : reports) EXPECT_LE(r.done, 2u);
    std::filesystem::remove_all(dir);
}

// A read that fails part-way, at whichever read of the point file, fails the import with the file and the reason in
// every deliverable that writes a file to read back: the points read before it are not the file. A missing memo file
// stays no memo.
TEST_F(E2e, AReadThatFailsPartWayFailsTheImportWithItsReason) {
    const std::string dir = TempDir();
    for (const char* name : {"PinloreMapmaker", "Alder", "Birch", "Cedar", "Dogwood", "Aspen", "Hazel", "Juniper",
                             "Kapok", "Larch", "Rowan", "Sequoia"}) {
        SCOPED_TRACE(name);
        auto p = Load(name);
        ASSERT_TRUE(p && p->Initialize(host.Table()));
        // Clears the store. The 40 points below each carry a comment, so deliverables that keep
        // memos write them.
        FillStore(host, 0);
        for (int i = 0; i < 40; ++i) {
            Point point;
            point.SetText(Field::Name, "point" + std::to_string(i));
            point.SetText(Field::Latitude, "35.681236");
            point.SetText(Field::Longitude, "139.767125");
            point.SetText(Field::Comment, "memo " + std::to_string(i));
            point.SetInt(Field::SaveFlag, 1);
            host.Store().points.push_back(point);
        }
        const std::string path = dir + "/" + name + p->ReadIdentity().extensions.at(0);
        ASSERT_TRUE(host.ExportFile(*p, path)) << host.LastFailure();
        ASSERT_TRUE(host.ImportFile(*p, path)) << host.LastFailure();
        // The point count of a clean import, the baseline for the runs where no read fails.
        const size_t whole = host.Store().points.size();
        const std::string head = std::string(name) + " could not read " + path;
        bool memo = false;
        unsigned nth = 1;
        for (;; ++nth) {
            SCOPED_TRACE("read " + std::to_string(nth));
            // A bound on the number of reads tried, so the loop cannot run forever.
            ASSERT_LT(nth, 400u);
            // Arms a failure of the nth read. FileFailRead(0, 0) then disarms it and returns
            // nonzero when the armed read was never reached. That means the import made fewer than
            // nth reads, so every read has now been failed once.
            platform::FileFailRead(nth, ERROR_GEN_FAILURE);
            const BOOL result = host.ImportFile(*p, path);
            if (platform::FileFailRead(0, 0) != 0) {  // the import made fewer reads: nothing failed
                EXPECT_TRUE(result) << host.LastFailure();
                EXPECT_EQ(host.Store().points.size(), whole);
                EXPECT_EQ(host.LastFailure(), "");
                break;
            }
            EXPECT_FALSE(result);
            const std::string& why = host.LastFailure();
            // The reason must start with the deliverable's name, " could not read " and the path,
            // and end with the text of ERROR_GEN_FAILURE as this platform reports it.
            EXPECT_EQ(why.rfind(head, 0), 0u) << why;
            EXPECT_TRUE(why.ends_with(" (Input/output error)")) << why;
            memo = memo || why.find("/DETAIL/") != std::string::npos;
        }
        // At least one read failed, so the import does read the file through the hooked class.
        EXPECT_GT(nth, 1u);
        // Memo files are read without the file class (opened without blocking, their kind checked first), which this
        // hook does not reach: their failing reads are made by the fault library in pinhost_faults_test.
        EXPECT_FALSE(memo);
        const bool memos = std::string(name) == "Aspen" || std::string(name) == "Hazel";
        if (memos) {  // without the memo files the points are read all the same, without memos
            // Aspen's DETAIL folder sits beside the point file, Hazel's under a Hazel folder.
            // remove_all must remove something, proving the memo folder existed.
            const std::string folder = std::string(name) == "Aspen" ? dir + "/DETAIL" : dir + "/Hazel/DETAIL";
            std::error_code ec;
            ASSERT_GT(std::filesystem::remove_all(folder, ec), 0u) << folder;
            ASSERT_TRUE(host.ImportFile(*p, path)) << host.LastFailure();
            EXPECT_EQ(host.Store().points.size(), whole);
            EXPECT_FALSE(host.Store().points.Has(0, Field::Comment));
        }
        // An export gives its own failure as the reason, never an earlier one.
        platform::NoteFileFailure("stale.txt", ERROR_GEN_FAILURE);
        const std::string nowhere = dir + "/missing/points" + p->ReadIdentity().extensions.at(0);
        EXPECT_FALSE(host.ExportFile(*p, nowhere));
        EXPECT_EQ(host.LastFailure(), std::string(name) + " could not write " + nowhere + " (No such file or directory)");
    }
    std::filesystem::remove_all(dir);
}
