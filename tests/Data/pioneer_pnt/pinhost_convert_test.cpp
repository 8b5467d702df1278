// pinhost convert as a person runs it: from each of the four formats, and to both PNT versions.
#include "pioneer_fixture.h"

#include <sys/wait.h>

#include <cstdlib>

namespace pioneer_test {
namespace {

using PinhostConvert = PioneerHost;

// The exit code of one pinhost run, with its stdout and stderr together in out.txt's text.
struct Outcome {
    int code;
    std::string out;
};

class Pinhost : public PinhostConvert {
protected:
    // Changes into the test directory so the relative file names in args resolve there, and passes
    // the plugin directory and this test's registry. The status is decoded with WIFEXITED, and a
    // run that did not exit normally, such as one killed by a signal, gives -1.
    Outcome Run(const std::string& args) {
        const std::string cmd = "cd '" + dir_ + "' && '" PINHOST "' --plugin-dir '" PLUGIN_DIR "' --registry '" +
                                PathOf("registry.reg") + "' " + args + " >out.txt 2>&1";
        const int status = std::system(cmd.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(PathOf("out.txt"))};
    }
};

TEST_F(Pinhost, ConvertsFromEachFormatAndToBothPntVersions) {
    std::string pnt101 = BlankPnt("PONT1.01");
    PutPntRecord(pnt101, 0, 1, 2, 3, {0x20, 0x24, 0x04, 0x01, 0x09, 0x00, 0x00});
    std::string pnt102 = pnt101;
    // The second PNT file differs from the first only in its version text at offset 0.
    PutText(pnt102, 0, "PONT1.02");
    std::string v03 = BlankV03();
    // Index entries are two bytes each from offset 40: entries 0 and 1 become 0 0, and 0xFF 0xFF
    // at 44 follows them, for the two points the V03 case expects.
    Put(v03, 40, {0, 0, 0, 0});
    Put(v03, 44, {0xFF, 0xFF});
    std::string v01 = BlankV01(3);
    // Of three zeroed V01 records, record 2 gets a first byte of 0xFF; the case below expects two
    // points.
    Put(v01, kV01Header + 2 * kV01Record, {0xFF});
    WriteFile("a.pnt", pnt101);
    WriteFile("b.pnt", pnt102);
    WriteFile("c.v03", v03);
    WriteFile("d.v01", v01);

    // The expected text for one point ends in a space, so it cannot match "1 points".
    struct Case {
        const char* from;
        const char* file;
        const char* points;
    } const cases[] = {
        {"Juniper", "a.pnt", "converted 1 point "},
        {"Kapok", "b.pnt", "converted 1 point "},
        {"Teak", "c.v03", "converted 2 points"},
        {"Willow", "d.v01", "converted 2 points"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        // Each source goes to out.json first, and that JSON is then written back out as each PNT
        // version.
        const Outcome r = Run(std::string("convert --from ") + c.from + " " + c.file + " --to json out.json");
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_NE(r.out.find(c.points), std::string::npos) << r.out;
        for (const char* to : {"Juniper", "Kapok"}) {
            const Outcome w = Run(std::string("convert --from json out.json --to ") + to + " out.pnt");
            EXPECT_EQ(w.code, 0) << w.out;
            const std::string written = ReadFile(PathOf("out.pnt"));
            // 9312 bytes is the 112-byte header plus 100 records of 92 bytes.
            ASSERT_EQ(written.size(), 9312u);
            EXPECT_EQ(written.substr(0, 8), std::string(to) == "Juniper" ? "PONT1.01" : "PONT1.02");
        }
    }
}

}  // namespace
}  // namespace pioneer_test
