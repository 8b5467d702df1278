// The grid and options verbs of pinhost as a person runs them on the real modules.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "pinhost_outcome.h"

namespace fs = std::filesystem;

namespace {

// Terminal text is UTF-8, whatever the execution character set of this file.
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

struct PinhostVerbs : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("pinhost_verbs_" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    Outcome Pinhost(const std::string& args) {
        return RunIn(dir, "'" + std::string(PINHOST) + "' --plugin-dir '" + PINLORE_DATA_DIR + "' --registry '" +
                              (dir / "registry.reg").string() + "' " + args);
    }
};

TEST_F(PinhostVerbs, GroupNamesChangeFromTheCommandLine) {
    const std::string name = U8(u8"ソース屋");
    Outcome typed = Pinhost("options Aspen 1503=" + name + " --apply");
    ASSERT_EQ(typed.code, 0) << typed.err;
    EXPECT_NE(typed.out.find("edit\t1503\t\"" + name + "\""), std::string::npos) << typed.out;
    // Applied without saving: a new run shows the default again.
    EXPECT_EQ(Pinhost("options Aspen").out.find(name), std::string::npos);

    ASSERT_EQ(Pinhost("options Aspen 1503=" + name + " --save").code, 0);
    Outcome saved = Pinhost("options Aspen --saved");
    EXPECT_NE(saved.out.find("edit\t1503\t\"" + name + "\""), std::string::npos) << saved.out;
    EXPECT_NE(Pinhost("grid Aspen").out.find("3\t" + name), std::string::npos);

    Outcome disabled = Pinhost("options Aspen 1500=x --save");
    EXPECT_EQ(disabled.code, 1);
    EXPECT_NE(disabled.err.find("control 1500 is disabled"), std::string::npos) << disabled.err;
    EXPECT_EQ(Pinhost("options Aspen 42=x").code, 1);
    EXPECT_EQ(Pinhost("options Aspen nonsense").code, 1);
}

TEST_F(PinhostVerbs, GridShowsListsAndProfile) {
    Outcome o = Pinhost("grid Juniper");
    ASSERT_EQ(o.code, 0) << o.err;
    for (const std::string& part : {std::string("Group names ("), std::string("Marks ("), std::string("51 images"),
                                    std::string("Sounds ("), std::string("3D marks ("), std::string("Column profile"),
                                    "Reading\t1\t150\t" + U8(u8"ふりがな"), std::string("Area\t-\t0"),
                                    std::string("Decorations: -")})
        EXPECT_NE(o.out.find(part), std::string::npos) << part;
    EXPECT_NE(Pinhost("options Olive").out.find("No option pages."), std::string::npos);
}

}  // namespace
