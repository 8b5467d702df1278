// The map host: loading map modules through the shared loader, its table, and the records it builds.
#include <gtest/gtest.h>

#include "host/map_host.h"
#include "platform/registry.h"

using pinlore::host::MapHost;
using pinlore::host::MapPlugin;

// Load answers nothing for a module lacking the GetMapDllFunction export or for a path that cannot
// be opened, and the error names the export or the file.
TEST(MapHost, LoadRefusesModulesThatAreNoMapPlugins) {
    struct Case {
        const char* path;
        const char* reason;
    } cases[] = {{FAKE_PLUGIN, "no export GetMapDllFunction"}, {"/nonexistent/Nothing.so", "Nothing.so"}};
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(MapPlugin::Load(c.path, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// The map host, like the host, allows one instance. The calls its table receives are logged by
// name, including the test's own calls, until ClearCalls.
TEST(MapHost, TableAnswersTheRegistryRootAndLogsWhatThePlugInCalls) {
    platform::RegistryReset();
    MapHost host;
    EXPECT_THROW(MapHost second, std::logic_error);
    EXPECT_EQ(host.Table().cbSize, sizeof(MapPlrFunction));
    host.SetRegistryRoot("Software\\Elsewhere");
    EXPECT_STREQ(host.Table().GetRegistryRoot(), "Software\\Elsewhere");
    host.Table().HostEntry3();
    EXPECT_EQ(host.Calls(), (std::vector<std::string>{"GetRegistryRoot", "HostEntry3"}));
    host.ClearCalls();

    std::string error;
    // Loading the probe plug-in makes no call into the host; its Initialize returns 1 and asks for
    // the registry root first.
    auto probe = MapPlugin::Load(MAP_PROBE, &error);
    ASSERT_TRUE(probe) << error;
    EXPECT_TRUE(host.Calls().empty());  // nothing before Initialize
    ASSERT_EQ(probe->Initialize(host.Table()), 1);
    ASSERT_FALSE(host.Calls().empty());  // its settings asked for the root
    EXPECT_EQ(host.Calls().front(), "GetRegistryRoot");
    probe.reset();
    platform::RegistryReset();
}

// A table copied from a host that has ended answers a null registry root.
TEST(MapHost, WithoutAnActiveHostTheTableAnswersNull) {
    MapPlrFunction table;
    {
        MapHost host;
        table = host.Table();
    }
    EXPECT_EQ(table.GetRegistryRoot(), nullptr);
}

TEST(MapHost, TheHostsRecordHasItsSizesAndPositionAndNoTexts) {
    // MakeHostPointInfo fills the size fields of the record and of its six items, and the
    // position, leaving items and every item's first text null.
    PointInfo p = pinlore::host::MakeHostPointInfo({35.25, 139.5});
    EXPECT_EQ(p.cbSize, sizeof(PointInfo));
    EXPECT_EQ(p.latitude, 35.25);
    EXPECT_EQ(p.longitude, 139.5);
    EXPECT_EQ(p.items, nullptr);
    for (const PointInfoItem* item : {&p.item1, &p.item2, &p.item3, &p.item4, &p.item5, &p.item6}) {
        EXPECT_EQ(item->cbSize, sizeof(PointInfoItem));
        EXPECT_EQ(item->text1, nullptr);
    }
}
