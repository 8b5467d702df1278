// The GLORIE grid lists as the host reads them from the real modules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "ui/ui.h"

namespace {

using pinlore::host::Host;
using pinlore::host::ListCounts;
using pinlore::host::Plugin;

// An expected name at one index of a group or sound list.
struct Text {
    int index;
    const char* text;
};
// Expected fields of one mark row, with folder as 1 for a heading and 0 for a mark.
struct Mark {
    int row;
    const char* name;
    int image, parent, folder;
};

// One module loaded under one set of host counts, with every list the grid is expected to read
// from it.
struct Case {
    const char* so;
    ListCounts counts;
    int groups;  // entries; -1: no group list
    std::vector<Text> groupAt;
    int marks;  // rows; -1: no mark list
    std::vector<Mark> markAt;
    int sounds;  // -1: no sound list
    std::vector<Text> soundAt;
    // The expected distance names in order. An empty vector also means that GetDistanceNames
    // returns null.
    std::vector<std::string> distances;
    int images;  // 0: no image list
};

// Builds a ListCounts with only the three counts the cases vary.
ListCounts Counts(int groups, int marks, int sounds) {
    ListCounts c;
    c.groups = groups, c.marks = marks, c.sounds = sounds;
    return c;
}

// Alder's six activation radii. Birch offers only 500, and Cedar and Ginkgo offer none.
const std::vector<std::string> kRadii = {"100", "200", "300", "500", "700", "1000"};

// Host counts below, at and above each filler's own size.
const Case kCases[] = {
    // The tree stops at the host's last mark, so headings never stand in for marks.
    {ALDER_SO, Counts(0, 0, 0), 0, {}, 0, {}, 0, {}, kRadii, 1100},
    {ALDER_SO, Counts(1, 1, 1), 1, {{0, "未設定"}}, 2, {{0, "オリジナル", 1098, -1, 1}, {1, "0000:デフォルトマーク", 0, 0, 0}},
     1, {{0, "00:サウンドなし"}}, kRadii, 1100},
    {ALDER_SO, Counts(5, 3, 3), 5, {}, 4, {{3, "0002:自宅", 2, 0, 0}}, 3, {}, kRadii, 1100},
    {ALDER_SO, Counts(5, 1000, 3),
     5, {{0, "未設定"}, {1, "自宅"}, {4, "家族・親戚"}},
     1015, {{0, "オリジナル", 1098, -1, 1}, {1, "0000:デフォルトマーク", 0, 0, 0}, {1014, "0999:八十二銀行", 999, 936, 0}},
     3, {{0, "00:サウンドなし"}, {2, "02:サウンド 2"}},
     kRadii, 1100},
    {ALDER_SO, Counts(12, 1098, 7),
     12, {{11, "その他"}},
     1113, {{919, "生活", 1098, -1, 1}, {1112, "1097:ソニーサービス", 1097, 920, 0}},
     7, {{1, "01:サウンド 1"}, {6, "06:サウンド 6"}},
     kRadii, 1100},
    // Past the table the marks are padded by their own number: the headings do not shift it.
    {ALDER_SO, Counts(16, 1200, 10),
     16, {{10, "注意"}, {11, "その他"}, {12, "グループ 12"}, {15, "グループ 15"}},
     1215, {{1112, "1097:ソニーサービス", 1097, 920, 0}, {1113, "1098", -1, -1, 0}, {1214, "1199", -1, -1, 0}},
     10, {{6, "06:サウンド 6"}, {7, "×07:サウンド 7"}, {9, "×09:サウンド 9"}},
     kRadii, 1100},
    {BIRCH_SO, Counts(5, 40, 30),
     -1, {},
     40, {{0, "0000", 0, -1, 0}, {39, "0039", 39, -1, 0}},
     30, {{0, "00:サウンドなし"}, {10, "10:お疲れさまでした"}, {11, "×11:あ～うっ"}, {29, "×29:パカパカ"}},
     {"500"}, 51},
    {BIRCH_SO, Counts(5, 51, 61),
     -1, {},
     51, {{49, "0049", 49, -1, 0}, {50, "0050", 50, -1, 0}},
     61, {{60, "×60:夕焼けがきれいです"}},
     {"500"}, 51},
    // Marks past Birch's own pictures all show the one of bitmap 1002.
    {BIRCH_SO, Counts(5, 60, 70),
     -1, {},
     60, {{49, "0049", 49, -1, 0}, {50, "0050", 50, -1, 0}, {59, "0059", 50, -1, 0}},
     70, {{60, "×60:夕焼けがきれいです"}, {61, "×61:サウンド 61"}, {69, "×69:サウンド 69"}},
     {"500"}, 51},
    {CEDAR_SO, Counts(5, 0, 10), -1, {}, 0, {}, -1, {}, {}, 1},
    {CEDAR_SO, Counts(5, 1, 10), -1, {}, 1, {{0, "0000", 0, -1, 0}}, -1, {}, {}, 1},
    {CEDAR_SO, Counts(5, 60, 10), -1, {}, 60, {{0, "0000", 0, -1, 0}, {59, "0059", 0, -1, 0}}, -1, {}, {}, 1},
    {GINKGO_SO, Counts(5, 60, 10), -1, {}, -1, {}, -1, {}, {}, 0},
};

// Each test gets a fresh Host under a test registry key with call logging off, and at most one
// loaded module.
class GlorieGrid : public ::testing::Test {
protected:
    void SetUp() override {
        host_ = std::make_unique<Host>();
        host_->SetRegistryRoot("Software\\PinloreTest\\GlorieGrid");
        host_->SetCallLogging(false);
    }
    void TearDown() override {
        plugin_.reset();  // the module's exit still reaches the host
        host_.reset();
    }
    // Loading drops any earlier module first, so only one is ever live. It throws with the
    // loader's message when loading fails. The module is initialized with the host's table before
    // its entries are read, and the returned reference stays valid only until the next Load or
    // TearDown.
    const DataDllFunction& Load(const char* so) {
        plugin_.reset();
        std::string error;
        plugin_ = Plugin::Load(so, &error);
        if (!plugin_) throw std::runtime_error(error);
        plugin_->Initialize(host_->Table());
        return plugin_->Entries();
    }

