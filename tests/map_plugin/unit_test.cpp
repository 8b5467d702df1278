// The framework's functions no entry reaches alone: the datum conversion and the record release, on the probe's
// objects linked into this program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "heap_in_use.h"
#include "map_plugin/main_app.h"
#include "map_plugin/plugin.h"
#include "map_plugin/point_info.h"

using map_plugin::CMainApp;

// The datum functions are members of the plug-in object, so the static plug-in pointer must
// already be set when the test runs.
TEST(MapDatum, TokyoToWgs84WorkedExample) {
    ASSERT_NE(CMainApp::m_pPlugin, nullptr);
    double lat = 35, lon = 135;
    // 35/135 in the Tokyo datum comes out at about 35.003216/134.997218, the values the web maps
    // put in their position URLs for that point.
    CMainApp::m_pPlugin->TokyoToWgs84(&lat, &lon);
    // Both results come from the values passed in: a latitude updated first would move the longitude by 1.5e-7.
    EXPECT_NEAR(lat, 35.00321609, 1e-11);
    EXPECT_NEAR(lon, 134.997217865, 1e-11);
}

TEST(MapDatum, WgsToTokyoUndoesTokyoToWgsWithin1e7) {
    // Five points; each one is converted to WGS 84 and back again.
    const double points[][2] = {{35, 135}, {24.3, 123.8}, {45.5, 141.9}, {33.59, 130.4}, {43.06, 141.35}};
    for (const auto& p : points) {
        double lat = p[0], lon = p[1];
        CMainApp::m_pPlugin->TokyoToWgs84(&lat, &lon);
        // The two shifts together exceed 1e-3 degrees, so a conversion that left the values
        // unchanged could not pass the round trip.
        EXPECT_GT(std::abs(lat - p[0]) + std::abs(lon - p[1]), 1e-3);  // it did move
        CMainApp::m_pPlugin->Wgs84ToTokyo(&lat, &lon);
        EXPECT_NEAR(lat, p[0], 1e-7);
        EXPECT_NEAR(lon, p[1], 1e-7);
    }
}

TEST(MapPointInfo, InitialiseLeavesPositionAndHostWordsAlone) {
    PointInfo p;
    // Every byte starts as 0x5A, so any field the initialisation leaves alone still shows that
    // pattern afterwards.
    std::memset(&p, 0x5A, sizeof p);
    p.latitude = 35;
    p.longitude = 135;
    map_plugin::InitPointInfo(&p);
    EXPECT_EQ(p.cbSize, sizeof(PointInfo));
    EXPECT_EQ(p.items, nullptr);
    EXPECT_EQ(p.item4.cbSize, sizeof(PointInfoItem));
    EXPECT_EQ(p.item4.text2, nullptr);
    EXPECT_EQ(p.item6.value, 0);
    EXPECT_EQ(p.latitude, 35);
    EXPECT_EQ(p.longitude, 135);
    // Both host words keep the fill pattern: InitPointInfo writes neither them nor the two
    // coordinates.
    EXPECT_EQ(p.hostReserved, 0x5A5A5A5Au);
    EXPECT_EQ(p.hostReserved2, 0x5A5A5A5Au);
}

TEST(MapPointInfo, FreeReleasesEverythingWithAndWithoutItems) {
    for (bool with_items : {false, true}) {
        SCOPED_TRACE(with_items);
        const long before = HeapInUse();
        // Each pass starts from before, so the record, its texts and any items array must all be
        // released for the heap to get back to it.
        PointInfo* p = map_plugin::AllocPointInfo();
        ASSERT_NE(p, nullptr);
        p->item2.text1 = strdup("x");
        p->item5.text2 = strdup("y");
        p->item5.value = 3;
        if (with_items) {
            // Three slots: items[0] with a text, items[1] with none, and the third left null.
            auto** items = static_cast<PointInfoItem**>(calloc(3, sizeof(PointInfoItem*)));
            items[0] = static_cast<PointInfoItem*>(calloc(1, sizeof(PointInfoItem)));
            items[0]->text3 = strdup("z");
            items[1] = static_cast<PointInfoItem*>(calloc(1, sizeof(PointInfoItem)));
            p->items = items;
        }
        map_plugin::FreePointInfo(p);
        EXPECT_EQ(HeapInUse(), before);
    }
    // A null record is accepted and releases nothing.
    map_plugin::FreePointInfo(nullptr);
}

TEST(MapPointInfo, FreeItemsClearsTheSlotsAndKeepsTheArray) {
    auto** items = static_cast<PointInfoItem**>(calloc(3, sizeof(PointInfoItem*)));
    for (int i = 0; i < 2; ++i) {
        items[i] = static_cast<PointInfoItem*>(calloc(1, sizeof(PointInfoItem)));
        items[i]->text1 = strdup("t");
    }
    // Frees each item with its texts and nulls its slot; the array itself stays the caller's and
    // is freed below.
    map_plugin::FreePointInfoItems(items);
    EXPECT_EQ(items[0], nullptr);
    EXPECT_EQ(items[1], nullptr);
    free(items);
    // A null array is accepted.
    map_plugin::FreePointInfoItems(nullptr);
}
