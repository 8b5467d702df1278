// Export with a deliverable, import the file with the same one: every field its dialect carries comes back.
#include <string>
#include <vector>

#include "glorie_fixture.h"

namespace glorie_test {
namespace {

Point Source(int k) {
    Point p;
    p.SetInt(Field::Id, k + 1);
    p.SetInt(Field::SaveFlag, 1);
    p.SetInt(Field::Group, 3 + k);
    p.SetInt(Field::Mark, 7 + k);
    p.SetText(Field::Name, k ? "ソフト[表]" : "東京タワー");
    p.SetText(Field::Reading, "ﾄｳｷｮｳﾀﾜｰ");
    p.SetText(Field::Address, "東京都港区芝公園4-2-8");
    p.SetText(Field::Zip, "105-0011");
    p.SetText(Field::Tel, "03-3433-5111");
    p.SetInt(Field::Sound, 3 + k);
    p.SetText(Field::Distance, "500");
    p.SetInt(Field::Direction, 1);
    p.SetText(Field::DirectionAngle, "45");
    p.SetText(Field::Latitude, "35.658581");
    p.SetText(Field::Longitude, k ? "-139.745433" : "139.745433");
    p.SetDateTime({2012, 3, 4 + k, 5, 6, 7});
    p.SetText(Field::Comment, "メモ<&>です");
    p.SetText(Field::HomePage, "http://www.example.jp/a?b=1&c=2");
    p.SetText(Field::BusinessHours, "9:00-17:00");
    p.SetText(Field::Access, "駅から徒歩5分");
    return p;
}

struct Dialect {
    const char* name;
    std::vector<Field> carried;
};

// What each dialect leaves out of its files:
// - Alder (Sony XYZ): direction and angle, home page, business hours, access.
// - Birch (Kenwood): date, group, memo, address, zip, home page, business hours, access, and the distance: it
//   writes the fixed radius 500 before the direction, where its reader does not look for one.
// - Cedar (its-mo Navi PC): date, reading, group, mark, sound, distance, direction and angle.
const Dialect kDialects[] = {
    {"Alder",
     {Field::Id, Field::SaveFlag, Field::Group, Field::Mark, Field::Name, Field::Reading, Field::Address, Field::Zip,
      Field::Tel, Field::Sound, Field::Distance, Field::Latitude, Field::Longitude, Field::DateTime,
      Field::Comment}},
    {"Birch",
     {Field::Id, Field::SaveFlag, Field::Mark, Field::Name, Field::Reading, Field::Tel, Field::Sound, Field::Direction, Field::DirectionAngle, Field::Latitude, Field::Longitude}},
    {"Cedar",
     {Field::Id, Field::SaveFlag, Field::Name, Field::Address, Field::Zip, Field::Tel, Field::Latitude,
      Field::Longitude, Field::Comment, Field::HomePage, Field::BusinessHours, Field::Access}},
};

using RoundTripTest = GlorieHost;

TEST_F(RoundTripTest, EveryCarriedFieldComesBack) {
    for (const Dialect& d : kDialects) {
        SCOPED_TRACE(d.name);
        const std::vector<Point> source = {Source(0), Source(1)};
        Store().points = source;
        auto plugin = Load(d.name);
        ASSERT_TRUE(plugin);
        const std::string path = PathOf(std::string(d.name) + ".xml");
        ASSERT_EQ(host_.ExportFile(*plugin, path), 1);
        ASSERT_EQ(host_.ImportFile(*plugin, path), 1);
        ASSERT_EQ(Store().points.size(), source.size());
        for (size_t i = 0; i < source.size(); ++i) {
            const Point& got = Store().points[i];
            for (Field f : d.carried) {
                SCOPED_TRACE(std::string(pinlore::host::Info(f).name) + " of point " + std::to_string(i));
                ASSERT_TRUE(got.Has(f));
                if (f == Field::DateTime) {
                    EXPECT_EQ(got.GetDateTime(), source[i].GetDateTime());
                } else if (pinlore::host::Info(f).type == pinlore::host::FieldType::Text) {
                    EXPECT_EQ(got.Text(f), source[i].Text(f));
                } else {
                    EXPECT_EQ(got.Int(f), source[i].Int(f));
                }
            }
        }
    }
}

}  // namespace
}  // namespace glorie_test