    std::unique_ptr<Host> host_;
    std::unique_ptr<Plugin> plugin_;
};

// A negative expected count means the list is absent and its pointer must be null. Otherwise each
// checked index is bounded by the count before it is read.
void ExpectNames(char** names, int expected, const std::vector<Text>& at, const char* what) {
    if (expected < 0) {
        EXPECT_EQ(names, nullptr) << what;
        return;
    }
    ASSERT_NE(names, nullptr) << what;
    for (const Text& t : at) {
        ASSERT_LT(t.index, expected) << what;
        EXPECT_STREQ(names[t.index], t.text) << what << " #" << t.index;
    }
}

// Counts are set before Load for each case because the modules build their lists from them. Alder
// pads groups and sounds up to the host's numbers and extends its mark tree, while Birch and Cedar
// size their marks to the host's count.
TEST_F(GlorieGrid, ListsFollowTheHostCounts) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.so) + " with " + std::to_string(c.counts.marks) + " marks");
        host_->Counts() = c.counts;
        const DataDllFunction& t = Load(c.so);

        EXPECT_EQ(t.IsGroupListEnabled() != 0, c.groups >= 0);
        ExpectNames(t.GetGroupNames(), c.groups, c.groupAt, "group");
        EXPECT_EQ(t.IsSoundListEnabled() != 0, c.sounds >= 0);
        ExpectNames(t.GetSoundNames(), c.sounds, c.soundAt, "sound");

        EXPECT_EQ(t.IsMarkListEnabled() != 0, c.marks >= 0);
        // An absent mark list must report a count of 0, not the host's count.
        EXPECT_EQ(t.GetMarkCount(), c.marks < 0 ? 0 : c.marks);
        const _MARK2D* m = t.GetMarks();
        EXPECT_EQ(m != nullptr, c.marks >= 0);
        for (const Mark& e : c.markAt) {
            ASSERT_NE(m, nullptr);
            ASSERT_LT(e.row, t.GetMarkCount());
            const _MARK2D& r = m[e.row];
            EXPECT_EQ(r.cbSize, sizeof(_MARK2D)) << e.row;
            EXPECT_STREQ(r.pszName, e.name) << e.row;
            EXPECT_EQ(r.nImage, e.image) << e.row;
            EXPECT_EQ(r.nParent, e.parent) << e.row;
            EXPECT_EQ(r.bFolder, e.folder) << e.row;
        }

        std::vector<std::string> distances;
        for (int i = 0; i < t.GetDistanceCount(); ++i) distances.emplace_back(t.GetDistanceNames()[i]);
        EXPECT_EQ(distances, c.distances);
        // With no distances the names pointer must be null, not a pointer to an empty list.
        EXPECT_EQ(t.GetDistanceNames() != nullptr, !c.distances.empty());

        HIMAGELIST iml = t.GetMarkImageList();
        EXPECT_EQ(iml != nullptr, c.images > 0);
        if (iml != nullptr) {
            // The expected image counts are 1100 for Alder, 51 for Birch and 1 for Cedar,
            // regardless of the host counts; Ginkgo has no image list.
            EXPECT_EQ(ImageList_GetImageCount(iml), c.images);
        }
    }
}

