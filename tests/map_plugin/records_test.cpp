// The framework's record handling, guards, settings and page through the probe modules (see probe.cpp).
#include <cstdlib>
#include <cstring>

#include "map_fixture.h"
#include "ui/win_ui.h"

namespace {

using pinlore::host::MapPosition;

// Copies the text with strdup, so it sits on the C heap, where the framework's record release can
// free it with the rest of the record.
char* Text(const char* s) { return strdup(s); }

// Host texts in the plug-in's record: two embedded items and an items array of two items.
void FillItems(PointInfo* p) {
    // Texts go into two embedded items and into two array items, so a release that skipped the
    // embedded items, the items or the array itself would leave the heap above its earlier level
    // in the tests below.
    p->item1.text1 = Text("name");
    p->item6.text3 = Text("memo");
    // Three slots for two items: calloc leaves the third one null, after the last item.
    auto** items = static_cast<PointInfoItem**>(calloc(3, sizeof(PointInfoItem*)));
    for (int i = 0; i < 2; ++i) {
        items[i] = static_cast<PointInfoItem*>(calloc(1, sizeof(PointInfoItem)));
        items[i]->text1 = Text("a");
        items[i]->text2 = Text("b");
    }
    p->items = items;
}

// Each test gets the default probe module, loaded and initialised with the fixture host's table;
// Initialize must answer 1 before any entry is used.
struct MapRecords : MapFixture {
    void SetUp() override {
        MapFixture::SetUp();
        probe = Load(MAP_PROBE);
        ASSERT_TRUE(probe);
        ASSERT_EQ(probe->Initialize(host.Table()), 1);
    }
    // The module's exported entries, called the way the host would call them, as against the
    // wrappers on probe that take a MapPosition.
    const MapDllFunction& T() const { return probe->Entries(); }
    std::unique_ptr<pinlore::host::MapPlugin> probe;
};

}  // namespace

TEST_F(MapRecords, ReadPointGivesAZeroedInitialisedRecordOfTheMapsPosition) {
    EXPECT_EQ(T().ReadPoint(), nullptr);  // the map is not open: no record kept
    ASSERT_EQ(T().ShowMap(), 1);
    // The probe's GotoPoint stores the position and opens its map, so the read below has a point
    // to fill.
    ASSERT_EQ(probe->WritePoint({35.5, 139.25}), 1);
    PointInfo* p = T().ReadPoint();
    ASSERT_NE(p, nullptr);
    // The probe's FillPoint sets only the two coordinates, so every other field shows what the
    // framework put in the record: the sizes in both cbSize fields and zero everywhere else.
    EXPECT_EQ(p->cbSize, sizeof(PointInfo));
    EXPECT_EQ(p->hostReserved, 0u);
    EXPECT_EQ(p->hostReserved2, 0u);
    EXPECT_EQ(p->items, nullptr);
    for (const PointInfoItem* item : {&p->item1, &p->item2, &p->item3, &p->item4, &p->item5, &p->item6}) {
        EXPECT_EQ(item->cbSize, sizeof(PointInfoItem));
        EXPECT_EQ(item->text1, nullptr);
        EXPECT_EQ(item->text2, nullptr);
        EXPECT_EQ(item->text3, nullptr);
        EXPECT_EQ(item->value, 0);
    }
    EXPECT_EQ(p->latitude, 35.5);
    EXPECT_EQ(p->longitude, 139.25);
}

TEST_F(MapRecords, ASecondReadPointReleasesTheFirstRecordWithEveryText) {
    ASSERT_EQ(probe->WritePoint({35, 135}), 1);
    PointInfo* first = T().ReadPoint();
    ASSERT_NE(first, nullptr);
    // Measured with the first record alive and before FillItems adds to it, so equality after the
    // second read means the first record went with everything FillItems added, and the second
    // record costs what the first did.
    const long with_one_record = HeapInUse();
    FillItems(first);
    PointInfo* second = T().ReadPoint();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->latitude, 35);
    EXPECT_EQ(HeapInUse(), with_one_record);  // the first record, its texts, items and array are gone
}

TEST_F(MapRecords, WritePointWithNullKeepsTheReadRecord) {
    ASSERT_EQ(probe->WritePoint({34, 133}), 1);
    PointInfo* p = T().ReadPoint();
    ASSERT_NE(p, nullptr);
    // A null record is refused with 0, and the record the plug-in handed out is not released,
    // since p is read again below.
    EXPECT_EQ(T().WritePoint(nullptr), 0);
    EXPECT_EQ(p->latitude, 34);  // still the plug-in's live record
    EXPECT_EQ(p->longitude, 133);
}

