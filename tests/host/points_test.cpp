// The host's point list: each point answers exactly the fields it was given, however many points the
// store holds and whatever their sizes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/point_io.h"
#include "host/points.h"

using namespace pinlore::host;

namespace {

// A point whose fields depend on n: some unset, texts of many lengths (empty, with NULs, larger than a block).
Point Varied(int n) {
    Point p;
    if (n % 3) p.SetInt(Field::Id, -n);
    if (n % 2) p.SetInt(Field::Mark, n * 7);
    p.SetInt(Field::Mark3DAngle, n % 5 ? 0x7fffffff : -0x7fffffff - 1);
    p.SetText(Field::Name, std::string(static_cast<size_t>(n % 40), 'a' + n % 26));
    if (n % 4 == 0) p.SetText(Field::Comment, std::string("ソ\0\\", 4));
    if (n % 5 == 0) p.SetText(Field::Access, "");
    if (n == 77) p.SetText(Field::HomePage, std::string(3 << 20, 'h'));
    if (n % 6 != 1) p.SetDateTime({2000 + n, n % 12 + 1, -n, 23, 59, 60});
    return p;
}

TEST(PointList, EveryPointAnswersItsOwnFieldsAndNoOthers) {
    PointList list;
    constexpr int kCount = 20000;  // several blocks, and one record bigger than any block
    for (int n = 0; n < kCount; ++n) list.push_back(Varied(n));
    ASSERT_EQ(list.size(), static_cast<size_t>(kCount));
    for (int n = 0; n < kCount; ++n) {
        const Point want = Varied(n);
        const Point got = list[static_cast<size_t>(n)];
        ASSERT_EQ(got, want) << "point " << n;
        for (int f = 0; f < kFieldCount; ++f) {
            Field field = static_cast<Field>(f);
            ASSERT_EQ(list.Has(static_cast<size_t>(n), field), want.Has(field)) << n << " " << f;
            FieldType type = Info(field).type;
            if (type == FieldType::Text) {
                auto text = list.Text(static_cast<size_t>(n), field);
                ASSERT_EQ(text.has_value(), want.Has(field));
                if (text) {
                    ASSERT_EQ(*text, *want.Text(field));
                }
            } else if (type != FieldType::DateTime) {
                ASSERT_EQ(list.Int(static_cast<size_t>(n), field), want.Int(field)) << n << " " << f;
            }
        }
        ASSERT_EQ(list.GetDateTime(static_cast<size_t>(n)), want.GetDateTime());
    }
    EXPECT_EQ(list[1].Text(Field::Id), "-1");  // Id still answers as text
    EXPECT_THROW((void)list.at(kCount), std::out_of_range);
}

// Field reads after the record just read was replaced, or freed and its room handed out again.
TEST(PointList, FieldsReadAfterSetOrClearAreTheNewPoints) {
    Point a, b;
    a.SetInt(Field::Mark, 1);
    a.SetText(Field::Name, "a");
    b.SetText(Field::Name, "bb");
    b.SetInt(Field::Group, 2);
    b.SetInt(Field::Mark, 3);
    PointList list = {a};
    ASSERT_EQ(list.Text(0, Field::Name), "a");
    list.Set(0, b);
    EXPECT_EQ(list.Text(0, Field::Name), "bb");
    EXPECT_EQ(list.Int(0, Field::Mark), 3);
    for (int round = 0; round < 4; ++round) {
        const Point& now = round % 2 ? a : b;
        list.clear();
        list.push_back(now);
        EXPECT_EQ(list.Int(0, Field::Mark), now.Int(Field::Mark)) << round;
        EXPECT_EQ(list.Text(0, Field::Name), now.Text(Field::Name)) << round;
        EXPECT_EQ(list.Int(0, Field::Group), now.Int(Field::Group)) << round;
    }
}

TEST(PointList, SetReplacesOnePointAndCopiesAreIndependent) {
    PointList list = {Varied(1), Varied(2), Varied(3)};
    PointList copy = list;
    list.Set(1, Varied(77));
    EXPECT_EQ(list[1], Varied(77));
    EXPECT_EQ(list[0], Varied(1));
    EXPECT_EQ(list[2], Varied(3));
    EXPECT_EQ(copy[1], Varied(2));
    EXPECT_FALSE(list == copy);
    list.Set(1, Varied(2));
    EXPECT_EQ(list, copy);
    EXPECT_EQ(list, copy.ToVector());

    // An empty point is a point.
    list.push_back(Point{});
    EXPECT_EQ(list.size(), 4u);
    EXPECT_TRUE(list[3].Empty());
    list.clear();
    EXPECT_TRUE(list.empty());
    list.push_back(Varied(4));
    EXPECT_EQ(list[0], Varied(4));

    // A list moved from is empty and takes new points of its own.
    PointList moved = std::move(copy);
    EXPECT_EQ(moved.size(), 3u);
    EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move)
    copy.push_back(Varied(5));
    EXPECT_EQ(copy[0], Varied(5));
    EXPECT_EQ(moved[2], Varied(3));
}

