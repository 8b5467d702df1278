// Dogwood's grid lists through Dogwood.so at host counts below, at and above its fixed rows.
#include "dogwood_fixture.h"

namespace dogwood_test {
namespace {

// Loads Dogwood.so only when a test calls Start, so the host's counts are in place before the
// load.
class DogwoodGrid : public DogwoodHost {
protected:
    void SetUp() override {}  // each test sets the host's counts before loading
    // The counts go in before the base SetUp, which does the loading; a test that loads twice must
    // reset plugin_ in between.
    void Start(int marks, int sounds, int decorations) {
        host_.Counts().marks = marks;
        host_.Counts().sounds = sounds;
        host_.Counts().decorations = decorations;
        DogwoodHost::SetUp();
    }
    // A null entry becomes "(null)", so a missing name fails the comparison rather than crashing
    // the push.
    std::vector<std::string> Names(char** names, int n) {
        std::vector<std::string> v;
        for (int i = 0; i < n; ++i) v.push_back(names[i] != nullptr ? names[i] : "(null)");
        return v;
    }
};

struct Row {
    std::string name;
    int image, parent;
    BOOL folder;
    bool operator==(const Row&) const = default;
};

// Copies GetMarkCount entries of the mark list into Rows, which compare by value.
std::vector<Row> Rows(const DataDllFunction& t) {
    std::vector<Row> rows;
    const _MARK2D* m = t.GetMarks();
    for (int i = 0; i < t.GetMarkCount(); ++i) rows.push_back({m[i].pszName, m[i].nImage, m[i].nParent, m[i].bFolder});
    return rows;
}

// At 32 marks a page, 96 marks need three headings, making 99 rows. Here each heading has image 96
// and parent -1, and each mark's parent is its heading's row index: 0, 33 or 66.
TEST_F(DogwoodGrid, NinetySixMarksOnThreePages) {
    Start(96, 65, 4);
    const auto rows = Rows(T());
    ASSERT_EQ(rows.size(), 99u);
    EXPECT_EQ(rows[0], (Row{"1 ページ目", 96, -1, TRUE}));
    EXPECT_EQ(rows[1], (Row{"0000:赤い家", 0, 0, FALSE}));
    EXPECT_EQ(rows[32], (Row{"0031:青いピン", 31, 0, FALSE}));
    EXPECT_EQ(rows[33], (Row{"2 ページ目", 96, -1, TRUE}));
    EXPECT_EQ(rows[34], (Row{"0032:カーサ", 32, 33, FALSE}));
    // Mark 42 has no name, so only its number prefix remains.
    EXPECT_EQ(rows[44], (Row{"0042:", 42, 33, FALSE}));
    EXPECT_EQ(rows[66], (Row{"3 ページ目", 96, -1, TRUE}));
    EXPECT_EQ(rows[67], (Row{"0064:デイリーヤマザキ", 64, 66, FALSE}));
    EXPECT_EQ(rows[98], (Row{"0095:本・古本", 95, 66, FALSE}));
    // Every mark's row: its number is its place among the non-heading rows.
    int mark = 0;
    for (const Row& r : rows) {
        if (r.folder) continue;
        EXPECT_EQ(r.image, mark);
        char prefix[8];
        std::snprintf(prefix, sizeof prefix, "%04d:", mark++);
        EXPECT_EQ(r.name.rfind(prefix, 0), 0u) << r.name;
    }
    EXPECT_EQ(T().GetMarkImageList() != nullptr, true);
}

// Marks past the 96 named ones get the bare four-digit number, image 97 and parent -1 with no
// heading, which gives 96 + 3 + 4 = 103 rows.
TEST_F(DogwoodGrid, MarksAboveTheNamedOnesAreNumbered) {
    Start(100, 65, 4);
    const auto rows = Rows(T());
    ASSERT_EQ(rows.size(), 103u);
    EXPECT_EQ(rows[98], (Row{"0095:本・古本", 95, 66, FALSE}));
    for (int k = 0; k < 4; ++k) {
        char name[8];
        std::snprintf(name, sizeof name, "%04d", 96 + k);
        EXPECT_EQ(rows[static_cast<size_t>(99 + k)], (Row{name, 97, -1, FALSE}));
    }
}

// Fewer marks than the named ones: the list stops at the host's count, headings included only where marks follow.
TEST_F(DogwoodGrid, FewerMarksStopTheFixedRows) {
    for (int marks : {0, 1, 32, 33, 40, 64, 95}) {
        SCOPED_TRACE(marks);
        Start(marks, 65, 4);
        const auto rows = Rows(T());
        // There is one heading per started page of 32: 33 marks give (33 - 1) / 32 + 1 = 2
        // headings and 35 rows, while 0 marks give none.
        const int headings = marks == 0 ? 0 : (marks - 1) / 32 + 1;
        ASSERT_EQ(rows.size(), static_cast<size_t>(marks + headings));
        int count = 0;
        for (const Row& r : rows) count += r.folder ? 0 : 1;
        EXPECT_EQ(count, marks);
        if (!rows.empty()) {
            // The list never ends on a heading, so no page heading stands without marks.
            EXPECT_EQ(rows.back().folder, FALSE);
        }
        // Drops the plug-in so that the next Start loads it again with the new counts.
        plugin_.reset();
    }
}

// At the named counts, 65 sounds and 4 decorations, the lists hold just the named texts, with
// trailing blanks and sound 6's missing colon kept as they are.
TEST_F(DogwoodGrid, SoundsDecorationsAndRadii) {
    Start(96, 65, 4);
    auto sounds = Names(T().GetSoundNames(), 65);
    EXPECT_EQ(sounds[0], "00:サウンドなし");
    EXPECT_EQ(sounds[6], "06危険です");
    EXPECT_EQ(sounds[36], "36:ネコの鳴き声  ");
    EXPECT_EQ(sounds[64], "64:マンボ ");
    EXPECT_EQ(Names(T().GetDecorationNames(), 4),
              (std::vector<std::string>{"00:枠無・白地に黒文字", "01:枠有・白地に黒文字", "02:名称表示無",
                                        "03:枠無・透明に黒文字"}));
    ASSERT_EQ(T().GetDistanceCount(), 6);
    EXPECT_EQ(Names(T().GetDistanceNames(), 6), (std::vector<std::string>{"100", "200", "300", "500", "700", "1000"}));
    EXPECT_STREQ(T().GetTitleReading(), "ボイス ワード");
    EXPECT_FALSE(T().IsGroupListEnabled());
    EXPECT_FALSE(T().IsMark3DListEnabled());
    plugin_.reset();

    // Counts past the named ones add generic numbered names after them.
    Start(96, 67, 6);
    sounds = Names(T().GetSoundNames(), 67);
    EXPECT_EQ(sounds[64], "64:マンボ ");
    EXPECT_EQ(sounds[65], "65:サウンド 65");
    EXPECT_EQ(sounds[66], "66:サウンド 66");
    const auto decorations = Names(T().GetDecorationNames(), 6);
    EXPECT_EQ(decorations[3], "03:枠無・透明に黒文字");
    EXPECT_EQ(decorations[4], "04:文字飾り 4");
    EXPECT_EQ(decorations[5], "05:文字飾り 5");
}

// The sound list and the file's sound table stand for the same numbers.
TEST_F(DogwoodGrid, SoundListMatchesTheSoundTable) {
    // Exports sounds 1 to 64, one point each, and compares each record's 17th field (index 16)
    // with the listed name less its number prefix and trailing blanks.
    Start(96, 65, 4);
    const auto sounds = Names(T().GetSoundNames(), 65);
    std::vector<Point> points;
    for (int n = 1; n < 65; ++n) {
        Point p;
        p.SetInt(Field::SaveFlag, 1);
        p.SetInt(Field::Sound, n);
        points.push_back(p);
    }
    Points() = points;
    const auto records = Records(Export());
    ASSERT_EQ(records.size(), 64u);
    for (int n = 1; n < 65; ++n) {
        std::string listed = sounds[static_cast<size_t>(n)];
        // Digits and colons are skipped alike, so "06危険です" loses its number as well.
        listed = listed.substr(listed.find_first_not_of("0123456789:"));
        while (!listed.empty() && listed.back() == ' ') listed.pop_back();
        EXPECT_EQ("#" + listed, Fields(records[static_cast<size_t>(n - 1)])[16]) << n;
    }
}

}  // namespace
}  // namespace dogwood_test