TEST_F(MapRecords, WritePointReleasesTheReadRecordWhetherTheMoveSucceedsOrFails) {
    struct Case {
        MapPosition to;
        BOOL result;
        MapPosition after;
    } cases[] = {{{36, 140}, 1, {36, 140}}, {{100, 140}, 0, {34, 133}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to.latitude);
        ASSERT_EQ(probe->WritePoint({34, 133}), 1);
        // Taken before ReadPoint, so a return to this level shows that WritePoint freed the
        // plug-in's own record, with the texts, items and array FillItems hung on it, whether the
        // move succeeded or failed.
        const long without_record = HeapInUse();
        PointInfo* own = T().ReadPoint();
        ASSERT_NE(own, nullptr);
        FillItems(own);
        // The host's record is the host's: its texts stay.
        PointInfo host_record = pinlore::host::MakeHostPointInfo(c.to);
        char name[] = "host";
        host_record.item1.text1 = name;
        // The text pointer and this host word are checked after the call: the framework reads the
        // host's record but neither frees nor rewrites either of them.
        host_record.hostReserved = 0xABCD;
        EXPECT_EQ(T().WritePoint(&host_record), c.result);
        EXPECT_EQ(HeapInUse(), without_record);
        EXPECT_EQ(host_record.item1.text1, name);
        EXPECT_EQ(host_record.hostReserved, 0xABCDu);
        auto now = probe->ReadPoint();
        ASSERT_TRUE(now);
        // After the successful move the map is at 36/140; after the refused one it is still at
        // 34/133.
        EXPECT_EQ(now->latitude, c.after.latitude);
        EXPECT_EQ(now->longitude, c.after.longitude);
    }
}

// Here own is both the record the write releases and the record that holds the target, so the
// position has to be taken out of it before it is freed.
TEST_F(MapRecords, WritePointWithTheReadRecordItselfMovesThereWithoutUsingTheReleasedRecord) {
    ASSERT_EQ(probe->WritePoint({33.25, 130.5}), 1);
    PointInfo* own = T().ReadPoint();
    ASSERT_NE(own, nullptr);
    FillItems(own);
    own->latitude = 43.0625;  // the host edits the position in place and hands the record back
    // Only the latitude was edited; the longitude 130.5 still in the record has to arrive as well,
    // which the last check sees.
    EXPECT_EQ(T().WritePoint(own), 1);
    auto now = probe->ReadPoint();
    ASSERT_TRUE(now);
    EXPECT_EQ(now->latitude, 43.0625);
    EXPECT_EQ(now->longitude, 130.5);
}

// The probe's Init asks for its icon bitmap although the module has none, so GetIcon answers null
// while naming, showing and reading behave as usual.
TEST_F(MapRecords, WithoutBitmap1000ThereIsNoIconAndEverythingElseWorks) {
    EXPECT_EQ(T().GetIcon(), nullptr);
    EXPECT_STREQ(T().GetDisplayName(), "Probe");
    EXPECT_EQ(T().ShowMap(), 1);
    EXPECT_EQ(T().IsMapOpen(), 1);
    EXPECT_TRUE(probe->ReadPoint());
}

TEST_F(MapRecords, CapabilityFlagsGuardShowingAndWriting) {
    probe.reset();
    // The build with PROBE_NO_SHOW_WRITE: reading is on, while showing and writing are off.
    auto read_only = Load(MAP_PROBE_READ_ONLY);
    ASSERT_TRUE(read_only);
    ASSERT_EQ(read_only->Initialize(host.Table()), 1);
    const MapDllFunction& t = read_only->Entries();
    EXPECT_EQ(t.CanShowMap(), 0);
    EXPECT_EQ(t.CanWritePoint(), 0);
    // ShowMap is refused, so the map is still closed when IsMapOpen is asked.
    EXPECT_EQ(t.ShowMap(), 0);
    EXPECT_EQ(t.IsMapOpen(), 0);
    t.OpenMap(TRUE);  // not guarded
    // The entry refuses the write by its flag: the probe's GotoPoint would accept latitude 35.
    EXPECT_EQ(read_only->WritePoint({35, 135}), 0);
    // OpenMap above left the probe's map open at its initial 0/0, and that is what lets this read
    // succeed, since FillPoint fails while the map is closed.
    auto p = read_only->ReadPoint();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->latitude, 0);  // the map never moved
}

// The plug-in object of this probe would read and move regardless: the entries alone refuse.
TEST_F(MapRecords, TheEntriesAnswerNothingWhenReadingOrWritingIsOff) {
    probe.reset();
    // The build with PROBE_FLAGS_OFF: showing stays on, reading and writing are off, and its
    // plug-in object overrides ReadPoint and WritePoint so that it would answer anyway.
    auto flagsOff = Load(MAP_PROBE_FLAGS_OFF);
    ASSERT_TRUE(flagsOff);
    ASSERT_EQ(flagsOff->Initialize(host.Table()), 1);
    const MapDllFunction& t = flagsOff->Entries();
    EXPECT_EQ(t.CanReadPoint(), 0);
    EXPECT_EQ(t.CanWritePoint(), 0);
    // ShowMap succeeds, so the null read below comes from the flag and not from a closed map.
    ASSERT_EQ(t.ShowMap(), 1);
    EXPECT_EQ(t.ReadPoint(), nullptr);
    EXPECT_EQ(flagsOff->WritePoint({35, 135}), 0);
}

