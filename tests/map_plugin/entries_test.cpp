// The map framework's exports and entries through every real deliverable module.
#include <cstring>
#include <vector>

#include "map_deliverables.h"
#include "map_fixture.h"
#include "ui/win_ui.h"

using pinlore::host::MapPlugin;

namespace {

// One row per deliverable module: the identity it must report and its show, read and write
// capability flags. The description is expected to be the display name followed by " Plugin".
struct Expected {
    const char* name;
    const char* display_name;
    const char* guid;
    bool show, read, write;
};

// Crane and Dunlin show their map only when the desktop program is installed; it is not, here.
const Expected kIdentities[] = {
    {"Heron", "Heron", "2271D432-2001-47F2-824D-E1CFF719EB64", true, true, true},
    {"Plover", "いつもNAVI", "F44C80C1-BEB8-4659-988E-2B0185C07A8D", true, true, true},
    {"Egret", "Egret", "CAEB8C9C-A7BE-4E07-8521-10F68E1B63A4", true, true, true},
    {"Finch", "MAPPLE", "9A428118-18FA-42A2-9E1E-E52E8BB79B91", true, true, true},
    {"Wren", "Wren", "2ECA9D1D-B979-4CFE-980C-C3A35EB3197D", true, true, true},
    {"Osprey", "Osprey", "78533B1D-B8EC-43BF-B14E-0A79B7B9AD1F", true, true, true},
    {"Lark", "Lark", "66DF454B-CA00-4258-896D-6547E545364B", true, true, true},
    {"Robin", "Robin", "34833CC7-858D-46A3-994B-270A42372969", true, true, true},
    {"Starling", "Starling", "F02FDCC8-D2CE-4B71-B764-8838E9B73899", true, true, true},
    {"Kestrel", "Kestrel", "AA87216F-D2F5-4C1A-BFCC-130602269989", true, true, true},
    {"Crane", "Crane", "86B0CA09-B5D5-44C6-A1FB-4CE395F9367B", false, true, true},
    {"Dunlin", "Dunlin", "A62EFA60-4AB3-4ED5-96FA-962939450BB7", false, true, true},
};

// Linear search of kMapDeliverables by exact name; answers nullptr when no deliverable has that
// name.
const char* PathOf(const char* name) {
    for (const MapDeliverablePath& d : kMapDeliverables)
        if (std::strcmp(d.name, name) == 0) return d.path;
    return nullptr;
}

using MapEntries = MapFixture;

}  // namespace

TEST_F(MapEntries, EveryDeliverableRegistersItsIdentityAndFlags) {
    // With the sizes equal, finding each of the twelve distinct names below means every
    // deliverable has exactly one row.
    ASSERT_EQ(std::size(kMapDeliverables), std::size(kIdentities));
    for (const Expected& e : kIdentities) {
        SCOPED_TRACE(e.name);
        const char* path = PathOf(e.name);
        ASSERT_NE(path, nullptr);
        auto plugin = Load(path);
        ASSERT_TRUE(plugin);
        pinlore::host::MapIdentity id = plugin->ReadIdentity();
        EXPECT_EQ(id.display_name, e.display_name);
        EXPECT_EQ(id.description, std::string(e.display_name) + " Plugin");
        EXPECT_EQ(id.guid, e.guid);
        EXPECT_EQ(id.can_show_map, e.show);
        EXPECT_EQ(id.can_read_point, e.read);
        EXPECT_EQ(id.can_write_point, e.write);
    }
}

