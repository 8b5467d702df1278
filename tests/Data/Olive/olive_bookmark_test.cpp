// Importing web-map bookmark files through Olive's real entry table.
#include <filesystem>
#include <memory>
#include <string>

#include "deliverable_host.h"

namespace {

using pinlore::host::Field;
using pinlore::host::Point;

constexpr const char kGuid[] = "2390C2EA-5DA5-4299-BDFC-A27B8D547814";

static_assert(sizeof("ソ表") == 5, "CP932 literals");

class Bookmark : public deliverable_test::DeliverableHost {
protected:
    void SetUp() override {
        DeliverableHost::SetUp();
        olive_ = Load("Olive");
        ASSERT_TRUE(olive_);
    }
    void TearDown() override {
        olive_.reset();
        DeliverableHost::TearDown();
    }

    // Writes the file under that name and imports it; the host's calls are those of this import only.
    BOOL Import(const std::string& xml, const std::string& file = "in.llx") {
        const std::string path = WriteFile(file, xml);
        host_.ClearCalls();
        return host_.ImportFile(*olive_, path);
    }
    Point Only() {
        EXPECT_EQ(Points().size(), 1u);
        return Points().empty() ? Point{} : Points()[0];
    }
    std::string Text(Field f) { return deliverable_test::TextOf(Only(), f); }

    std::unique_ptr<pinlore::host::Plugin> olive_;
};

TEST_F(Bookmark, EmptyNameTakesTheFileNameAndTheAnglesTheirDivisors) {
    ASSERT_EQ(Import("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<MapShortcut>\r\n\t<Name></Name>\r\n"
                     "\t<Longitude>128779200</Longitude>\r\n\t<Latitude>32725800</Latitude>\r\n</MapShortcut>\r\n",
                     "x.llx"),
              TRUE);
    EXPECT_EQ(Text(Field::Name), "x");
    EXPECT_EQ(Text(Field::Longitude), "139.734375");
    EXPECT_EQ(Text(Field::Latitude), "35.509766");
    EXPECT_EQ(Only().Int(Field::Id), 1);
    EXPECT_EQ(Only().Int(Field::SaveFlag), 1);
    const auto& t = host_.Store().source_time;
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(Only().GetDateTime(),
              (pinlore::host::DateTime{t->wYear, t->wMonth, t->wDay, t->wHour, t->wMinute, t->wSecond}));
    EXPECT_EQ(host_.Store().navi_guid, kGuid);
    EXPECT_FALSE(Only().Has(Field::Comment));
    EXPECT_EQ(host_.Calls().front().name, "SetSourceFileTime");
    EXPECT_EQ(host_.Calls().back().name, "SetNaviGuid");
}

// The same angle gives two texts: the divisors differ just below 256 x 3600.
TEST_F(Bookmark, TheTwoDivisorsDiffer) {
    ASSERT_EQ(Import("<MapShortcut><Name>n</Name><Longitude>10000000</Longitude><Latitude>10000000</Latitude>"
                     "</MapShortcut>"),
              TRUE);
    EXPECT_EQ(Text(Field::Longitude), "10.850694");
    EXPECT_EQ(Text(Field::Latitude), "10.850695");
    ASSERT_EQ(Import("<MapShortcut><Longitude>abc</Longitude><Latitude>-921599.9775770444</Latitude></MapShortcut>"),
              TRUE);
    EXPECT_EQ(Text(Field::Longitude), "0.000000");
    EXPECT_EQ(Text(Field::Latitude), "-1.000000");
}

// A CP932 file name whose characters end in backslash bytes is split by characters, not bytes.
TEST_F(Bookmark, NameFallbackSplitsTheCp932Path) {
    const std::pair<const char*, const char*> cases[] = {{"ソ表.llx", "ソ表"}, {"a.b.dat", "a.b"}, {"表", "表"}};
    for (const auto& [file, name] : cases) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Import("<MapShortcut><Name/></MapShortcut>", file), TRUE);
        EXPECT_EQ(Text(Field::Name), name);
    }
    // Named with backslashes as the host's paths are, the folder goes at the last real separator.
    ASSERT_EQ(Import("<MapShortcut><Name>\t\r\n</Name></MapShortcut>", "ソ表.llx"), TRUE);
    host_.ClearCalls();
    ASSERT_EQ(host_.ImportFile(*olive_, dir_ + "\\ソ表.llx"), TRUE);
    EXPECT_EQ(Text(Field::Name), "ソ表");  // a name of only a tab and a line break is empty
    ASSERT_EQ(Import("<MapShortcut><Name> </Name></MapShortcut>"), TRUE);
    EXPECT_EQ(Text(Field::Name), " ");  // white space is a name
}

