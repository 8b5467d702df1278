// The grid, the column profile and the option pages of every data deliverable, through the real modules.
#include <gtest/gtest.h>

#include <platform/registry.h>

#include <dlfcn.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "ui/headless.h"
#include "ui/ui.h"

namespace {

using pinlore::host::Host;
using pinlore::host::Plugin;

// One bit per list a deliverable may turn on; the bits are combined in Deliverable::lists.
enum List : unsigned { kGroups = 1, kMarks = 2, kSounds = 4, kDecorations = 8, kMark3D = 16, kSizes = 32, kAngles = 64 };
enum Pages { kNone, kSave, kSaveGroup, kPlugin, kOwnSave };  // kOwnSave: its own Save page, tested with the deliverable

// What a test expects from one deliverable module, looked up by its directory and file name.
struct Deliverable {
    const char* name;
    unsigned lists;
    int first, last;  // editable groups; last < first: none (Ebony: from the host's count)
    int images;       // mark images; 0: no image list
    Pages pages;
    // The text expected in control 1203 on the framework's Save page. It is only checked for kSave
    // and kSaveGroup.
    const char* limitText;
};

// Ebony's last value of -2 means its editable range follows the host's group count.
const Deliverable kAll[] = {
    {"PinloreMapmaker", 0, 0, -1, 0, kNone, nullptr},
    {"Alder", kGroups | kMarks | kSounds, 2, 11, 1100, kSaveGroup, "600"},
    {"Birch", kMarks | kSounds, 0, -1, 51, kSave, "100"},
    {"Cedar", kMarks, 0, -1, 1, kSave, "上限無し"},
    {"Dogwood", kMarks | kSounds | kDecorations, 0, -1, 98, kOwnSave, nullptr},
    {"Ebony", kGroups | kMarks | kSounds | kDecorations | kMark3D | kSizes | kAngles, 0, -2, 1, kPlugin, nullptr},
    {"Aspen", kGroups | kMarks | kSounds | kMark3D | kSizes | kAngles, 1, 10, 51, kSaveGroup, "200"},
    {"Ginkgo", 0, 0, -1, 0, kNone, nullptr},
    {"Hazel", kGroups | kMarks | kSounds | kMark3D | kSizes | kAngles, 1, 10, 51, kSaveGroup, "1000"},
    {"Juniper", kGroups | kMarks | kSounds | kMark3D, 1, 10, 51, kSaveGroup, "100"},
    {"Kapok", kGroups | kMarks | kSounds | kMark3D, 1, 10, 51, kSaveGroup, "100"},
    {"Larch", kGroups | kMarks | kSounds, 0, 4, 146, kSaveGroup, "550"},
    {"Olive", 0, 0, -1, 0, kNone, nullptr},
    {"Rowan", kMarks | kSounds, 0, -1, 198, kSave, "250"},
    {"Sequoia", kMarks | kSounds, 0, -1, 1, kSave, "上限無し"},
    {"Teak", 0, 0, -1, 0, kNone, nullptr},
    {"Willow", 0, 0, -1, 0, kNone, nullptr},
    {"Yucca", 0, 0, -1, 0, kNone, nullptr},
};

// Formats up to two ints into a 64-byte buffer, and snprintf cuts off anything longer.
std::string Fmt(const char* f, int a, int b = 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, a, b);
    return buf;
}

