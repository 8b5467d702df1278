// The grid lists of Aspen and Hazel as the host reads them from the real modules, at host counts below, at and above
// each list's own size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "navi_fixture.h"
#include "ui/ui.h"

namespace navi_test {
namespace {

using Names = std::vector<std::string>;

// Gives an empty list for a null array, and "(null)" for a null entry.
Names Read(char** names, int n) {
    Names v;
    for (int i = 0; names != nullptr && i < n; ++i) v.push_back(names[i] != nullptr ? names[i] : "(null)");
    return v;
}

// Cuts the known list to count, then appends one entry for each index past its end in the form
// "×NN:what N". For example, 13 sounds give the 11 names plus "×11:サウンド 11" and "×12:サウンド 12".
Names Overflow(Names fixed, int count, const char* what) {
    fixed.resize(std::min(fixed.size(), static_cast<size_t>(count)));
    for (int i = static_cast<int>(fixed.size()); i < count; ++i) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "×%02d:%s %d", i, what, i);
        fixed.push_back(buf);
    }
    return fixed;
}

const Names kSounds = {"00:効果音なし", "01:アラーム", "02:鐘", "03:鈴", "04:小鳥", "05:カメラ", "06:ネコ", "07:犬",
                       "08:ファンファーレ", "09:ゴルフ", "10:あいさつ"};
const Names kSizes = {"00:縮小2", "01:縮小1", "02:デフォルト", "03:拡大1", "04:拡大2"};
const Names kAspenMarks3D = {
    "00:3Dマークなし", "01:スタジアム", "02:タワー", "03:展望台", "04:ビル", "05:御殿", "06:洋館", "07:城",
    "08:五重塔", "09:寺院", "10:家", "11:パチンコ", "12:飛行機", "13:象", "14:コンビニ", "15:ガソリンスタンド",
    "16:ファミレス", "17:カーディーラー", "18:ホームセンター", "19:スーパー", "20:派出所", "21:消防署", "22:郵便局",
    "23:デパート", "24:バス停", "25:信号", "26:一方通行", "27:ボート", "28:屋台", "29:ラーメン屋", "30:工場", "31:犬",
    "32:猫", "33:スクールバス", "34:ATM", "35:ドライブスルー", "36:パーキングメーター", "37:ゴルフ", "38:セダン(白)",
    "39:セダン(黒)", "40:セダン(赤)", "41:セダン(青)", "42:ワンボックス(白)", "43:ワンボックス(黒)",
    "44:ワンボックス(赤)", "45:ワンボックス(青)", "46:ワゴン(白)", "47:ワゴン(黒)", "48:ワゴン(赤)", "49:ワゴン(青)",
    "50:SUV(白)", "51:SUV(黒)", "52:SUV(赤)", "53:SUV(青)"};

// 64 names: index 0 is no rotation, and 1 to 63 rotate left.
Names Angles() {
    Names v = {"回転なし"};
    for (int i = 1; i < 64; ++i) v.push_back("左回転 " + std::to_string(i));
    return v;
}

class NaviGrid : public NaviHost {};

TEST_F(NaviGrid, ListsBelowAtAndAboveTheirSize) {
    Names hazelMarks3D = kAspenMarks3D;
    // Hazel's 3D-mark list differs from Aspen's only at index 26.
    hazelMarks3D[26] = "26:車両進入禁止";
    struct Sizes {
        int sounds, mark3d, sizes, angles;
    };
    for (const char* name : {"Aspen", "Hazel"}) {
        const Names& marks3D = std::string(name) == "Aspen" ? kAspenMarks3D : hazelMarks3D;
        // For each list, the host counts are one below, equal to, and two above the list's own
        // size (11 sounds, 54 marks, 5 sizes, 64 angles).
        for (Sizes c : {Sizes{10, 40, 4, 63}, Sizes{11, 54, 5, 64}, Sizes{13, 56, 7, 66}}) {
            SCOPED_TRACE(std::string(name) + " with " + std::to_string(c.sounds) + " sounds");
            host_.Counts().sounds = c.sounds;
            host_.Counts().mark3d = c.mark3d;
            host_.Counts().mark3d_sizes = c.sizes;
            host_.Counts().mark3d_angles = c.angles;
            // The module is loaded again on each pass, after the counts for that pass are set.
            auto plugin = Load(name);
            const DataDllFunction& t = plugin->Entries();
            EXPECT_EQ(Read(t.GetSoundNames(), c.sounds), Overflow(kSounds, c.sounds, "サウンド"));
            EXPECT_EQ(Read(t.GetMark3DNames(), c.mark3d), Overflow(marks3D, c.mark3d, "3Dマーク"));
            EXPECT_EQ(Read(t.GetMark3DSizeNames(), c.sizes), Overflow(kSizes, c.sizes, "サイズ"));
            EXPECT_EQ(Read(t.GetMark3DAngleNames(), c.angles), Overflow(Angles(), c.angles, "角度"));
            EXPECT_STREQ(t.GetTitleReading(), "ヨミ");
        }
    }
}

// The Kenwood marks: numbered, each on its own image of bitmap 1000, every mark past them on bitmap 1002's image.
TEST_F(NaviGrid, MarksOnTheirOwnImages) {
    // 60 marks is more than the 50 numbered images.
    host_.Counts().marks = 60;
    for (const char* name : {"Aspen", "Hazel"}) {
        SCOPED_TRACE(name);
        auto plugin = Load(name);
        const DataDllFunction& t = plugin->Entries();
        // The 50 mark images plus the shared image from bitmap 1002 make 51.
        EXPECT_EQ(ImageList_GetImageCount(t.GetMarkImageList()), 51);
        ASSERT_EQ(t.GetMarkCount(), 60);
        const _MARK2D* m = t.GetMarks();
        for (int i = 0; i < 60; ++i) {
            char number[8];
            std::snprintf(number, sizeof number, "%04d", i);
            EXPECT_STREQ(m[i].pszName, number);
            // Marks 50 to 59 all share image 50.
            EXPECT_EQ(m[i].nImage, i < 50 ? i : 50) << i;
            EXPECT_EQ(m[i].nParent, -1);
            EXPECT_EQ(m[i].bFolder, FALSE);
        }
    }
}

}  // namespace
}  // namespace navi_test