TEST_F(Bookmark, EveryChildInItsOrder) {
    ASSERT_EQ(Import("<MapShortcut>\r\n<Name>東京\tタワー&amp;</Name>\r\n<Longitude>128779200</Longitude>\r\n"
                     "<Latitude>32725800</Latitude>\r\n<Comment>一行目\r\n二行目\n三\r四</Comment>\r\n"
                     "<Yomi>とうきょう</Yomi>\r\n<Address>東京都港区芝公園4-2-8</Address>\r\n"
                     "<PhoneNo>03-3433-5111</PhoneNo>\r\n</MapShortcut>"),
              TRUE);
    EXPECT_EQ(Text(Field::Name), "東京タワー&");
    EXPECT_EQ(Text(Field::Comment), "一行目二行目三\r四");  // CR LF and LF go; a lone CR stays
    EXPECT_EQ(Text(Field::Reading), "とうきょう");
    EXPECT_EQ(Text(Field::Address), "東京都港区芝公園4-2-8");
    EXPECT_EQ(Text(Field::Prefecture), "東京都");
    EXPECT_EQ(Text(Field::Area), "関東");
    EXPECT_EQ(Text(Field::Tel), "03-3433-5111");
}

// Each child is looked for after the one found last; missing ones leave the search where it was.
TEST_F(Bookmark, ChildrenOutOfOrderAreNotSeen) {
    ASSERT_EQ(Import("<MapShortcut><Name>n</Name><Latitude>32725800</Latitude><Longitude>128779200</Longitude>"
                     "<Yomi>よみ</Yomi><Comment>c</Comment><Address>どこか</Address></MapShortcut>"),
              TRUE);
    EXPECT_EQ(Text(Field::Name), "n");
    EXPECT_EQ(Text(Field::Longitude), "139.734375");
    EXPECT_FALSE(Only().Has(Field::Latitude));  // before the longitude
    EXPECT_EQ(Text(Field::Comment), "c");
    EXPECT_FALSE(Only().Has(Field::Reading));  // before the comment
    EXPECT_EQ(Text(Field::Address), "どこか");
    EXPECT_FALSE(Only().Has(Field::Prefecture));  // no prefecture found: neither it nor the area is set
    EXPECT_FALSE(Only().Has(Field::Area));

    // No Name element: no name at all; only an empty one takes the file name.
    ASSERT_EQ(Import("<MapShortcut><Comment>c</Comment></MapShortcut>", "x.llx"), TRUE);
    EXPECT_FALSE(Only().Has(Field::Name));
    EXPECT_EQ(Text(Field::Comment), "c");
}

// Not a bookmark: 0, and nothing but the file time reaches the host.
TEST_F(Bookmark, OtherFilesFail) {
    const std::pair<const char*, std::string> cases[] = {
        {"another root", "<MapShortcuts><Name>a</Name></MapShortcuts>"},
        {"a root that is only the beginning", "<Map><Name>a</Name></Map>"},
        {"not well formed", "<MapShortcut><Name>a</MapShortcut>"},
        {"a second root", "<MapShortcut/><MapShortcut/>"},
        {"empty", ""},
        {"cut by a NUL", std::string("<MapShortcut><Name>a</Name>\0</MapShortcut>", 41)},
    };
    for (const auto& [what, xml] : cases) {
        SCOPED_TRACE(what);
        EXPECT_EQ(Import(xml), FALSE);
        EXPECT_TRUE(host_.Store().points.empty());
        ASSERT_EQ(host_.Calls().size(), 1u);
        EXPECT_EQ(host_.Calls()[0].name, "SetSourceFileTime");
    }
    host_.ClearCalls();
    EXPECT_EQ(host_.ImportFile(*olive_, dir_ + "/none.llx"), FALSE);
    EXPECT_TRUE(host_.Calls().empty());
    // Olive does not write.
    EXPECT_EQ(host_.ExportFile(*olive_, dir_ + "/out.llx"), FALSE);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/out.llx"));
}

TEST_F(Bookmark, TextEndsAtTheFirstNul) {
    ASSERT_EQ(Import(std::string("<MapShortcut><Name>a</Name></MapShortcut>\0<junk", 48)), TRUE);
    EXPECT_EQ(Text(Field::Name), "a");
}

}  // namespace
