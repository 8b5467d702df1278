// CGrid's builders with fillers of every shape, on the framework linked into the test (Cedar's module).
#include <gtest/gtest.h>

#include <platform/registry.h>

#include <cstring>
#include <string>
#include <vector>

#include "data_plugin/grid.h"
#include "data_plugin/main_app.h"
#include "host/host.h"
#include "ui/headless.h"

// Declared with C linkage so the test can call the module's own table builder, and SetUp calls it
// to fill table_ before Initialize hands that table the host's table.
extern "C" DataDllFunction* WINAPI GetDataDllFunction(DataDllFunction* pDst);

namespace {

using data_plugin::CGrid;
using data_plugin::CMarkArray;

// Builds a row in field order cbSize, name, image, parent, folder, with image -1 and a strdup'd
// copy of the name, so each row owns its own heap text.
_MARK2D Row(const char* name, int parent, BOOL folder) { return _MARK2D{sizeof(_MARK2D), strdup(name), -1, parent, folder}; }

// Exposes the protected list flags and overrides the fillers so each test decides what CGrid's
// builders receive before they fit it to the host's counts.
struct TestGrid : CGrid {
    using CGrid::m_bDecorationList;
    using CGrid::m_bMark3DAngleList;
    using CGrid::m_bMark3DList;
    using CGrid::m_bMark3DSizeList;
    // With headings = 2 the filler writes heading 0 at row 0 with children at rows 1 and 2, then
    // heading 1 at row 3 with children at 4 and 5; each child's parent is its heading's row index.
    int headings = 0;           // heading rows the mark filler puts first, each with two marks under it
    int extraMarks = 0;         // rows beyond the host's count
    std::vector<const char*> groups;  // the group filler's own names
    bool padGroups = true;      // whether the group filler pads with the base names
    UINT bitmap = 1000;

