// Both formats through symbolic links: the file written is the link's target, and its memo files go with it.
#include <filesystem>
#include <string>
#include <vector>

#include "navi_fixture.h"

namespace navi_test {
namespace {

using NaviLinks = NaviHost;

// Through a link (a chain of them, or one to a file not there yet) the memo files go beside the file written, named
// after it, and nothing beside the link; reading through the link or the target finds them.
TEST_F(NaviLinks, MemosGoBesideTheFileWritten) {
    struct Case {
        const char* link;
        const char* target;
        const char* memo;  // the memo file the export writes
    };
    struct Format {
        const char* plugin;
        const char* ext;
        std::vector<Case> cases;
    };
    const Format formats[] = {
        {"Aspen", ".v04",
         {{"A/h", "B/real", "B/DETAIL/REAL_001.TXT"},
          {"A/chain", "B/real", "B/DETAIL/REAL_001.TXT"},
          {"A/new", "B/new", "B/DETAIL/NEW_001.TXT"}}},
        {"Hazel", ".dat",
         {{"A/h", "B/real", "B/real/DETAIL/10.TXT"},
          {"A/chain", "B/real", "B/real/DETAIL/10.TXT"},
          {"A/new", "B/new", "B/new/DETAIL/10.TXT"}}},
    };
    for (const Format& f : formats) {
        SCOPED_TRACE(f.plugin);
        auto plugin = Load(f.plugin);
        const std::string top = PathOf(f.plugin) + "/";
        std::filesystem::create_directories(top + "A");
        std::filesystem::create_directories(top + "B");
        const std::string ext = f.ext;
        Store().points = {Noted("old")};
        ASSERT_EQ(host_.ExportFile(*plugin, top + "B/real" + ext), TRUE);
        std::filesystem::create_symlink("../B/real" + ext, top + "A/h" + ext);
        std::filesystem::create_symlink(top + "A/h" + ext, top + "A/chain" + ext);
        std::filesystem::create_symlink("../B/new" + ext, top + "A/new" + ext);
        const std::map<std::string, std::string> links = {
            {"chain" + ext, "<link>"}, {"h" + ext, "<link>"}, {"new" + ext, "<link>"}};
        for (const Case& c : f.cases) {
            SCOPED_TRACE(c.link);
            Store().points = {Noted(c.link)};
            ASSERT_EQ(host_.ExportFile(*plugin, top + c.link + ext), TRUE);
            EXPECT_EQ(FilesIn(top + "A"), links);
            EXPECT_EQ(ReadText(top + c.memo), c.link);
            for (const std::string& file : {c.target + ext, c.link + ext}) {
                ASSERT_EQ(host_.ImportFile(*plugin, top + file), TRUE);
                EXPECT_EQ(Comments(Store()), std::vector<std::string>{c.link}) << file;
            }
        }
    }
}

}  // namespace
}  // namespace navi_test