// The three size exports must equal this build's struct sizes, so host and plug-in agree on the
// layout of the table and of a point.
TEST_F(MapEntries, SizesAndTableBytes) {
    for (const MapDeliverablePath& d : kMapDeliverables) {
        SCOPED_TRACE(d.name);
        auto plugin = Load(d.path);
        ASSERT_TRUE(plugin);
        const MapPlugin::Exports& x = plugin->Exported();
        EXPECT_EQ(x.get_map_dll_function_size(), static_cast<int>(sizeof(MapDllFunction)));
        EXPECT_EQ(x.get_map_plr_function_size(), static_cast<int>(sizeof(MapPlrFunction)));
        EXPECT_EQ(x.get_point_info_size(), static_cast<int>(sizeof(PointInfo)));

        // The table is written whole and nothing after it; the buffer comes back.
        std::vector<unsigned char> buffer(sizeof(MapDllFunction) + 32, 0xCD);
        // The 0xCD fill in the 32 bytes past the struct shows any write beyond
        // sizeof(MapDllFunction); get_map_dll_function must hand back the same pointer it was
        // given.
        auto* table = reinterpret_cast<MapDllFunction*>(buffer.data());
        EXPECT_EQ(x.get_map_dll_function(table), table);
        // cbSize is set by the plug-in to its own table size.
        EXPECT_EQ(table->cbSize, sizeof(MapDllFunction));
        for (size_t i = sizeof(MapDllFunction); i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xCD) << i;
        // Every slot holds an entry, and they are the loader's.
        EXPECT_EQ(std::memcmp(table, &plugin->Entries(), sizeof(MapDllFunction)), 0);
        // Reads the entry slots as an array of kEntryCount pointers starting at the GetHostData
        // field, so every field from there on must be set.
        const auto* slots = reinterpret_cast<void* const*>(buffer.data() + offsetof(MapDllFunction, GetHostData));
        for (int s = 0; s < pinlore_abi::map_dll::kEntryCount; ++s) EXPECT_NE(slots[s], nullptr) << s;
    }
}

// Before Initialize, each map operation returns its failure value (null icon, 0, null point),
// while the name and capability queries already answer. The registry snapshot and host.Calls()
// then show that none of the settings entries touched the registry or called back into the host.
TEST_F(MapEntries, BeforeInitializeOnlyIdentityCapabilitiesAndOptionsAnswer) {
    for (const MapDeliverablePath& d : kMapDeliverables) {
        SCOPED_TRACE(d.name);
        auto plugin = Load(d.path);
        ASSERT_TRUE(plugin);
        const MapDllFunction& t = plugin->Entries();
        const std::string registry = RegistryText();
        EXPECT_EQ(t.GetIcon(), nullptr);
        EXPECT_EQ(t.ShowMap(), 0);
        EXPECT_EQ(t.ReadPoint(), nullptr);
        // A point built the host's way, so the failure of WritePoint comes from the missing
        // Initialize and not from the point.
        PointInfo point = pinlore::host::MakeHostPointInfo({35, 135});
        EXPECT_EQ(t.WritePoint(&point), 0);
        EXPECT_NE(t.GetDisplayName(), nullptr);
        EXPECT_EQ(t.CanReadPoint(), 1);
        // No host table yet: settings and an apply with saving reach no registry key and call nothing.
        t.LoadSettings();
        t.SaveSettings();
        t.ShowOptionSettings(TRUE);
        t.ShowSavedOptionSettings();
        t.ApplyOptionSettings(TRUE);
        t.OpenMap(TRUE);
        EXPECT_EQ(t.IsMapOpen(), 0);
        EXPECT_EQ(t.GetMapWnd(), nullptr);
        EXPECT_EQ(RegistryText(), registry);
        EXPECT_TRUE(host.Calls().empty());
    }
}

// Initialize with the host table must answer 1. After that the icon exists, while every map
// operation still fails, because neither a browser nor a desktop map program is present.
TEST_F(MapEntries, AfterInitializeTheIconIsSixteenSquareAndTheMapOperationsAnswerFailure) {
    for (const MapDeliverablePath& d : kMapDeliverables) {
        SCOPED_TRACE(d.name);
        auto plugin = Load(d.path);
        ASSERT_TRUE(plugin);
        const MapDllFunction& t = plugin->Entries();
        EXPECT_EQ(plugin->Initialize(host.Table()), 1);
        HBITMAP icon = t.GetIcon();
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(t.GetIcon(), icon);  // kept by the plug-in
        BITMAP bm{};
        // GetObjectA answers the number of bytes it wrote, so a full BITMAP confirms the handle is
        // a bitmap before its size is checked.
        ASSERT_EQ(GetObjectA(icon, sizeof bm, &bm), static_cast<int>(sizeof bm));
        EXPECT_EQ(bm.bmWidth, 16);
        EXPECT_EQ(bm.bmHeight, 16);
        // No browser class and no map program is installed here: nothing to show, move or read.
        EXPECT_EQ(t.ShowMap(), 0);
        EXPECT_EQ(t.ReadPoint(), nullptr);
        EXPECT_EQ(plugin->WritePoint({35, 135}), 0);
        EXPECT_EQ(t.IsMapOpen(), 0);
    }
}

