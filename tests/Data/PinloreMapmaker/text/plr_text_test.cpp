// The host document's text form through the real deliverable: imports go through the loaded .so and the
// stand-in host; the text writer, which no entry reaches, runs on the same code linked into this test.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <data_plugin/main_app.h>
#include <host/host.h>
#include <platform/registry.h>

#include "ini_document.h"
#include "MyPlugin.h"
#include "text_fixture.h"

using pinlore::host::DateTime;
using pinlore::host::Field;
using pinlore::host::Host;
using pinlore::host::Plugin;
using pinlore::host::Point;
using textfixture::Encrypt;
using textfixture::ReadFile;
using textfixture::TempDir;

namespace {

// The identity a legacy NaviMode of S0 is turned into; it is also used as the store's identity
// when comparing text and binary imports.
const char kAlderGuid[] = "BEA22920-DAFF-4836-8C34-10BE26655897";

// Each test loads the built plug-in and initializes it with the test host's table, and also
// initializes the copy linked into this test against the same host. Imports through the loaded
// plug-in and direct writer calls therefore share one store and one call log.
class PlrTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Call logging must be on for CountCalls to see host calls.
        host_.SetCallLogging(true);
        std::string error;
        so_ = Plugin::Load(PINLORE_MAPMAKER_SO, &error);
        ASSERT_TRUE(so_) << error;
        ASSERT_TRUE(so_->Initialize(host_.Table()));
        // The same plug-in linked in: its text writer has no entry.
        ASSERT_TRUE(GetDataDllFunction(&linked_));
        ASSERT_TRUE(linked_.Initialize(&host_.Table()));
        // The linked plug-in's object is reached through the static m_pPlugin and must be a
        // CMyPlugin, since the writer calls go to it.
        writer_ = dynamic_cast<PinloreMapmaker::CMyPlugin*>(data_plugin::CMainApp::m_pPlugin);
        ASSERT_NE(writer_, nullptr);
    }
    void TearDown() override {
        so_.reset();
        platform::RegistryReset();
    }

    BOOL Import(const std::string& path) { return host_.ImportFile(*so_, path); }
    pinlore::host::PointList& Points() { return host_.Store().points; }

    Host host_;
    std::unique_ptr<Plugin> so_;
    DataDllFunction linked_{};
    PinloreMapmaker::CMyPlugin* writer_ = nullptr;
    TempDir dir_;
};

// The binary reader hands a file to the text reader only once it has read a whole 64-byte header; a
// comment line brings the small documents here past that.
std::string Padded(const std::string& doc) { return ";" + std::string(70, '-') + "\r\n" + doc; }

// Pairs a field with the integer the import must give it, for the checks in
// ReadsEveryKeyByTheRules.
struct Expect {
    Field field;
    int number;
};

