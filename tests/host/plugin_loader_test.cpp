// Loading plug-ins: the size exports are checked, the entry table is read, unloading runs the module's exit.
#include "host/host.h"

#include <gtest/gtest.h>

#include "platform/files.h"

using namespace pinlore::host;

TEST(PluginLoader, RefusesModulesThatDoNotMatchTheInterface) {
    struct Case {
        const char* path;
        const char* reason;
    } cases[] = {
        {FAKE_BAD_SIZE_PLUGIN, "GetDataPlrFunctionSize answers"},
        {FAKE_NO_EXPORT_PLUGIN, "no export GetMark2dSize"},
        {"/nonexistent/Nothing.so", "Nothing.so"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_EQ(Plugin::Load(c.path, &error), nullptr);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(PluginLoader, ImportThroughTheTableAndUnloadRunsTheExit) {
    Host host;
    host.SetCallLogging(true);
    std::string error;
    auto plugin = Plugin::Load(FAKE_PLUGIN, &error);
    ASSERT_TRUE(plugin) << error;
    EXPECT_EQ(plugin->FileStem(), "fake_plugin");
    Identity id = plugin->ReadIdentity();
    EXPECT_EQ(id.display_name, "Fake");
    EXPECT_EQ(id.extensions, std::vector<std::string>{".fake"});
    EXPECT_TRUE(id.can_import);
    EXPECT_FALSE(id.can_export);

    EXPECT_FALSE(host.ImportFile(*plugin, "before-init"));
    ASSERT_TRUE(plugin->Initialize(host.Table()));
    ASSERT_TRUE(host.ImportFile(*plugin, "in.fake"));
    ASSERT_EQ(host.Store().points.size(), 2u);  // the uncommitted third point is dropped
    EXPECT_EQ(host.Store().points[0].Text(Field::Name), "in.fake");
    EXPECT_TRUE(host.Store().pending.Empty());
    EXPECT_EQ(host.Store().navi_guid, "FAKE");
    ASSERT_TRUE(host.Store().source_time);
    EXPECT_EQ(host.Store().source_time->wYear, 2020);

    // A new import starts a new document; a stop after one point ends it there.
    host.StopAfter(1);
    ASSERT_TRUE(host.ImportFile(*plugin, "again.fake"));
    ASSERT_EQ(host.Store().points.size(), 1u);
    EXPECT_EQ(host.Store().points[0].Text(Field::Name), "again.fake");

    int before = host.CountCalls("GetHostSoundCount");
    plugin.reset();
    EXPECT_EQ(host.CountCalls("GetHostSoundCount"), before + 1);
}

// A file failure noted before the entry ran is not the reason of its failure.
TEST(PluginLoader, AnEarlierFileFailureIsNotGivenAsTheReason) {
    Host host;
    std::string error;
    auto plugin = Plugin::Load(FAKE_PLUGIN, &error);
    ASSERT_TRUE(plugin) << error;
    platform::NoteFileFailure("stale.txt", ERROR_GEN_FAILURE);
    EXPECT_FALSE(host.ImportFile(*plugin, "in.fake"));  // not initialised
    EXPECT_EQ(host.LastFailure(), "fake_plugin could not read in.fake");
    platform::ClearFileFailure();
}
