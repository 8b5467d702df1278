// The grid and options verbs of pinhost as a person runs them on the real modules.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// What a plug-in offers, as info and grid print it: capabilities, the point limit and whether the user picks it,
// and each value list's size or "-".
TEST_F(PinhostVerbs, InfoAndGridShowLimitsAndValueLists) {
    Outcome aspen = Pinhost("info Aspen");
    ASSERT_EQ(aspen.code, 0) << aspen.err;
    EXPECT_NE(aspen.out.find("Import:         yes\n"
                             "Export:         yes\n"
                             "Export target:  yes\n"
                             "Extra op:       no\n"
                             "Point limit:    200 (upper 200)\n"
                             "Value lists:\n"
                             "  groups        16, editable 1-10, format's count 11\n"
                             "  marks         1200 rows\n"
                             "  sounds        32\n"
                             "  distances     -\n"
                             "  decorations   -\n"
                             "  3D marks      64\n"
                             "  3D sizes      5\n"
                             "  3D angles     8\n"),
              std::string::npos)
        << aspen.out;
    Outcome dogwood = Pinhost("info Dogwood");
    EXPECT_NE(dogwood.out.find("Point limit:    200 (upper none, the user's choice)\nLimit choices:  200 2000 none\n"
                               "Value lists:\n"),
              std::string::npos)
        << dogwood.out;
    EXPECT_NE(dogwood.out.find("  distances     6\n"), std::string::npos) << dogwood.out;

    Outcome grid = Pinhost("grid Aspen");
    ASSERT_EQ(grid.code, 0) << grid.err;
    EXPECT_EQ(grid.out.rfind("Groups: editable 1 to 10, format's count 11\nGroup names (16):\n", 0), 0u) << grid.out;
    EXPECT_NE(grid.out.find("\nDistances: -\n"), std::string::npos) << grid.out;
}

// The plug-in list: sorted by file name, what each can do, every extension, the whole GUID.
TEST_F(PinhostVerbs, PluginsListsEachWithWhatItCanDo) {
    Outcome o = Pinhost("plugins");
    ASSERT_EQ(o.code, 0) << o.err;
    const std::string lines[] = {
        "PLUG-IN          DISPLAY NAME      CAN             EXTENSIONS  GUID\n",
        "Alder            SONY XYZ          import, export  .xml        BEA22920-DAFF-4836-8C34-10BE26655897\n",
        "Ebony            Ebony             import          .poi .poix  9269FA43-2962-4BB7-8C7C-35FC2BB0268C\n",
        "PinloreMapmaker  PinloreMapmaker   import, export  .plr        E976CABE-EACC-4E73-9A78-2E325721A3EE\n",
        "Yucca            KENWOOD MEM       import          .mem        71F72524-1AC6-451A-9948-DDABF3E40F16\n",
    };
    size_t at = 0;
    for (const std::string& line : lines) {
        size_t found = o.out.find(line);
        EXPECT_NE(found, std::string::npos) << line << o.out;
        if (found == std::string::npos) continue;
        EXPECT_GE(found, at) << line;  // in order
        at = found;
    }
}

// The count says point or points, the identity line appears only when the file names one, and an empty file
// prints no table.
TEST_F(PinhostVerbs, ImportPrintsTheCountTheIdentityAndTheTable) {
    const std::string pad = ";" + std::string(70, '-') + "\r\n";  // the text form's first line
    struct Case {
        const char* file;
        std::string doc;
        std::string out;
    } cases[] = {
        {"none.plr", pad + "[INFORMATION]\r\n", "0 points\n"},
        {"one.plr", pad + "[POINT1]\r\nnb=a\r\n", "1 point\n#  Name\n0  a\n"},
        {"two.plr", pad + "[INFORMATION]\r\nGuid=BEA22920-DAFF-4836-8C34-10BE26655897\r\n[POINT1]\r\nnb=a\r\n[POINT2]\r\nnb=b\r\n",
         "2 points, navigation identity BEA22920-DAFF-4836-8C34-10BE26655897\n#  Name\n0  a\n1  b\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::ofstream(dir / c.file, std::ios::binary) << c.doc;
        Outcome o = Pinhost(std::string("import PinloreMapmaker ") + c.file);
        EXPECT_EQ(o.code, 0) << o.err;
        EXPECT_EQ(o.out, c.out);
    }
}

}  // namespace

// The last step of a save, the rename of the temporary over the file, fails, or a write of the registry file does:
// exit 1 with one line naming the file, the old file as it was and no temporary left beside it, for the host's own
// files, a plug-in's and the registry file alike.
TEST_F(PinhostVerbs, AFailedSaveLeavesTheOldFileAndNoTemporary) {
    std::ofstream(dir / "in.csv") << "Name,Latitude,Longitude\r\na,35.1,139.1\r\nb,35.2,139.2\r\n";
    for (const char* name : {"old.csv", "old.json", "old.xml"}) std::ofstream(dir / name) << "old";
    ASSERT_EQ(Pinhost("options Aspen 1503=first --save").code, 0);
    const std::string registry = Slurp(dir / "registry.reg");
    ASSERT_NE(registry.find("first"), std::string::npos) << registry;
    const std::vector<std::string> names = NamesIn(dir);
    struct Case {
        const char* faults;
        const char* args;
        const char* file;
        std::string err;
    } const cases[] = {
        {"rename:1:EIO@old.csv", "convert --from csv in.csv --to csv old.csv", "old.csv",
         "pinhost: old.csv: cannot replace (Input/output error)\n"},
        {"rename:1:ENOSPC@old.json", "convert --from csv in.csv --to json old.json", "old.json",
         "pinhost: old.json: cannot replace (No space left on device)\n"},
        {"rename:1:EIO@old.xml", "export Alder in.csv old.xml", "old.xml",
         "pinhost: old.xml: cannot replace (Input/output error)\n"},
        {"rename:1:EIO@old.xml", "convert --from csv in.csv --to Alder old.xml", "old.xml",
         "pinhost: old.xml: cannot replace (Input/output error)\n"},
        {"rename:1:EIO@registry.reg", "options Aspen 1503=second --save", "registry.reg",
         "pinhost: cannot write the registry file " + (dir / "registry.reg").string() + " (Input/output error)\n"},
        {"write:1:ENOSPC@registry.reg", "options Aspen 1503=second --save", "registry.reg",
         "pinhost: cannot write the registry file " + (dir / "registry.reg").string() + " (No space left on device)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.faults) + " " + c.args);
        Outcome r = RunIn(dir, WithFaults(PINLORE_FAULTS_LIB, c.faults) + "'" + PINHOST + "' --plugin-dir '" +
                                   PINLORE_DATA_DIR + "' --registry '" + (dir / "registry.reg").string() + "' " +
                                   c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(Slurp(dir / c.file), std::string(c.file) == "registry.reg" ? registry : "old");
        EXPECT_EQ(NamesIn(dir), names);
    }
    // Without the faults the same runs replace the files.
    ASSERT_EQ(Pinhost("export Alder in.csv old.xml").code, 0);
    EXPECT_NE(Slurp(dir / "old.xml"), "old");
    ASSERT_EQ(Pinhost("options Aspen 1503=second --save").code, 0);
    EXPECT_NE(Slurp(dir / "registry.reg").find("second"), std::string::npos);
}