// A hand-written document: key names in any letter case, the numbers' replacement rules, brackets in texts.
TEST_F(PlrTextTest, ReadsEveryKeyByTheRules) {
    // Key names match in any letter case, such as NB, Lat and 3dMarkSize. Negative numbers take
    // each key's replacement: id=-5 becomes 1, nbappearance=-1 becomes 3 and the rest become 0.
    // save=2 and turnpike=5 come back as 1, and comment keeps its literal backslash-n.
    const std::string doc =
        "[INFORMATION]\r\nGuid=6990123D-F0B9-4F01-8908-A3C9FC286CBA\r\n"
        "[POINT1]\r\nid=-5\r\nNB=ラーメン[本店]\r\nLat=35.681236\r\nlon=139.767125\r\nnbappearance=-1\r\n"
        "group=-1\r\nsave=2\r\nturnpike=5\r\nactivate=-1\r\ncategory=-7\r\noptional=12\r\n3dmarknumber=-2\r\n"
        "3dMarkSize=4\r\n3dMarkAngle=-9\r\ncomment=memo\\nline 2\r\ncreatedate=2024/1/5\r\nCreateTime=7:08:09\r\n"
        "[POINT2]\r\nID=7\r\nSave=0\r\nCreateDate=2023/12/31\r\nunknown=1\r\n"
        "[POINT3]\r\nSave=-1\r\nOther=x\r\n";
    ASSERT_TRUE(Import(dir_.Write("a.plr", doc)));
    EXPECT_EQ(host_.Store().navi_guid, "6990123D-F0B9-4F01-8908-A3C9FC286CBA");
    EXPECT_TRUE(host_.Store().source_time.has_value());
    // The document names a Guid rather than a legacy NaviMode, so no mark is converted.
    EXPECT_EQ(host_.CountCalls("ConvertMarkNumber"), 0);
    ASSERT_EQ(Points().size(), 3u);

    const Point& p = Points()[0];
    for (Expect e : {Expect{Field::Id, 1}, {Field::NameDecoration, 3}, {Field::Group, 0}, {Field::SaveFlag, 1},
                     {Field::TollRoad, 1}, {Field::Direction, 0}, {Field::Mark, 0}, {Field::Sound, 12},
                     {Field::Mark3D, 0}, {Field::Mark3DSize, 4}, {Field::Mark3DAngle, 0}})
        EXPECT_EQ(p.Int(e.field), e.number) << pinlore::host::Info(e.field).name;
    EXPECT_EQ(p.Text(Field::Name), "ラーメン[本店]");
    EXPECT_EQ(p.Text(Field::Latitude), "35.681236");
    EXPECT_EQ(p.Text(Field::Longitude), "139.767125");
    EXPECT_EQ(p.Text(Field::Comment), "memo\\nline 2");
    EXPECT_EQ(p.GetDateTime(), (DateTime{2024, 1, 5, 7, 8, 9}));

    // A date without a time sets no date-time, and nothing carries over.
    EXPECT_EQ(Points()[1].Int(Field::Id), 7);
    EXPECT_EQ(Points()[1].Int(Field::SaveFlag), 0);
    EXPECT_FALSE(Points()[1].GetDateTime());
    EXPECT_EQ(Points()[2].Int(Field::SaveFlag), 0);
    EXPECT_FALSE(Points()[2].GetDateTime());
}

