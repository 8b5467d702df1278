// The value lists of the PNT deliverables through the real modules, at host counts below, at and above the device's
// own entries. (Which lists and pages each deliverable has is checked for all of them in tests/data_plugin/grid.)
#include "pioneer_fixture.h"

#include <cstdio>
#include <vector>

namespace pioneer_test {
namespace {

using PntGrid = PioneerHost;

// The number is passed twice so a format can use it twice: "×%02d:サウンド %d" with 7 gives "×07:サウンド
// 7". Longer output is cut to fit the 64-byte buffer.
std::string Fmt(const char* f, int a) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, a, a);
    return buf;
}

// Copies the first n strings the plugin returns, so n must not exceed the number of names it
// built.
std::vector<std::string> Names(char** names, int n) {
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i) v.push_back(names[i]);
    return v;
}

const std::vector<std::string> kSounds = {"00:効果音なし", "01:アラーム", "02:鐘の音", "03:鈴の音", "04:犬", "05:猫"};

// Takes entries from the fixed list while it lasts and formats the rest. With kSounds' six names
// and a count of 20, indices 6 to 19 come from the "×" pattern.
std::vector<std::string> Expected(const std::vector<std::string>& fixed, int count, const char* more) {
    std::vector<std::string> v;
    for (int i = 0; i < count; ++i)
        v.push_back(i < static_cast<int>(fixed.size()) ? fixed[static_cast<size_t>(i)] : Fmt(more, i));
    return v;
}

TEST_F(PntGrid, ListsAtHostCountsBelowAtAndAboveTheDevicesOwn) {
    const std::vector<std::string> mark3d = {"00:3Dマークなし", "01:スタジアム", "02:タワー１", "03:タワー２", "04:タワー３",
                                       "05:ドーム", "06:ビル１", "07:ビル２", "08:ビル３", "09:ビル４", "10:ビル５",
                                       "11:ビル６", "12:観覧車", "13:魚", "14:橋１", "15:橋２", "16:教会１",
                                       "17:教会２", "18:五重塔", "19:寺１", "20:寺２", "21:寺３", "22:象", "23:城",
                                       "24:鳥居", "25:灯台", "26:建物１", "27:建物２", "28:建物３", "29:建物４",
                                       "30:建物５", "31:建物６", "32:建物７", "33:建物８", "34:建物９"};
    // With 35 names, the 3D counts of 20, 35 and 37 fall below, at and above the list.
    ASSERT_EQ(mark3d.size(), 35u);

    struct Counts {
        int marks, sounds, mark3d;
    };
    for (const char* name : {"Juniper", "Kapok"}) {
        // Marks 10, 50 and 60 sit around the 50 named marks, sounds 3, 6 and 20 around the six in
        // kSounds, and 3D marks around the 35 above.
        for (Counts c : {Counts{10, 3, 20}, Counts{50, 6, 35}, Counts{60, 20, 37}}) {
            SCOPED_TRACE(std::string(name) + " with " + std::to_string(c.marks) + " marks");
            host_.Counts().marks = c.marks;
            host_.Counts().sounds = c.sounds;
            host_.Counts().mark3d = c.mark3d;
            host_.Counts().groups = 12;
            auto plugin = Load(name);
            const DataDllFunction& t = plugin->Entries();

            EXPECT_EQ(Names(t.GetSoundNames(), c.sounds), Expected(kSounds, c.sounds, "×%02d:サウンド %d"));
            EXPECT_EQ(Names(t.GetMark3DNames(), c.mark3d), Expected(mark3d, c.mark3d, "×%02d:3Dマーク %d"));
            // The group count stays at 12 in every case: the first name means no group, and the
            // last is numbered 11.
            const std::vector<std::string> groups = Names(t.GetGroupNames(), 12);
            EXPECT_EQ(groups.front(), "グループなし");
            EXPECT_EQ(groups.back(), "グループ 11");

            ASSERT_EQ(t.GetMarkCount(), c.marks);
            const _MARK2D* m = t.GetMarks();
            for (int i = 0; i < c.marks; ++i) {
                // A mark below 50 uses its own index as its image, and every mark from 50 on uses
                // image 50.
                EXPECT_EQ(m[i].nImage, i < 50 ? i : 50) << i;
                EXPECT_EQ(m[i].nParent, -1);
                EXPECT_FALSE(m[i].bFolder);
            }
            EXPECT_STREQ(m[0].pszName, "0000:標準");
            EXPECT_STREQ(m[8].pszName, "0008:にこにこ");
            if (c.marks >= 50) {
                EXPECT_STREQ(m[24].pszName, "0024:お寺・神社");
                EXPECT_STREQ(m[47].pszName, "0047:！");
                EXPECT_STREQ(m[49].pszName, "0049:回避地");
            }
            // Marks past the named 50 carry only their four-digit number.
            if (c.marks == 60) {
                EXPECT_STREQ(m[50].pszName, "0050");
                EXPECT_STREQ(m[59].pszName, "0059");
            }
            // The plugin is released before the next iteration changes the host counts and loads a
            // new one.
            plugin.reset();
        }
    }
}

}  // namespace
}  // namespace pioneer_test