class Deliverables : public ::testing::Test {
protected:
    // Each test gets a fresh host with call logging and a registry root named after the test, so
    // settings stored in one test never appear in another. frame_ is the parent window for the
    // option pages.
    void SetUp() override {
        host_ = std::make_unique<Host>();
        host_->SetCallLogging(true);
        host_->SetRegistryRoot("Software\\PinloreTest\\" +
                               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        frame_ = CreateWindowExA(0, "HostSettings", "", WS_OVERLAPPED, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        plugin_.reset();  // the module's exit runs while the host still serves it
        DestroyWindow(frame_);
        host_.reset();
    }
    // Any previous module is released first, so its exit runs before the next one loads. A load
    // failure throws with the loader's message. With initialize false, a test sees the module
    // before Initialize. The returned reference lives in plugin_ and is only valid until the next
    // Load or reset.
    const DataDllFunction& Load(const std::string& name, bool initialize = true) {
        plugin_.reset();
        std::string error;
        plugin_ = Plugin::Load(std::string(PINLORE_DATA_DIR) + "/" + name + "/" + name + ".so", &error);
        if (!plugin_) throw std::runtime_error(error);
        if (initialize) plugin_->Initialize(host_->Table());
        return plugin_->Entries();
    }
    // Null entries become "(null)", so lists can be compared as strings.
    std::vector<std::string> Names(char** names, int n) {
        std::vector<std::string> v;
        for (int i = 0; i < n; ++i) v.push_back(names[i] ? names[i] : "(null)");
        return v;
    }
    // Reads the value named by the three-digit index, for example 3 gives "003". A missing key
    // gives "(no key)", and a missing value or one that is not REG_SZ gives "(none)".
    std::string StoredGroup(const std::string& guid, int i) {
        std::string key = host_->RegistryRoot() + "\\Option\\DataPlugin\\" + guid + "\\Group";
        HKEY h = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_ALL_ACCESS, &h) != ERROR_SUCCESS) return "(no key)";
        char buf[256] = {};
        DWORD size = sizeof buf - 1, type = 0;
        // The size passed in is one less than the buffer, so a value that fills it still leaves a
        // terminating zero.
        LONG r = RegQueryValueExA(h, Fmt("%03d", i).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
        RegCloseKey(h);
        return r == ERROR_SUCCESS && type == REG_SZ ? std::string(buf) : "(none)";
    }

    // Same lookup as StoredGroup, but for DisplayName directly under the guid's key.
    std::string StoredDisplayName(const std::string& guid) {
        std::string key = host_->RegistryRoot() + "\\Option\\DataPlugin\\" + guid;
        HKEY h = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_ALL_ACCESS, &h) != ERROR_SUCCESS) return "(no key)";
        char buf[256] = {};
        DWORD size = sizeof buf - 1, type = 0;
        LONG r = RegQueryValueExA(h, "DisplayName", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
        RegCloseKey(h);
        return r == ERROR_SUCCESS && type == REG_SZ ? std::string(buf) : "(none)";
    }

    std::unique_ptr<Host> host_;
    std::unique_ptr<Plugin> plugin_;
    HWND frame_ = nullptr;
};