// 0 is a number like any other: only a negative one is replaced, by the key's own replacement (the two keys
// whose replacement is not 0 show it).
TEST_F(PlrTextTest, ZeroIsAValueAndOnlyANegativeOneIsReplaced) {
    struct Case {
        const char* key;
        Field field;
        const char* value;
        int number;
    } cases[] = {
        {"ID", Field::Id, "0", 0},           {"ID", Field::Id, "-1", 1},           {"ID", Field::Id, "2", 2},
        {"nbAppearance", Field::NameDecoration, "0", 0}, {"nbAppearance", Field::NameDecoration, "-1", 3},
        {"nbAppearance", Field::NameDecoration, "1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // Every round imports a one-point document, and the size check of 1 shows each import
        // replaces the points of the one before.
        ASSERT_TRUE(Import(dir_.Write("z.plr", Padded(std::string("[POINT1]\r\n") + c.key + "=" + c.value + "\r\n"))));
        ASSERT_EQ(Points().size(), 1u);
        EXPECT_EQ(Points()[0].Int(c.field), c.number);
    }
}

// Points are read as POINT1, POINT2 and so on until a number is missing or its section has no
// keys. A section holding only unknown keys still makes a point, and the section name must match
// its case.
TEST_F(PlrTextTest, PointSectionsEndAtTheFirstGap) {
    struct Case {
        const char* name;
        std::string doc;
        size_t points;
    } cases[] = {
        {"1 and 3 without 2", "[POINT1]\r\nnb=a\r\n[POINT3]\r\nnb=c\r\n", 1},
        {"empty first section", "[POINT1]\r\n[POINT2]\r\nnb=b\r\n", 0},
        {"other letter case", "[point1]\r\nnb=a\r\n", 0},
        {"only unknown keys", "[POINT1]\r\nfoo=1\r\n", 1},
        {"no sections", "", 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Import(dir_.Write("g.plr", Padded(c.doc)))) << c.name;
        EXPECT_EQ(Points().size(), c.points) << c.name;
    }
}

TEST_F(PlrTextTest, LegacyNaviModeConvertsMarks) {
    // NaviMode=S0 sets the identity to kAlderGuid and calls ConvertMarkNumber once per point; this
    // host gives 6 back for category 6.
    ASSERT_TRUE(Import(dir_.Write("s0.plr", Padded("[INFORMATION]\r\nNaviMode=S0\r\n[POINT1]\r\ncategory=5\r\n"
                                            "[POINT2]\r\ncategory=6\r\n"))));
    EXPECT_EQ(host_.Store().navi_guid, kAlderGuid);
    EXPECT_EQ(host_.CountCalls("ConvertMarkNumber"), 2);
    ASSERT_EQ(Points().size(), 2u);
    EXPECT_EQ(Points()[1].Int(Field::Mark), 6);

    // The call log is cleared so the count below covers only the K0 import, which sets another
    // identity and converts no mark.
    host_.ClearCalls();
    ASSERT_TRUE(Import(dir_.Write("k0.plr", Padded("[INFORMATION]\r\nNaviMode=K0\r\n[POINT1]\r\ncategory=5\r\n"))));
    EXPECT_EQ(host_.Store().navi_guid, "F13C1B0D-D151-4A6E-B271-D760FF4F6ED3");
    EXPECT_EQ(host_.CountCalls("ConvertMarkNumber"), 0);
}

TEST_F(PlrTextTest, StopRequestEndsAfterTheCommittedPoint) {
    // The host answers a stop request at the second check. IsStopRequested is asked once per
    // committed point, so the import ends after two points and still succeeds.
    host_.StopAfter(2);
    ASSERT_TRUE(Import(dir_.Write("stop.plr", Padded("[POINT1]\r\nnb=a\r\n[POINT2]\r\nnb=b\r\n[POINT3]\r\nnb=c\r\n"))));
    EXPECT_EQ(Points().size(), 2u);
    EXPECT_EQ(host_.CountCalls("IsStopRequested"), 2);
}

TEST_F(PlrTextTest, MissingFileFailsAfterTheFileTime) {
    // Called on the linked object: the file time is set before the open fails, and no point is
    // committed.
    EXPECT_FALSE(writer_->ReadPlrTextFile(dir_.Path("none.plr").c_str()));
    EXPECT_EQ(host_.CountCalls("SetSourceFileTime"), 1);
    EXPECT_EQ(host_.CountCalls("CommitPoint"), 0);
}

// Every field set, with texts that test the form: double-byte characters with 0x5C and 0x5B trail bytes,
// brackets and '=' in values, white space that the writer trims.
std::vector<Point> SamplePoints() {
    std::vector<Point> points;
    for (int n = 0; n < 3; ++n) {
        Point p;
        p.SetInt(Field::Id, 10 + n);
        p.SetInt(Field::SaveFlag, n % 2);
        p.SetText(Field::FileKey, "FK" + std::to_string(n));
        p.SetInt(Field::Group, n + 1);
        p.SetInt(Field::Mark, 40 + n);
        // The second and third names carry spaces at both ends, which the writer trims; Trimmed
        // gives the form the reader returns.
        p.SetText(Field::Name, n == 0 ? "ラーメン[本店]" : "  ソフト表示  ");
        p.SetText(Field::Reading, "らーめん");
        p.SetText(Field::Area, "関東");
        p.SetText(Field::Prefecture, "東京都");
        p.SetText(Field::Zip, "100-0005");
        p.SetText(Field::Address, "千代田区丸の内1-9-1");
        p.SetText(Field::Tel, "03-1234-5678");
        p.SetInt(Field::Sound, n);
        p.SetText(Field::Distance, "300");
        p.SetInt(Field::Direction, n % 2);
        p.SetText(Field::DirectionAngle, "45");
        p.SetInt(Field::TollRoad, 1 - n % 2);
        p.SetText(Field::Latitude, "35.68123" + std::to_string(n));
        p.SetText(Field::Longitude, "139.76712" + std::to_string(n));
        // Day 29 of February is set for each of 2020, 2021 and 2022, and the round trip expects
        // each back unchanged.
        p.SetDateTime({2020 + n, 2, 29, 23, 59, 58});
        p.SetInt(Field::NameDecoration, 2);
        p.SetInt(Field::Mark3D, 3);
        p.SetInt(Field::Mark3DSize, 4);
        p.SetInt(Field::Mark3DAngle, 5);
        p.SetText(Field::ImageFile, "img\\ソ.jpg");
        p.SetText(Field::RouteName, "国道1号");
        p.SetText(Field::SpeedCamera, "オービス");
        // A value with '=', ';', brackets and a literal backslash-n must come back as written.
        p.SetText(Field::Comment, "a=b; [c]\\nline 2");
        p.SetText(Field::HomePage, "http://example.invalid/?q=1");
        p.SetText(Field::BusinessHours, "10:00-22:00");
        p.SetText(Field::Access, "駅から徒歩5分");
        points.push_back(p);
    }
    return points;
}

// What the reader gives back: the texts trimmed.
std::vector<Point> Trimmed(std::vector<Point> points) {
    // Only the points from index 1 on have padded names, so the first is left as it is.
    for (size_t i = 1; i < points.size(); ++i) points[i].SetText(Field::Name, "ソフト表示");
    return points;
}

TEST_F(PlrTextTest, TextWriterAndReaderRoundTrip) {
    const std::vector<Point> sample = SamplePoints();
    host_.Store().points = sample;
    host_.Store().navi_guid = "9FF18FB8-A52B-4A54-8293-72119AF3C98E";
    std::string path = dir_.Path("round.plr");
    // With a null index list the import must give back every point equal to the sample, apart from
    // the trimmed names, together with the identity.
    ASSERT_TRUE(writer_->WritePlrTextFile(path.c_str(), 0, 3, nullptr, 0));

    ASSERT_TRUE(Import(path));
    EXPECT_EQ(host_.Store().navi_guid, "9FF18FB8-A52B-4A54-8293-72119AF3C98E");
    EXPECT_EQ(Points(), Trimmed(sample));

    // With an index list the points are numbered in writing order.
    host_.Store().points = sample;
    // The list {0, 2} writes the first and third points; they come back numbered 1 and 2, and the
    // second carries the latitude of sample[2].
    ASSERT_TRUE(writer_->WritePlrTextFile(path.c_str(), 0, 3, std::vector<int>{0, 2}.data(), 2));
    ASSERT_TRUE(Import(path));
    ASSERT_EQ(Points().size(), 2u);
    EXPECT_EQ(Points()[0].Int(Field::Id), 1);
    EXPECT_EQ(Points()[1].Int(Field::Id), 2);
    EXPECT_EQ(Points()[1].Text(Field::Latitude), sample[2].Text(Field::Latitude));
}

TEST_F(PlrTextTest, TextAndBinaryDocumentsImportAlike) {
    host_.Store().points = SamplePoints();
    host_.Store().navi_guid = kAlderGuid;
    std::string text = dir_.Path("t.plr"), binary = dir_.Path("b.plr");
    ASSERT_TRUE(writer_->WritePlrTextFile(text.c_str(), 0, 3, nullptr, 0));
    // ExportFile writes the same store through the loaded plug-in's binary writer.
    ASSERT_TRUE(host_.ExportFile(*so_, binary));

    ASSERT_TRUE(Import(binary));
    std::vector<Point> fromBinary = Points().ToVector();
    ASSERT_TRUE(Import(text));
    std::vector<Point> fromText = Points().ToVector();
    ASSERT_EQ(fromText.size(), 3u);
    // The binary form reads FileKey back empty; the text form keeps it.
    for (size_t i = 0; i < fromText.size(); ++i) {
        EXPECT_EQ(fromText[i].Text(Field::FileKey), "FK" + std::to_string(i));
        fromText[i].SetText(Field::FileKey, "");
    }
    // Once FileKey is cleared, every other field matches between the two forms.
    EXPECT_EQ(fromText, fromBinary);
}

TEST_F(PlrTextTest, WriterLayout) {
    Point p;
    p.SetInt(Field::Id, 3);
    p.SetText(Field::Name, " 東京駅 ");
    host_.Store().points = {p};
    host_.Store().navi_guid = "S0";
    std::string path = dir_.Path("layout.plr");
    ASSERT_TRUE(writer_->WritePlrTextFile(path.c_str(), 0, 1, nullptr, 0));
    // The writer's fixed key order: each unset text is written empty and each unset number as 0,
    // an unset date and time as "0/00/00" and "00:00:00", Save as 1, and the name trimmed.
    EXPECT_EQ(ReadFile(path),
              "[INFORMATION]\r\nGuid=S0\r\n[POINT1]\r\nID=3\r\nlat=\r\nlon=\r\nFileKey=\r\ngroup=0\r\n"
              "nbAppearance=0\r\n3dMarkNumber=0\r\n3dMarkSize=0\r\n3dMarkAngle=0\r\nTurnpike=0\r\nnb=東京駅\r\n"
              "rt=\r\ncontact=\r\ncategory=0\r\noptional=0\r\nSoundDistance=\r\nactivate=0\r\ndcenter=\r\n"
              "Save=1\r\nArea=\r\nPrefecture=\r\nAddress=\r\nZip=\r\nImageFile=\r\nRoot=\r\nOrbis=\r\n"
              "CreateDate=0/00/00\r\nCreateTime=00:00:00\r\nHp=\r\nBusinessTime=\r\nAccess=\r\nComment=\r\n");
    // The identity "S0" converts each point's mark on its way to the file.
    EXPECT_EQ(host_.CountCalls("ConvertMarkNumber"), 1);
    // Writing into a missing folder fails.
    EXPECT_FALSE(writer_->WritePlrTextFile(dir_.Path("no/dir.plr").c_str(), 0, 1, nullptr, 0));
}

TEST_F(PlrTextTest, EncryptedDocumentImportsLikeItsPlainTwin) {
    const std::string doc = "[INFORMATION]\r\nGuid=X\r\n[POINT1]\r\nnb=ソ[1]\r\nlat=35\r\n[POINT2]\nnb=b\rlon=1\n\r";
    ASSERT_TRUE(Import(dir_.Write("p.plr", doc)));
    std::vector<Point> plain = Points().ToVector();
    ASSERT_EQ(plain.size(), 2u);
    ASSERT_TRUE(Import(dir_.Write("e.plr", Encrypt(doc))));
    // The encrypted twin, with its mixed line ends, imports to the same points and identity as the
    // plain file.
    EXPECT_EQ(Points(), plain);
    EXPECT_EQ(host_.Store().navi_guid, "X");

    // The plug-in's settings name another marker and content pass phrase.
    std::string other = dir_.Write("o.plr", Encrypt(doc, "QWERTYU", "pass"));
    ASSERT_TRUE(Import(other));
    EXPECT_TRUE(Points().empty());  // not readable with the built-in texts
    // The settings key is the host's registry root plus Option\DataPlugin, the plug-in's GUID and
    // Save.
    CString key = CString(host_.RegistryRoot().c_str()) + "\\Option\\DataPlugin\\" +
                  data_plugin::CMainApp::m_strGuid + "\\Save";
    HKEY hKey = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr),
              ERROR_SUCCESS);
    // The byte counts include the closing NUL: 7 + 1 = 8 for the marker and 4 + 1 = 5 for the pass
    // phrase.
    RegSetValueExA(hKey, PinloreMapmaker::kCryptMarkerValue, 0, REG_SZ, reinterpret_cast<const BYTE*>("QWERTYU"), 8);
    RegSetValueExA(hKey, PinloreMapmaker::kCryptPassphraseValue, 0, REG_SZ, reinterpret_cast<const BYTE*>("pass"), 5);
    RegCloseKey(hKey);
    // The next import reads the marker and pass phrase from the registry, so the file now decrypts
    // to the same points as the plain twin.
    ASSERT_TRUE(Import(other));
    EXPECT_EQ(Points(), plain);
}

}  // namespace