// Alder's editable group names are kept in the registry; the fixed names around them are not.
TEST_F(GlorieGrid, AlderGroupRange) {
    // The host asks for 16 groups, yet the editable range is 2 to 11 and the group count is 12.
    // The first two and the last name are fixed.
    host_->Counts() = Counts(16, 10, 3);
    const DataDllFunction& t = Load(ALDER_SO);
    EXPECT_EQ(t.GetFirstEditableGroup(), 2);
    EXPECT_EQ(t.GetLastEditableGroup(), 11);
    EXPECT_EQ(t.GetGroupCount(), 12);
    const char* defaults[] = {"未設定", "自宅", "よく行く", "友達", "家族・親戚", "食事",
                              "遊び",   "買い物", "仕事",   "秘密", "注意",       "その他"};
    for (int i = 0; i < 12; ++i) EXPECT_STREQ(t.GetGroupNames()[i], defaults[i]) << i;
    EXPECT_STREQ(t.GetTitleReading(), "ふりがな");
}

TEST_F(GlorieGrid, ReadingTitles) {
    host_->Counts() = Counts(5, 10, 3);
    EXPECT_STREQ(Load(BIRCH_SO).GetTitleReading(), "ﾌﾘｶﾞﾅ");
    EXPECT_STREQ(Load(CEDAR_SO).GetTitleReading(), "");
}