// Every list of every deliverable, for host counts of 0, of 1 and far above any list a format fills: each list that
// is on is an array of exactly the host's count (the format's own entries cut off or padded), each that is off is
// NULL. The sanitizer build checks that every entry read lies inside its array.
TEST_F(Deliverables, ListsFollowTheHostCounts) {
    struct Counts {
        int groups, marks, sounds, decorations, mark3d, sizes, angles;
    };
    // The third set is larger than every list a format fills on its own, so padding is exercised.
    for (Counts c : {Counts{0, 0, 0, 0, 0, 0, 0}, Counts{1, 1, 1, 1, 1, 1, 1}, Counts{31, 1200, 90, 9, 70, 8, 70}}) {
        host_->Counts() = {c.groups, c.marks, c.sounds, c.decorations, c.mark3d, c.sizes, c.angles};
        for (const Deliverable& d : kAll) {
            SCOPED_TRACE(std::string(d.name) + " with " + std::to_string(c.marks) + " marks");
            const DataDllFunction& t = Load(d.name);
            std::map<unsigned, std::vector<std::string>> lists;
            // ASSERT failures inside this lambda return only from the lambda, so the test carries
            // on with the next list. A list that is on must be non-null even for a count of 0.
            auto read = [&](unsigned bit, BOOL enabled, char** names, int n) {
                EXPECT_EQ(enabled != 0, (d.lists & bit) != 0) << bit;
                if (!(d.lists & bit)) {
                    EXPECT_EQ(names, nullptr) << bit;
                    return;
                }
                ASSERT_NE(names, nullptr) << bit;  // also for a count of 0
                for (int i = 0; i < n; ++i) ASSERT_NE(names[i], nullptr) << bit << " #" << i;
                lists[bit] = Names(names, n);
            };
            read(kGroups, t.IsGroupListEnabled(), t.GetGroupNames(), c.groups);
            read(kSounds, t.IsSoundListEnabled(), t.GetSoundNames(), c.sounds);
            read(kDecorations, t.IsDecorationListEnabled(), t.GetDecorationNames(), c.decorations);
            read(kMark3D, t.IsMark3DListEnabled(), t.GetMark3DNames(), c.mark3d);
            read(kSizes, t.IsMark3DSizeListEnabled(), t.GetMark3DSizeNames(), c.sizes);
            read(kAngles, t.IsMark3DAngleListEnabled(), t.GetMark3DAngleNames(), c.angles);
            // Aspen, Hazel, Juniper and Kapok name their groups with the base filler.
            std::string n = d.name;
            // For these four, group 0 has its own name, and group i is "グループ i", formatted by Fmt.
            if (n == "Aspen" || n == "Hazel" || n == "Juniper" || n == "Kapok") {
                for (int i = 0; i < c.groups; ++i)
                    EXPECT_EQ(lists[kGroups][static_cast<size_t>(i)], i == 0 ? std::string("グループなし") : Fmt("グループ %d", i));
            }

            EXPECT_EQ(t.IsMarkListEnabled() != 0, (d.lists & kMarks) != 0);
            if (d.lists & kMarks) {
                const _MARK2D* m = t.GetMarks();
                ASSERT_NE(m, nullptr);
                const int rows = t.GetMarkCount();
                int marks = 0;
                // Mark rows include folder headings, so the row count can exceed the host's mark
                // count. Only rows that are not folders are counted, and nParent stays between -1
                // and rows - 1.
                for (int i = 0; i < rows; ++i) {
                    EXPECT_EQ(m[i].cbSize, sizeof(_MARK2D));
                    ASSERT_NE(m[i].pszName, nullptr);
                    EXPECT_GE(m[i].nParent, -1);
                    EXPECT_LT(m[i].nParent, rows);
                    if (!m[i].bFolder) ++marks;
                }
                EXPECT_EQ(marks, c.marks);  // headings never take the place of a mark
                // With 1200 marks, the last row is a plain mark named "1199".
                if (c.marks == 1200) {
                    // Far beyond every format's own marks the rows are numbered ones.
                    EXPECT_STREQ(m[rows - 1].pszName, "1199");
                    EXPECT_FALSE(m[rows - 1].bFolder);
                }
            } else {
                EXPECT_EQ(t.GetMarks(), nullptr);
                EXPECT_EQ(t.GetMarkCount(), 0);
            }
            HIMAGELIST iml = t.GetMarkImageList();
            EXPECT_EQ(iml != nullptr, d.images > 0);
            EXPECT_EQ(ImageList_GetImageCount(iml), d.images);
            const int distances = t.GetDistanceCount();
            EXPECT_EQ(t.GetDistanceNames() != nullptr, distances > 0);
            for (int i = 0; i < distances; ++i) EXPECT_NE(t.GetDistanceNames()[i], nullptr);

            // With -2, the range follows the host. For example, 31 groups give last 30 and a count
            // of 31, and 0 groups give last -1 and a count of 0. Otherwise the count is last + 1,
            // so Alder with last 11 has 12.
            int last = d.last == -2 ? c.groups - 1 : d.last;
            if (d.lists & kGroups) {
                EXPECT_EQ(t.GetFirstEditableGroup(), d.first);
                EXPECT_EQ(t.GetLastEditableGroup(), last);
                EXPECT_EQ(t.GetGroupCount(), d.last == -2 ? c.groups : last + 1);
            } else {
                EXPECT_EQ(t.GetGroupCount(), 0);
            }
        }
    }
}