TEST_F(MapRecords, ASecondInitializeTakesTheNewTableButDoesNotInitialiseAgain) {
    const std::string first = host.RegistryRoot();
    // The Initialize in SetUp already ran Init, and its settings load counted one Loads under the
    // fixture host's root.
    EXPECT_EQ(ReadCount(first, kProbeGuid, "Loads"), 1u);  // Init loaded the settings once
    // Static, so the lambda below can name it without capturing: only a lambda with no captures
    // converts to the function pointer the table holds.
    static const char* second_root = "Software\\Second";
    MapPlrFunction second = host.Table();
    second.GetRegistryRoot = []() WINAPI -> LPCSTR { return second_root; };
    // A second Initialize answers 1 and takes this table without running Init again, so no further
    // Loads appear under either root.
    EXPECT_EQ(probe->Initialize(second), 1);
    EXPECT_EQ(ReadCount(first, kProbeGuid, "Loads"), 1u);
    EXPECT_EQ(ReadCount(second_root, kProbeGuid, "Loads"), 0u);
    // Saving and loading now go through the new table's root: both counts land under second_root
    // and none under the first.
    T().SaveSettings();
    T().LoadSettings();
    EXPECT_EQ(ReadCount(second_root, kProbeGuid, "Saves"), 1u);
    EXPECT_EQ(ReadCount(second_root, kProbeGuid, "Loads"), 1u);
    EXPECT_EQ(ReadCount(first, kProbeGuid, "Saves"), 0u);
}

TEST_F(MapRecords, DisplayNameIsWrittenOncePerLoadAndRetriedAfterAFailedKey) {
    const std::string root = host.RegistryRoot();
    HWND parent = CreateWindowExA(0, "Frame", "", WS_OVERLAPPED, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
    HWND other = CreateWindowExA(0, "Frame", "", WS_OVERLAPPED, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
    // The page is created under parent; a second CreateOptionPage, even with another parent, is
    // refused while this page exists.
    ASSERT_EQ(T().CreateOptionPage(parent), 1);
    HWND page = T().GetOptionPageWnd();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(GetParent(page), parent);
    EXPECT_EQ(T().CreateOptionPage(other), 0);  // one page only
    EXPECT_EQ(T().GetOptionPageWnd(), page);

    // An apply that does not save still counts an Applies, but writes no DisplayName.
    T().ApplyOptionSettings(FALSE);
    EXPECT_FALSE(ReadText(root, kProbeGuid, "DisplayName"));
    // The next key creation fails once, so this saving apply writes no DisplayName, and the one
    // after it tries again and succeeds.
    platform::RegistryFailNextCreate(ERROR_ACCESS_DENIED);
    T().ApplyOptionSettings(TRUE);
    EXPECT_FALSE(ReadText(root, kProbeGuid, "DisplayName"));  // the key failed; the page still applied
    // One Applies from each of the two applies above, the failed one included.
    EXPECT_EQ(ReadCount(root, kProbeGuid, "Applies"), 2u);
    T().ApplyOptionSettings(TRUE);
    EXPECT_EQ(ReadText(root, kProbeGuid, "DisplayName"), "Probe");

    // Written: not again in this load, however often the user saves.
    platform::RegistryKey key;
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, (root + "\\Option\\MapPlugin\\" + kProbeGuid).c_str()));
    // DisplayName is deleted by hand, so the next saving apply shows whether it would be written
    // again.
    ASSERT_EQ(RegDeleteValueA(key.Handle(), "DisplayName"), ERROR_SUCCESS);
    T().ApplyOptionSettings(TRUE);
    EXPECT_FALSE(ReadText(root, kProbeGuid, "DisplayName"));
    EXPECT_EQ(ReadCount(root, kProbeGuid, "Applies"), 4u);

    // A new load of the module writes it again.
    probe.reset();
    // The written-once mark lasts only for one load of the module: a fresh load and Initialize
    // write the name again at the first saving apply.
    probe = Load(MAP_PROBE);
    ASSERT_TRUE(probe);
    ASSERT_EQ(probe->Initialize(host.Table()), 1);
    ASSERT_EQ(T().CreateOptionPage(parent), 1);
    T().ApplyOptionSettings(TRUE);
    EXPECT_EQ(ReadText(root, kProbeGuid, "DisplayName"), "Probe");
    probe.reset();
    DestroyWindow(parent);
    DestroyWindow(other);
}