// The Sony XYZ tree: headings where they stand, marks 0000-1097 in order on their own pictures, and every
// holder directly before its first child.
TEST_F(GlorieGrid, AlderMarkTree) {
    // 1098 marks plus 15 headings give 1113 rows.
    host_->Counts() = Counts(12, 1098, 7);
    const DataDllFunction& t = Load(ALDER_SO);
    ASSERT_EQ(t.GetMarkCount(), 1113);
    const _MARK2D* m = t.GetMarks();

    struct Heading {
        int row;
        const char* text;
        int parent;
    };
    // Top-level headings have parent -1, and the seven under オリジナル have parent row 0.
    const Heading headings[] = {
        {0, "オリジナル", -1},   {4, "家、建物", 0},       {13, "人物", 0},    {27, "交通", 0},
        {35, "目印", 0},         {42, "数字", 0},          {46, "ジャンル", 0}, {54, "その他・遊び心", 0},
        {74, "食事", -1},        {298, "買い物", -1},      {708, "スポーツ・娯楽", -1},
        {758, "観光・旅", -1},   {804, "宿泊", -1},        {817, "車・交通", -1}, {919, "生活", -1},
    };
    std::vector<int> headingRows;
    for (const Heading& h : headings) {
        SCOPED_TRACE(h.row);
        EXPECT_EQ(m[h.row].bFolder, 1);
        EXPECT_STREQ(m[h.row].pszName, h.text);
        EXPECT_EQ(m[h.row].nImage, 1098);
        EXPECT_EQ(m[h.row].nParent, h.parent);
        headingRows.push_back(h.row);
    }

    int number = 0;
    // For each row, the lowest row that names it as parent, or -1.
    std::vector<int> firstChild(1113, -1);
    for (int r = 0; r < 1113; ++r) {
        SCOPED_TRACE(r);
        ASSERT_EQ(m[r].cbSize, sizeof(_MARK2D));
        // Every parent precedes its child, which is what lets the later checks look parents up by
        // row order.
        ASSERT_LT(m[r].nParent, r);
        ASSERT_GE(m[r].nParent, -1);
        if (m[r].nParent >= 0 && firstChild[m[r].nParent] < 0) firstChild[m[r].nParent] = r;
        if (m[r].bFolder) {
            EXPECT_NE(std::find(headingRows.begin(), headingRows.end(), r), headingRows.end());
            continue;
        }
        char prefix[8];
        // Non-folder rows are numbered consecutively. The nth mark is named with the four-digit
        // prefix n and a colon followed by more text, and it uses image n.
        std::snprintf(prefix, sizeof prefix, "%04d:", number);
        EXPECT_EQ(std::string(m[r].pszName).substr(0, 5), prefix);
        EXPECT_GT(std::strlen(m[r].pszName), 5u);
        EXPECT_EQ(m[r].nImage, number);
        ++number;
    }
    EXPECT_EQ(number, 1098);
    for (int r = 0; r < 1113; ++r) {
        if (firstChild[r] >= 0) {
            // Every holder, whether heading or mark, is directly followed by its first child.
            EXPECT_EQ(firstChild[r], r + 1) << r;
        }
    }

    // Every mark's parent: the mark it is filed under (holder: marks, as the list gives them), otherwise the heading
    // it follows.
    const char* holders =
        "0066: 0067-0093; 0094: 0095-0111; 0112: 0113-0158; 0159: 0160-0169; 0170: 0171-0175; 0176: 0177-0184; "
        "0186: 0187-0193; 0194: 0195-0203; 0204: 0205-0207; 0208: 0209-0213; 0214: 0215-0223; 0226: 0227-0231; "
        "0232: 0233-0236; 0237: 0238-0250; 0251: 0252-0268; 0269: 0270-0283; 0284: 0285-0288; 0289: 0290-0305; "
        "0306: 0307-0314; 0315: 0316-0335; 0336: 0337-0399; 0400: 0401-0431; 0433: 0434-0436; 0437: 0438-0453; "
        "0454: 0455-0457; 0458: 0459-0464; 0465: 0466-0480; 0481: 0482-0489; 0490: 0491-0503; 0504: 0505-0509; "
        "0510: 0511-0559; 0560: 0561-0563; 0564: 0565-0566; 0567: 0568-0582; 0583: 0584-0599; 0600: 0601-0606; "
        "0607: 0608-0609; 0611: 0612-0614; 0615: 0616-0618; 0619: 0620-0625; 0626: 0627-0637; 0638: 0639-0643; "
        "0644: 0645-0659; 0660: 0661-0666; 0667: 0668-0670; 0671: 0672-0697; 0698: 0699; 0704: 0705-0706; "
        "0710: 0711; 0712: 0713-0714; 0719: 0720-0726; 0728: 0729-0730; 0731: 0732-0733; 0750: 0751-0753; "
        "0754: 0755-0759; 0760: 0761-0762; 0763: 0764-0765; 0768: 0769-0773; 0774: 0775-0778; 0779: 0780-0786; "
        "0787: 0788-0790; 0796: 0797-0800; 0804: 0805-0818; 0820: 0821-0849; 0850: 0851-0856; 0857: 0858-0865; "
        "0866: 0867-0892; 0895: 0896-0897; 0898: 0899-0901; "
        "0905: 0906-0913, 0921, 1034, 1040-1041, 1049, 1071, 1092-1094, 1097; 0913: 0914-0920; 0921: 0922-1033; "
        "1034: 1035-1039; 1041: 1042-1048; 1049: 1050-1070; 1071: 1072-1091; 1094: 1095-1096";
    // Filled from the list below: for each mark number, the mark number of its holder, or -1 when
    // it hangs under a heading.
    std::vector<int> parentMark(1098, -1);
    // Parses the list: strtol reads the holder, the colon is skipped, then each item starts with a
    // space or comma and is a single number or an a-b range, and ';' ends the group.
    for (const char* q = holders; *q != '\0';) {
        char* end = nullptr;
        const int holder = static_cast<int>(std::strtol(q, &end, 10));
        q = end + 1;  // ':'
        while (*q == ' ' || *q == ',') {
            const int first = static_cast<int>(std::strtol(q + 1, &end, 10));
            const int last = *end == '-' ? static_cast<int>(std::strtol(end + 1, &end, 10)) : first;
            for (int k = first; k <= last; ++k) parentMark[static_cast<size_t>(k)] = holder;
            q = end;
        }
        if (*q == ';') ++q;
    }
    std::vector<int> rowOfMark;
    int heading = -1;
    // For each mark, the expected parent is its holder's row when it has one, otherwise the most
    // recent heading row.
    for (int r = 0; r < 1113; ++r) {
        if (m[r].bFolder) {
            heading = r;
            continue;
        }
        const int k = static_cast<int>(rowOfMark.size());
        rowOfMark.push_back(r);
        const int holder = parentMark[static_cast<size_t>(k)];
        EXPECT_EQ(m[r].nParent, holder < 0 ? heading : rowOfMark[static_cast<size_t>(holder)]) << "mark " << k;
    }
    ASSERT_EQ(rowOfMark.size(), 1098u);
    EXPECT_EQ(m[rowOfMark[914]].nParent, 928);  // under 0913, itself under 0905
    EXPECT_EQ(m[rowOfMark[922]].nParent, 936);
    // These marks use their own number as their image, like every other mark.
    for (int k : {461, 468, 783}) EXPECT_EQ(m[rowOfMark[static_cast<size_t>(k)]].nImage, k);
    // Row 5 is mark 0003, whose parent is the heading at row 4.
    EXPECT_STREQ(m[5].pszName, "0003:一軒家１");
    EXPECT_EQ(m[5].nParent, 4);

    // CP932 names whose trail bytes are 0x5C and 0x5B: ソ = 83 5C, ー = 81 5B.
    EXPECT_STREQ(m[1112].pszName, "1097:\x83\x5C\x83\x6A\x81\x5B\x83\x54\x81\x5B\x83\x72\x83\x58");
    EXPECT_STREQ(m[rowOfMark[601]].pszName, "0601:\x83\x5C\x83\x6A\x81\x5B\x83\x76\x83\x89\x83\x55");
}

}  // namespace