// The image list is bitmap 1000 cut into 16 x 16 images, some removed, then the further bitmaps appended.
TEST_F(Deliverables, MarkImagesAreTheStripsInOrder) {
    // Each pair maps a position in the mark image list to a bitmap resource and the 16-pixel-wide
    // image within it.
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::pair<UINT, int>>> images;  // list image -> (bitmap, its image)
    };
    // These match the image counts in kAll: Juniper has 49 images from 1000 plus one each from
    // 1001 and 1002 (51), Larch has 144 plus 2 (146), and Birch has 50 from 1000 plus one from
    // 1002, skipping 1001 (51).
    const Case cases[] = {
        {"Juniper", {{0, {1000, 0}}, {48, {1000, 48}}, {49, {1001, 0}}, {50, {1002, 0}}}},
        {"Larch", {{143, {1000, 143}}, {144, {1001, 0}}, {145, {1002, 0}}}},
        {"Birch", {{49, {1000, 49}}, {50, {1002, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DataDllFunction& t = Load(c.name);
        Dl_info info{};
        // dladdr on an entry's address finds the base of the loaded module, which is then used as
        // the instance handle for loading its bitmaps.
        ASSERT_NE(dladdr(reinterpret_cast<void*>(t.GetGuid), &info), 0);
        HINSTANCE module = static_cast<HINSTANCE>(info.dli_fbase);
        for (const auto& [listImage, source] : c.images) {
            HBITMAP b = LoadBitmapA(module, MAKEINTRESOURCEA(source.first));
            ASSERT_NE(b, nullptr);
            BITMAP bm{};
            GetObjectA(b, sizeof bm, &bm);
            std::vector<COLORREF> px = ui::BitmapPixels(b), cell;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    // Image k starts at column k * 16 of each pixel row. Pixels equal to 0xFF00FF
                    // are expected as CLR_NONE in the list.
                    COLORREF p = px[static_cast<size_t>(y * bm.bmWidth + source.second * 16 + x)];
                    cell.push_back(p == 0xFF00FF ? CLR_NONE : p);
                }
            DeleteObject(b);
            EXPECT_EQ(ui::ImageListPixels(t.GetMarkImageList(), listImage), cell) << listImage;
        }
    }
}

// Before initialisation every list is empty and no title is NULL.
TEST_F(Deliverables, NothingBeforeInitialisation) {
    // Loaded with initialize false, so Initialize never runs.
    for (const Deliverable& d : kAll) {
        SCOPED_TRACE(d.name);
        const DataDllFunction& t = Load(d.name, false);
        EXPECT_EQ(t.GetGroupNames(), nullptr);
        EXPECT_EQ(t.GetMarks(), nullptr);
        EXPECT_EQ(t.GetMarkImageList(), nullptr);
        EXPECT_EQ(t.GetSoundNames(), nullptr);
        EXPECT_EQ(t.IsGroupListEnabled(), FALSE);
// PINLORE_GRID_COLUMNS expands the given macro once per grid column, passing the suffix of its
// Title entry.
#define TITLE_(X, c) \
    ASSERT_NE(t.GetTitle##c(), nullptr);    \
    EXPECT_STREQ(t.GetTitle##c(), "");
        PINLORE_GRID_COLUMNS(TITLE_, _)
#undef TITLE_
    }
    // Call logging is on, so an empty log shows that loading and unloading without Initialize make
    // no call into the host.
    EXPECT_EQ(host_->Calls().size(), 0u);  // loaded and unloaded without a call into the host
}

// The defaulted == compares all three vectors, titles included.
struct Profile {
    std::vector<BOOL> flags;
    std::vector<int> widths;
    std::vector<std::string> titles;
    bool operator==(const Profile&) const = default;
};

// Collects one flag and one title per grid column and one width per width column, in the order the
// macros list them. That gives 27 flags and 35 widths.
Profile ReadProfile(const DataDllFunction& t) {
    Profile p;
#define FLAG_(X, c) p.flags.push_back(t.GetFlag##c());
#define WIDTH_(X, c) p.widths.push_back(t.GetWidth##c());
#define TITLE_(X, c) p.titles.push_back(t.GetTitle##c());
    PINLORE_GRID_COLUMNS(FLAG_, _)
    PINLORE_WIDTH_COLUMNS(WIDTH_, _)
    PINLORE_GRID_COLUMNS(TITLE_, _)
#undef FLAG_
#undef WIDTH_
#undef TITLE_
    return p;
}

// The invariants of the column profiles, read through entries 53 to 141.
TEST_F(Deliverables, ColumnProfiles) {
    // The full widths for the 35 width columns. A deliverable shows a column at its base width or
    // hides it with 0.
    const std::vector<int> base = {20,  35,  80, 80, 35,  100, 100, 140, 180, 150, 65,  75,  65,  120, 100, 130, 100, 65,
                                   65,  65,  65, 65, 90,  70,  140, 140, 90,  90,  140, 80,  80,  350, 250, 65,  250};
    std::map<std::string, Profile> all;
    for (const Deliverable& d : kAll) {
        SCOPED_TRACE(d.name);
        Profile p = ReadProfile(Load(d.name));
        all[d.name] = p;
        // The first six columns are always shown.
        for (int w = 0; w < 6; ++w) EXPECT_EQ(p.widths[static_cast<size_t>(w)], base[static_cast<size_t>(w)]);
        for (int w = 0; w < 35; ++w) {
            int width = p.widths[static_cast<size_t>(w)];
            EXPECT_TRUE(width == 0 || width == base[static_cast<size_t>(w)]) << w;
        }
        std::string n = d.name;
        // These three show every column, with all 27 flags at 0.
        if (n == "PinloreMapmaker" || n == "Ebony" || n == "Olive") {
            EXPECT_EQ(p.widths, base);
            EXPECT_EQ(p.flags, std::vector<BOOL>(27, 0));
            continue;
        }
        EXPECT_EQ(p.widths[10], 0);  // Area
        EXPECT_EQ(p.widths[11], 0);  // Prefecture
        // For these three, the Group column (flag 0, width 6) is shown without its flag.
        bool groupShownWithoutFlag = n == "Birch" || n == "Ginkgo" || n == "Yucca";
        for (int c = 0; c < 27; ++c) {
            // Maps flag column c to its width index and skips widths 10 and 11, which have no
            // flag. For example, c = 3 gives 9, c = 4 gives 12, and c = 26 gives 34, the last
            // width.
            int w = c < 4 ? c + 6 : c + 8;
            bool shown = p.widths[static_cast<size_t>(w)] != 0;
            bool flag = p.flags[static_cast<size_t>(c)] == 1;
            EXPECT_TRUE(p.flags[static_cast<size_t>(c)] == 0 || flag) << c;
            if (c == 0 && groupShownWithoutFlag) {
                EXPECT_TRUE(shown && !flag);
            } else {
                EXPECT_EQ(flag, shown) << "column " << c;
            }
        }
    }
    // Takes the profile by value, so clearing the titles leaves the stored profile untouched.
    auto withoutTitles = [](Profile p) {
        p.titles.clear();
        return p;
    };
    EXPECT_EQ(withoutTitles(all["Teak"]), withoutTitles(all["Aspen"]));
    EXPECT_EQ(all["Teak"].titles[3], "");
    EXPECT_EQ(all["Aspen"].titles[3], "ヨミ");
    EXPECT_EQ(all["Yucca"], all["Ginkgo"]);
    EXPECT_EQ(withoutTitles(all["Ginkgo"]), withoutTitles(all["Birch"]));
    EXPECT_EQ(all["Birch"].titles[3], "ﾌﾘｶﾞﾅ");
    EXPECT_EQ(all["Hazel"], all["Aspen"]);
    EXPECT_EQ(all["Kapok"], all["Juniper"]);
    // Rowan is Larch without its Group column.
    Profile rowan = all["Larch"];
    // Flag 0 and width 6 are the Group column, as in the mapping at 730.
    rowan.flags[0] = 0;
    rowan.widths[6] = 0;
    EXPECT_EQ(all["Rowan"], rowan);
    EXPECT_EQ(all["Larch"].titles[1], "アイコン番号");
    EXPECT_EQ(all["Larch"].titles[7], "音声アイコン番号");
    EXPECT_EQ(all["Dogwood"].titles[3], "ボイス ワード");
    for (const std::string& title : all["Ebony"].titles) EXPECT_FALSE(title.empty());
    EXPECT_EQ(all["Ebony"].titles[26], "アクセス");
    int titled = 0;
    for (const auto& [name, p] : all)
        for (const std::string& title : p.titles) titled += !title.empty();
    EXPECT_EQ(titled, 27 + 1 + 1 + 1 + 2 + 2 + 4 + 4);  // Ebony, Alder, Birch, Dogwood, Aspen/Hazel, Juniper/Kapok, Larch, Rowan
}

// Which pages each deliverable creates, and what CreateOptionPages answers.
TEST_F(Deliverables, OptionPagesPerDeliverable) {
    // A null parent and a destroyed window handle both fail without creating any page.
    for (const Deliverable& d : kAll) {
        SCOPED_TRACE(d.name);
        const DataDllFunction& t = Load(d.name);
        EXPECT_EQ(t.CreateOptionPages(nullptr), FALSE);
        HWND gone = CreateWindowExA(0, "X", "", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        DestroyWindow(gone);
        EXPECT_EQ(t.CreateOptionPages(gone), FALSE);
        EXPECT_EQ(t.GetSavePageWnd(), nullptr);
        ASSERT_EQ(t.CreateOptionPages(frame_), TRUE);
        HWND save = t.GetSavePageWnd(), group = t.GetGroupPageWnd();
        EXPECT_EQ(save != nullptr, d.pages == kSave || d.pages == kSaveGroup || d.pages == kOwnSave);
        EXPECT_EQ(group != nullptr, d.pages == kSaveGroup);
        EXPECT_EQ(t.GetPluginPageWnd() != nullptr, d.pages == kPlugin);
        // A second call succeeds only where there are no pages to create; once pages exist, it
        // returns FALSE.
        EXPECT_EQ(t.CreateOptionPages(frame_), d.pages == kNone ? TRUE : FALSE);
        if (save) {
            EXPECT_EQ(GetParent(save), frame_);
        }
        if (save && d.pages != kOwnSave) {
            EXPECT_FALSE(IsWindowVisible(save));
            ui::ControlInfo combo;
            // The framework Save page shows the limit text in control 1203, disabled and with an
            // empty list.
            ASSERT_TRUE(ui::GetControlInfo(GetDlgItem(save, 1203), &combo));
            EXPECT_EQ(combo.text, d.limitText);
            EXPECT_FALSE(combo.enabled);
            EXPECT_TRUE(combo.items.empty());
        }
        if (group) {
            // The group page has edits 1500 to 1530, one for each group 0 to 30. Only those inside
            // the editable range are enabled; for Alder, that is 2 to 11.
            for (int n = 0; n < 31; ++n) {
                ui::ControlInfo edit;
                ASSERT_TRUE(ui::GetControlInfo(GetDlgItem(group, 1500 + n), &edit));
                EXPECT_EQ(edit.enabled, n >= d.first && n <= d.last) << n;
            }
        }
    }
}

// A deliverable whose only page is the framework's Save page stores its settings when the page is applied with
// saving, and only then.
TEST_F(Deliverables, ApplyingTheSavePageAloneWithSavingStoresTheSettings) {
    // Only deliverables whose sole page is the framework Save page are tested here.
    for (const Deliverable& d : kAll) {
        if (d.pages != kSave) continue;
        SCOPED_TRACE(d.name);
        const DataDllFunction& t = Load(d.name);
        const std::string guid = t.GetGuid();
        ASSERT_TRUE(t.CreateOptionPages(frame_));
        t.ShowOptionSettings(FALSE);
        t.ApplyOptionSettings(FALSE);
        // Applying without saving writes nothing, not even the key.
        EXPECT_EQ(StoredDisplayName(guid), "(no key)");
        t.ApplyOptionSettings(TRUE);
        EXPECT_EQ(StoredDisplayName(guid), t.GetDisplayName());
    }
}

// The host's window goes: the pages report no window, and unloading afterwards is clean.
TEST_F(Deliverables, PagesOutliveTheirWindows) {
    // Destroying the parent takes the page windows with it, so the entries report null. Show and
    // apply must still be callable. Unloading must bring the window count back to where it
    // started.
    size_t before = ui::WindowCount();
    HWND settings = CreateWindowExA(0, "S", "", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    const DataDllFunction& t = Load("Alder");
    ASSERT_TRUE(t.CreateOptionPages(settings));
    DestroyWindow(settings);
    EXPECT_EQ(t.GetSavePageWnd(), nullptr);
    EXPECT_EQ(t.GetGroupPageWnd(), nullptr);
    t.ShowOptionSettings(TRUE);
    t.ApplyOptionSettings(FALSE);
    EXPECT_EQ(t.CreateOptionPages(frame_), FALSE);  // the page objects still exist
    plugin_.reset();
    EXPECT_EQ(ui::WindowCount(), before);
}

TEST_F(Deliverables, GroupPageEditsReachTheGridAndTheRegistry) {
    // Sixteen host groups against Alder's editable range of 2 to 11 gives rows both below and
    // above the range.
    host_->Counts().groups = 16;
    const DataDllFunction& t = Load("Alder");
    const std::string guid = t.GetGuid();
    ASSERT_TRUE(t.CreateOptionPages(frame_));
    HWND page = t.GetGroupPageWnd();
    t.ShowOptionSettings(TRUE);
    char text[64];
    std::vector<std::string> defaults;
    for (int i = 0; i < 16; ++i) {
        GetDlgItemTextA(page, 1500 + i, text, sizeof text);
        defaults.push_back(text);
    }
    EXPECT_EQ(defaults, Names(t.GetGroupNames(), 16));  // nothing stored yet: current names are the defaults
    EXPECT_EQ(defaults[15], "グループ 15");             // shown, though not editable
    // Control 1520 is group 20, past the 16 the host has.
    GetDlgItemTextA(page, 1520, text, sizeof text);
    EXPECT_STREQ(text, "");  // beyond the host's groups

    // Text in disabled rows (0, 1 and 12 on) never reaches the grid.
    for (int id : {1500, 1501, 1512, 1515}) SetDlgItemTextA(page, id, "だめ");
    SetDlgItemTextA(page, 1503, "ソース屋");
    SetDlgItemTextA(page, 1511, "");
    t.ApplyOptionSettings(FALSE);
    std::vector<std::string> names = Names(t.GetGroupNames(), 16);
    EXPECT_EQ(names[3], "ソース屋");
    EXPECT_EQ(names[11], "");
    for (int i : {0, 1, 12, 15}) EXPECT_EQ(names[static_cast<size_t>(i)], defaults[static_cast<size_t>(i)]);
    EXPECT_EQ(StoredGroup(guid, 3), "(no key)");  // not saved

    // Applying with saving writes the editable range and DisplayName.
    t.ApplyOptionSettings(TRUE);
    EXPECT_EQ(StoredGroup(guid, 3), "ソース屋");
    // Group 2 is written with its default: saving writes every editable row, edited or not.
    EXPECT_EQ(StoredGroup(guid, 2), defaults[2]);
    EXPECT_EQ(StoredGroup(guid, 11), "");  // the last editable group too
    // Groups 1 and 12 lie outside the range and get no value.
    EXPECT_EQ(StoredGroup(guid, 1), "(none)");
    EXPECT_EQ(StoredGroup(guid, 12), "(none)");
    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, (host_->RegistryRoot() + "\\Option\\DataPlugin\\" + guid).c_str(), 0,
                            KEY_ALL_ACCESS, &h),
              ERROR_SUCCESS);
    char display[64] = {};
    DWORD size = sizeof display, type = 0;
    EXPECT_EQ(RegQueryValueExA(h, "DisplayName", nullptr, &type, reinterpret_cast<BYTE*>(display), &size), ERROR_SUCCESS);
    EXPECT_STREQ(display, "SONY XYZ");
    RegCloseKey(h);

    // Reloading shows the stored names on the page while the grid keeps its unsaved edits.
    SetDlgItemTextA(page, 1504, "未保存");
    t.ApplyOptionSettings(FALSE);
    SetDlgItemTextA(page, 1504, "画面だけ");
    t.ShowSavedOptionSettings();
    GetDlgItemTextA(page, 1504, text, sizeof text);
    EXPECT_EQ(text, defaults[4]);
    GetDlgItemTextA(page, 1503, text, sizeof text);
    EXPECT_STREQ(text, "ソース屋");
    EXPECT_STREQ(t.GetGroupNames()[4], "未保存");
    t.ShowOptionSettings(FALSE);  // current values: the grid's
    GetDlgItemTextA(page, 1504, text, sizeof text);
    EXPECT_STREQ(text, "未保存");
}

// The host's save request stores the group names as well as the plug-in's settings, the edited last row included.
TEST_F(Deliverables, SaveSettingsStoresTheGroupNames) {
    // Aspen's editable range is 1 to 10, so 1501 and 1510 are its first and last rows.
    const DataDllFunction& t = Load("Aspen");
    const std::string guid = t.GetGuid();
    ASSERT_TRUE(t.CreateOptionPages(frame_));
    t.ShowOptionSettings(FALSE);
    SetDlgItemTextA(t.GetGroupPageWnd(), 1501, "最初");
    SetDlgItemTextA(t.GetGroupPageWnd(), 1510, "最後");
    t.ApplyOptionSettings(FALSE);
    // Applying without saving leaves the registry empty. SaveSettings then writes both ends of the
    // range and its DisplayName, and nothing for group 11.
    EXPECT_EQ(StoredGroup(guid, 10), "(no key)");
    t.SaveSettings();
    EXPECT_EQ(StoredGroup(guid, 1), "最初");
    EXPECT_EQ(StoredGroup(guid, 10), "最後");
    EXPECT_EQ(StoredGroup(guid, 11), "(none)");
    EXPECT_EQ(StoredDisplayName(guid), "Pioneer V04");
}

// Stored names survive an unload; values that are empty, of another type or outside the range are not taken.
TEST_F(Deliverables, GroupNamesComeBackFromTheRegistry) {
    // Larch's editable range is 0 to 4. The inner block ends the first reference before the next
    // Load releases that module.
    host_->Counts().groups = 12;
    std::vector<std::string> defaults;
    {
        const DataDllFunction& t = Load("Larch");
        defaults = Names(t.GetGroupNames(), 12);
        ASSERT_TRUE(t.CreateOptionPages(frame_));
        t.ShowOptionSettings(FALSE);
        SetDlgItemTextA(t.GetGroupPageWnd(), 1502, "自宅");
        t.ApplyOptionSettings(TRUE);
    }
    std::string key = host_->RegistryRoot() + "\\Option\\DataPlugin\\" + "6CC268EB-2F30-4AFE-84B7-23BE8EE0C438\\Group";
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    DWORD dword = 7;
    // Writes one value for each rejection case: "000" empty, "001" a DWORD, and "005" outside the
    // range 0 to 4. "004" is a valid string that contains a backslash.
    RegSetValueExA(h, "000", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 0);
    RegSetValueExA(h, "001", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dword), 4);
    RegSetValueExA(h, "004", 0, REG_SZ, reinterpret_cast<const BYTE*>("ソ\\ー"), 6);
    RegSetValueExA(h, "005", 0, REG_SZ, reinterpret_cast<const BYTE*>("範囲外"), 7);
    RegCloseKey(h);

    const DataDllFunction& t = Load("Larch");
    std::vector<std::string> names = Names(t.GetGroupNames(), 12);
    EXPECT_EQ(names[0], defaults[0]);  // empty
    EXPECT_EQ(names[1], defaults[1]);  // not REG_SZ
    EXPECT_EQ(names[2], "自宅");
    EXPECT_EQ(names[3], defaults[3]);
    EXPECT_EQ(names[4], "ソ\\ー");
    EXPECT_EQ(names[5], defaults[5]);  // outside the editable range
    // A load request reads them again after a change in the registry.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_ALL_ACCESS, &h), ERROR_SUCCESS);
    RegSetValueExA(h, "002", 0, REG_SZ, reinterpret_cast<const BYTE*>("実家"), 5);
    RegCloseKey(h);
    // LoadSettings rewrites the names inside the existing array, so the pointer held here stays
    // valid.
    char** before = t.GetGroupNames();
    t.LoadSettings();
    EXPECT_EQ(t.GetGroupNames(), before);  // same array, names replaced in place
    EXPECT_STREQ(t.GetGroupNames()[2], "実家");
}

// The host's counts change after initialisation: releases, the page and unload keep to the built sizes.
TEST_F(Deliverables, LaterHostCountsNeverWidenTheLists) {
    // The lists are built for 3 groups. The host counts are then widened, and every later call
    // must keep to the 3 built rows.
    host_->Counts() = {3, 2, 2, 2, 2, 2, 2};
    const DataDllFunction& t = Load("Aspen");
    ASSERT_TRUE(t.CreateOptionPages(frame_));
    host_->Counts() = {31, 500, 500, 500, 500, 500, 500};
    t.ShowOptionSettings(FALSE);
    HWND page = t.GetGroupPageWnd();
    char text[32];
    GetDlgItemTextA(page, 1503, text, sizeof text);
    EXPECT_STREQ(text, "");  // group 3 does not exist in the grid
    // Group 5 lies beyond the 3 built rows, so applying and saving this edit must not write past
    // the array.
    SetDlgItemTextA(page, 1505, "x");
    t.ApplyOptionSettings(TRUE);
    t.ShowSavedOptionSettings();
    t.LoadSettings();
    t.SaveSettings();
    // The group count is last + 1 = 11 from Aspen's range, whatever the host's later count.
    EXPECT_EQ(t.GetGroupCount(), 11);
    plugin_.reset();  // the sanitizer build checks every release stays inside its array
}

}  // namespace