    // Must run before Init, which reads these flags; the sound list is always on, and a first
    // above last gives an empty editable range.
    void Switch(BOOL groupsOn, BOOL marks, int first = 0, int last = -1) {
        m_bGroupList = groupsOn;
        m_bMarkList = marks;
        m_bSoundList = TRUE;
        m_nFirstEditableGroup = first;
        m_nLastEditableGroup = last;
    }
    // Clears first so the own names lead, then lets the base pad: with own {"甲"} and three host
    // groups the base adds "グループ 1" and "グループ 2", numbering from the list's size.
    void FillGroupList(CStringArray& list, const UINT* pnCount) override {
        list.RemoveAll();
        for (const char* g : groups) list.Add(g);
        if (padGroups) CGrid::FillGroupList(list, pnCount);
    }
    // Headings go in before the base filler runs, so the base sees them in the list and its padded
    // names count only the marks already there.
    void FillMarkList(CMarkArray& list, const UINT* pnCount) override {
        for (int h = 0; h < headings; ++h) {
            int at = static_cast<int>(list.GetSize());
            _MARK2D heading = Row(("見出し" + std::to_string(h)).c_str(), -1, TRUE);
            list.Add(heading);
            for (int m = 0; m < 2; ++m) {
                _MARK2D r = Row("中", at, FALSE);
                list.Add(r);
            }
        }
        CGrid::FillMarkList(list, pnCount);
        // Extra rows come after the base's padding, so they lie past the host's count, and the
        // builder drops them: 4 host marks with 10 extra still gives 4 rows.
        for (int i = 0; i < extraMarks; ++i) {
            _MARK2D r = Row("余り", -1, FALSE);
            list.Add(r);
        }
    }
    // Loads the bitmap whose resource id is the field, so a test can point it at an id the module
    // lacks.
    void LoadMarkImages() override { LoadMarkBitmap(bitmap, 0xFF00FF); }
    // Calls the loader a second time on a grid whose image list already exists.
    bool ImageListAgain() { return LoadMarkBitmap(bitmap, 0xFF00FF); }
};

class Grid : public ::testing::Test {
protected:
    void SetUp() override {
        // A registry root per test name keeps one test's saved group names from being read by
        // another.
        host_.SetRegistryRoot("Software\\PinloreGridTest\\" +
                              std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        GetDataDllFunction(&table_);
        table_.Initialize(&host_.Table());
    }
    pinlore::host::Host host_;
    DataDllFunction table_{};
};

TEST_F(Grid, HeadingsAddRowsButNeverMarks) {
    host_.Counts().marks = 50;
    TestGrid g;
    g.Switch(FALSE, TRUE);
    g.headings = 2;
    g.Init();
    // 52 rows are the 50 host marks plus the two heading rows. Rows 0 to 5 hold 4 marks, so
    // padding starts at row 6 and row 50 is the 45th pad row, with 4 + 44 = 48 marks before it,
    // hence "0048".
    ASSERT_EQ(g.GetMarkCount(), 52);
    const _MARK2D* m = g.GetMarks();
    int marks = 0;
    for (int i = 0; i < 52; ++i) marks += m[i].bFolder ? 0 : 1;
    EXPECT_EQ(marks, 50);
    EXPECT_TRUE(m[0].bFolder);
    EXPECT_EQ(m[1].nParent, 0);
    EXPECT_TRUE(m[3].bFolder);
    EXPECT_EQ(m[4].nParent, 3);
    // Padding rows are numbered by the marks before them.
    EXPECT_STREQ(m[50].pszName, "0048");
    EXPECT_STREQ(m[51].pszName, "0049");
    EXPECT_EQ(m[51].nImage, -1);
    EXPECT_FALSE(m[51].bFolder);
}

TEST_F(Grid, FillerRowsBeyondTheCountAreDroppedAndFewerArePadded) {
    struct Case {
        int hostMarks, extra, headings, rows;
    };
    // Where there are headings, the expected row count is the host's count plus the two heading
    // rows: 3 + 2 = 5 and 1 + 2 = 3. Zero host marks with 3 extra rows gives no rows.
    for (Case c : {Case{4, 10, 0, 4}, Case{0, 3, 0, 0}, Case{3, 0, 2, 5}, Case{1, 0, 2, 3}}) {
        SCOPED_TRACE(c.hostMarks);
        host_.Counts().marks = c.hostMarks;
        TestGrid g;
        g.Switch(FALSE, TRUE);
        g.extraMarks = c.extra;
        g.headings = c.headings;
        g.Init();
        ASSERT_EQ(g.GetMarkCount(), c.rows);
        ASSERT_NE(g.GetMarks(), nullptr);
        for (int i = 0; i < c.rows; ++i) EXPECT_NE(g.GetMarks()[i].pszName, nullptr);
    }
}

TEST_F(Grid, NameListsTakeExactlyTheHostCount) {
    struct Case {
        std::vector<const char*> own;
        bool pad;
        int hostGroups;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{"甲", "乙", "丙", "丁"}, true, 2, {"甲", "乙"}},                      // more than the count: dropped
        {{"甲"}, false, 3, {"甲", "", ""}},                                     // fewer: empty texts
        {{}, true, 3, {"グループなし", "グループ 1", "グループ 2"}},             // the base filler
        {{"甲"}, true, 3, {"甲", "グループ 1", "グループ 2"}},                  // base pads from the list's size
        {{}, true, 0, {}},                                                      // no entry, "グループなし" dropped
    };
    for (const Case& c : cases) {
        host_.Counts().groups = c.hostGroups;
        TestGrid g;
        g.Switch(TRUE, FALSE, 0, 30);
        g.groups = c.own;
        g.padGroups = c.pad;
        g.Init();
        ASSERT_NE(g.GetDefaultGroupNames(), nullptr);
        ASSERT_NE(g.GetGroupNames(), nullptr);
        // Both the default and the current name arrays hold exactly the host's count, however many
        // names the filler produced.
        ASSERT_EQ(g.GroupNameCount(), c.hostGroups);
        for (int i = 0; i < c.hostGroups; ++i) {
            EXPECT_EQ(g.GetDefaultGroupNames()[i], c.expected[static_cast<size_t>(i)]);
            EXPECT_EQ(g.GetGroupNames()[i], c.expected[static_cast<size_t>(i)]);
        }
    }
    host_.Counts().groups = -4;  // a negative count is no entry
    TestGrid g;
    g.Switch(TRUE, FALSE, 0, 30);
    g.Init();
    // A negative count gives zero names, yet the name array is still allocated.
    EXPECT_EQ(g.GroupNameCount(), 0);
    EXPECT_NE(g.GetGroupNames(), nullptr);
}

TEST_F(Grid, BaseFillersNumberEveryEntry) {
    for (int n : {0, 3}) {
        // Sets each of the seven counts to n, so with 0 every list is expected empty and with 3
        // every list has three entries.
        host_.Counts() = {n, n, n, n, n, n, n};
        TestGrid g;
        g.Switch(TRUE, TRUE, 0, 30);
        // Switch leaves these four lists off, so the test turns them on through the
        // using-declarations.
        g.m_bDecorationList = g.m_bMark3DList = g.m_bMark3DSizeList = g.m_bMark3DAngleList = TRUE;
        g.Init();
        // Copies only the first n entries, so for n = 0 nothing is read from the list.
        auto names = [n](char** list) {
            std::vector<std::string> v;
            for (int i = 0; i < n; ++i) v.push_back(list[i]);
            return v;
        };
        using V = std::vector<std::string>;
        V none;
        EXPECT_EQ(names(g.GetDefaultGroupNames()), (n ? V{"グループなし", "グループ 1", "グループ 2"} : none));
        EXPECT_EQ(names(g.GetSoundNames()), (n ? V{"00:サウンドなし", "01:サウンド 1", "02:サウンド 2"} : none));
        EXPECT_EQ(names(g.GetDecorationNames()), (n ? V{"00:文字飾り 0", "01:文字飾り 1", "02:文字飾り 2"} : none));
        EXPECT_EQ(names(g.GetMark3DNames()), (n ? V{"00:3Dマークなし", "01:3Dマーク 1", "02:3Dマーク 2"} : none));
        EXPECT_EQ(names(g.GetMark3DSizeNames()), (n ? V{"00:サイズ 0", "01:サイズ 1", "02:サイズ 2"} : none));
        EXPECT_EQ(names(g.GetMark3DAngleNames()), (n ? V{"00:角度 0", "01:角度 1", "02:角度 2"} : none));
        ASSERT_EQ(g.GetMarkCount(), n);
        for (int i = 0; i < n; ++i) {
            const _MARK2D& m = g.GetMarks()[i];
            EXPECT_EQ(m.cbSize, sizeof(_MARK2D));
            // Base mark names are the row index in four digits, unlike the other lists' two-digit
            // "00:" prefixes.
            EXPECT_EQ(std::string(m.pszName), i == 0 ? "0000" : i == 1 ? "0001" : "0002");
            EXPECT_EQ(m.nImage, -1);
            EXPECT_EQ(m.nParent, -1);
            EXPECT_FALSE(m.bFolder);
        }
        EXPECT_EQ(g.GetDistanceNames(), nullptr);  // the base offers no distance
        EXPECT_EQ(g.GetDistanceCount(), 0);
    }
}

TEST_F(Grid, AnEmptyEditableRangeNeitherLoadsNorSaves) {
    host_.Counts().groups = 8;
    // Stored group names live under the plug-in's GUID in a "Group" key, one value per group named
    // by its three-digit index, e.g. "003".
    std::string key = host_.RegistryRoot() + "\\Option\\DataPlugin\\" + std::string(table_.GetGuid()) + "\\Group";
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(h, "003", 0, REG_SZ, reinterpret_cast<const BYTE*>("保存"), 5);
    RegCloseKey(h);
    TestGrid g;
    // Editable range 5 to 2 is empty: Init keeps the default name for group 3 over the stored one,
    // and SaveGroupNames writes no "006" for the changed name.
    g.Switch(TRUE, FALSE, 5, 2);
    g.Init();
    EXPECT_STREQ(g.GetGroupNames()[3], "グループ 3");
    free(g.GetGroupNames()[6]);
    g.GetGroupNames()[6] = strdup("変更");
    g.SaveGroupNames();
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_ALL_ACCESS, &h), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    EXPECT_NE(RegQueryValueExA(h, "006", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    RegCloseKey(h);

    // Group 3 lies inside 2 to 5, so the stored value replaces the default.
    TestGrid ranged;  // with the range the stored name is taken
    ranged.Switch(TRUE, FALSE, 2, 5);
    ranged.Init();
    EXPECT_STREQ(ranged.GetGroupNames()[3], "保存");
}

TEST_F(Grid, MarkImagesNeedTheBitmapAndAnImageList) {
    host_.Counts().marks = 3;
    TestGrid missing;
    missing.Switch(FALSE, TRUE);
    // No bitmap with this id: no image list, but the three mark rows are still built.
    missing.bitmap = 4242;
    missing.Init();
    EXPECT_EQ(missing.GetMarkImageList(), nullptr);
    EXPECT_EQ(missing.GetMarkCount(), 3);

    TestGrid failing;
    failing.Switch(FALSE, TRUE);
    // Makes the image list creation fail, so Init leaves the list null.
    ui::FailNextImageListCreate();
    failing.Init();
    EXPECT_EQ(failing.GetMarkImageList(), nullptr);

    TestGrid off;  // no mark list: no images either
    off.Switch(FALSE, FALSE);
    off.Init();
    EXPECT_EQ(off.GetMarkImageList(), nullptr);
    EXPECT_EQ(off.GetMarks(), nullptr);

    TestGrid good;
    good.Switch(FALSE, TRUE);
    good.Init();
    ASSERT_NE(good.GetMarkImageList(), nullptr);
    EXPECT_EQ(ImageList_GetImageCount(good.GetMarkImageList()), 1);  // Cedar's bitmap 1000: one image
    // The second load fails and the image count stays at one.
    EXPECT_FALSE(good.ImageListAgain());
    EXPECT_EQ(ImageList_GetImageCount(good.GetMarkImageList()), 1);
}

}  // namespace