TEST(Point, EqualityLooksOnlyAtTheFieldsSet) {
    Point a = Varied(4), b = Varied(4);
    a.SetText(Field::Zip, "stale");
    a.Clear(Field::Zip);
    EXPECT_EQ(a, b);
    b.Reset();
    EXPECT_TRUE(b.Empty());
    EXPECT_FALSE(b.Text(Field::Name));
    EXPECT_EQ(b, Point{});
}

// The round trips compare points: two that differ in any one part of their date-time are different points, as
// points and as packed records.
TEST(Point, DateTimesDifferingInOnePartCompareUnequal) {
    const DateTime base{2024, 4, 1, 9, 0, 0};
    auto with = [](const DateTime& dt) {
        Point p;
        p.SetInt(Field::Id, 1);
        p.SetText(Field::Name, "a");
        p.SetDateTime(dt);
        return p;
    };
    const Point original = with(base);
    EXPECT_EQ(original, with(base));
    EXPECT_EQ(PointList{original}, PointList{with(base)});
    int DateTime::*const parts[] = {&DateTime::year, &DateTime::month,  &DateTime::day,
                                    &DateTime::hour, &DateTime::minute, &DateTime::second};
    for (int DateTime::*part : parts) {
        DateTime other = base;
        other.*part += 1;
        SCOPED_TRACE(FormatDateTime(other));
        const Point changed = with(other);
        EXPECT_FALSE(original == changed);
        EXPECT_FALSE(changed == original);
        const PointList list = {original}, changed_list = {changed};
        EXPECT_FALSE(list == changed_list);
        EXPECT_FALSE(list == std::vector<Point>{changed});
        EXPECT_EQ(changed_list[0].GetDateTime(), other);  // the record keeps what was given
    }
    // A date-time given to one of two points that are otherwise alike.
    Point without = original;
    without.Clear(Field::DateTime);
    EXPECT_FALSE(original == without);
    EXPECT_FALSE(PointList{original} == PointList{without});
}


// Texts given again and again, cleared, or a text field given a number: each point and its packed record
// answer the last value given, and the replaced texts do not pile up.
TEST(Point, TextsGivenAgainAnswerTheLastOne) {
    Point p;
    p.SetText(Field::Access, "kept throughout");
    std::string name;
    for (int n = 0; n < 5000; ++n) {
        name = std::string(static_cast<size_t>(n % 300), static_cast<char>('a' + n % 26));
        p.SetText(Field::Name, name);
        p.SetText(Field::Comment, std::to_string(n));
    }
    EXPECT_LT(p.Texts().size(), 64u * 1024);
    p.SetText(Field::Zip, "100");
    p.Clear(Field::Zip);
    p.SetInt(Field::Tel, 5);
    const Point copy = p;
    PointList list = {p, copy};
    p.SetText(Field::Name, "changed after the copies");
    for (const Point& q : {copy, list[0], list[1]}) {
        EXPECT_EQ(q.Text(Field::Name), name);
        EXPECT_EQ(q.Text(Field::Comment), "4999");
        EXPECT_EQ(q.Text(Field::Access), "kept throughout");
        EXPECT_FALSE(q.Has(Field::Zip));
        EXPECT_EQ(q.Text(Field::Tel), "");
        EXPECT_EQ(q.Mask(), copy.Mask());
    }
    EXPECT_EQ(list.Text(1, Field::Comment), "4999");
    EXPECT_EQ(list.Text(1, Field::Tel), "");

    // Built again after a reset: only the new texts.
    p.Reset();
    p.SetText(Field::Address, std::string("\0ソ", 3));
    p.SetText(Field::Reading, "");
    list.push_back(p);
    EXPECT_EQ(list[2], p);
    EXPECT_FALSE(list[2].Has(Field::Name));
    EXPECT_EQ(list.Text(2, Field::Address), std::string_view("\0ソ", 3));
    EXPECT_EQ(list.Text(2, Field::Reading), "");
}

}  // namespace