// Each loaded module keeps its own state. Host data set on one is not seen by the other, the
// capability answers stay per module, and initialising Osprey leaves Crane's icon null.
TEST_F(MapEntries, TwoModulesSideBySideKeepTheirOwnIdentityAndState) {
    auto osprey = Load(PathOf("Osprey"));
    auto crane = Load(PathOf("Crane"));
    ASSERT_TRUE(osprey && crane);
    const MapDllFunction& a = osprey->Entries();
    const MapDllFunction& b = crane->Entries();
    // GetHostData starts at 0. SetHostData stores the DWORD its pointer points to, not the
    // pointer, so the later reads give 7 and 9.
    EXPECT_EQ(a.GetHostData(), 0u);
    const DWORD seven = 7, nine = 9;
    a.SetHostData(&seven);
    b.SetHostData(&nine);
    a.SetHostData(nullptr);  // nothing to keep
    EXPECT_EQ(a.GetHostData(), 7u);
    EXPECT_EQ(b.GetHostData(), 9u);
    EXPECT_STREQ(a.GetDisplayName(), "Osprey");
    EXPECT_STREQ(b.GetDisplayName(), "Crane");
    EXPECT_EQ(a.CanShowMap(), 1);
    // Crane reports no show capability because its desktop program is not installed here.
    EXPECT_EQ(b.CanShowMap(), 0);
    ASSERT_EQ(osprey->Initialize(host.Table()), 1);
    EXPECT_NE(a.GetIcon(), nullptr);
    EXPECT_EQ(b.GetIcon(), nullptr);  // the other module is still uninitialised
    // Asked again after Crane's call, so Osprey's icon is still there once the other module has
    // answered null.
    EXPECT_NE(a.GetIcon(), nullptr);
}

// A failed Initialize(nullptr) must leave the module able to initialise later with a real table.
// The icon, which exists only after a successful Initialize, shows which state the module is in.
TEST_F(MapEntries, InitializeWithoutATableAnswersFailureAndLeavesTheModuleUninitialised) {
    auto plugin = Load(PathOf("Heron"));
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->Entries().Initialize(nullptr), 0);
    EXPECT_EQ(plugin->Entries().GetIcon(), nullptr);
    EXPECT_EQ(plugin->Initialize(host.Table()), 1);
    EXPECT_NE(plugin->Entries().GetIcon(), nullptr);
}

// Kestrel's base option page: CreateOptionPage answers whether the parent is a live window, yet
// never makes a page, so GetOptionPageWnd stays null in every case.
TEST_F(MapEntries, BaseOptionPageOnlyTellsWhetherAPageCouldBeCreated) {
    auto plugin = Load(PathOf("Kestrel"));
    ASSERT_TRUE(plugin);
    const MapDllFunction& t = plugin->Entries();
    ASSERT_EQ(plugin->Initialize(host.Table()), 1);
    HWND parent = CreateWindowExA(0, "Frame", "", WS_OVERLAPPED, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
    HWND other = CreateWindowExA(0, "Frame", "", WS_OVERLAPPED, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
    HWND dead = CreateWindowExA(0, "Frame", "", WS_OVERLAPPED, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
    // Destroyed before use, so the page call gets a handle that is no longer a window.
    DestroyWindow(dead);
    struct Case {
        const char* what;
        HWND parent;
        BOOL result;
    } cases[] = {{"valid", parent, 1}, {"NULL", nullptr, 0}, {"dead", dead, 0}, {"second parent", other, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(t.CreateOptionPage(c.parent), c.result);
        EXPECT_EQ(t.GetOptionPageWnd(), nullptr);
    }
    // Without a page an apply with saving writes nothing, not even DisplayName.
    const std::string registry = RegistryText();
    t.ApplyOptionSettings(TRUE);
    t.SaveSettings();
    EXPECT_EQ(RegistryText(), registry);
    // Only the two windows still alive are destroyed; dead is already gone.
    DestroyWindow(parent);
    DestroyWindow(other);
}
