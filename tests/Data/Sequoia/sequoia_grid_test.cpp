// Sequoia's grid through the real module: numbered marks on its one image, the alarm list, the radius choices.
#include <cstdio>
#include <string>
#include <vector>

#include "sequoia_fixture.h"
#include "ui/headless.h"
#include "ui/ui.h"

namespace sequoia_test {
namespace {

class Grid : public SequoiaHost {
protected:
    // The module again, initialised under other host counts.
    void Reload(int marks, int sounds) {
        // The old module is released first, and the new counts take effect only through the fresh
        // Load.
        plugin_.reset();
        host_.Counts().marks = marks;
        host_.Counts().sounds = sounds;
        plugin_ = Load("Sequoia");
        ASSERT_TRUE(plugin_);
    }
};

TEST_F(Grid, ListsAtHostCountsBelowAtAndAboveTheFixedRows) {
    std::vector<std::string> radii;
    for (int r = 10; r <= 200; r += 10) radii.push_back(std::to_string(r));
    // The counts 0, 1, 2 and 40 are set for both marks and sounds. The mark and sound lists follow
    // them, while the twenty radii stay fixed.
    for (int n : {0, 1, 2, 40}) {
        SCOPED_TRACE(n);
        Reload(n, n);
        const DataDllFunction& t = plugin_->Entries();

        ASSERT_TRUE(t.IsMarkListEnabled());
        ASSERT_EQ(t.GetMarkCount(), n);
        const _MARK2D* marks = t.GetMarks();
        ASSERT_NE(marks, nullptr);
        for (int i = 0; i < n; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "%04d", i);
            EXPECT_STREQ(marks[i].pszName, name);
            EXPECT_EQ(marks[i].nImage, 0);
            EXPECT_EQ(marks[i].nParent, -1);
            EXPECT_FALSE(marks[i].bFolder);
        }

        ASSERT_TRUE(t.IsSoundListEnabled());
        char** sounds = t.GetSoundNames();
        ASSERT_NE(sounds, nullptr);
        for (int i = 0; i < n; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "%02d:接近アラームあり", i);
            // Only entry 0 is the no-alarm choice; every later index is one with an alarm.
            EXPECT_STREQ(sounds[i], i == 0 ? "00:接近アラームなし" : name);
        }

        ASSERT_EQ(t.GetDistanceCount(), 20);
        // The twenty names run from 10 to 200 in steps of 10.
        std::vector<std::string> distances(t.GetDistanceNames(), t.GetDistanceNames() + 20);
        EXPECT_EQ(distances, radii);

        EXPECT_FALSE(t.IsGroupListEnabled());
        EXPECT_EQ(t.GetGroupNames(), nullptr);
    }
}

// One 16 x 16 image whose silver background is transparent.
TEST_F(Grid, OneMarkImageMaskedBySilver) {
    Reload(3, 3);
    HIMAGELIST iml = plugin_->Entries().GetMarkImageList();
    ASSERT_NE(iml, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(iml), 1);
    // 256 pixels, 16 × 16 row by row, so px[17] is row 1, column 1.
    const std::vector<COLORREF> px = ui::ImageListPixels(iml, 0);
    ASSERT_EQ(px.size(), 256u);
    EXPECT_EQ(px[0], CLR_NONE);              // background
    EXPECT_NE(px[1 * 16 + 1], CLR_NONE);     // frame
}

}  // namespace
}  // namespace sequoia_test
