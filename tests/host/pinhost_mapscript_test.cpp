// pinhost mapscript: several map steps in one process, on the real map modules, the stand-in browser and the
// stand-in desktop programs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "pinhost_outcome.h"

namespace fs = std::filesystem;

namespace {

// pinhost prints UTF-8; this source's plain literals are CP932.
std::string Utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

struct PinhostMapscript : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("pinhost_mapscript_" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    Outcome Pinhost(const std::string& args) {
        return RunIn(dir, "PINHOST_MAP_PLUGIN_DIR='" MAP_PLUGIN_DIR "' '" PINHOST "' --registry '" +
                              (dir / "registry.reg").string() + "' " + args);
    }
    void Page(const char* name, const std::string& text) { std::ofstream(dir / name, std::ios::binary) << text; }

    struct Run {
        std::string args;
        std::string out;  // all of standard output
    };
    // Each run ends with 0 and prints exactly its output.
    void ExpectExactly(const std::vector<Run>& runs) {
        for (const Run& r : runs) {
            SCOPED_TRACE(r.args);
            Outcome o = Pinhost(r.args);
            EXPECT_EQ(o.code, 0) << o.err;
            EXPECT_EQ(o.out, r.out);
        }
    }
};

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

namespace {

// A command line pinhost refuses before running any step, and what its message holds.
struct Refused {
    const char* args;
    const char* err;
};
void PrintTo(const Refused& c, std::ostream* out) { *out << c.args; }

const Refused kRefused[] = {
    {"mapscript Kestrel", "pinhost: missing arguments"},
    {"mapscript Kestrel showmap jump", "pinhost: unknown step \"jump\""},
    {"mapscript Kestrel showmap gotopoint=35", "pinhost: step gotopoint=35: expected gotopoint=LAT,LON"},
    {"mapscript Kestrel showmap gotopoint=35,east", "pinhost: step gotopoint=35,east: longitude \"east\" is not"},
    {"mapscript Kestrel showmap openmap=2", "pinhost: step openmap=2: expected openmap=0 or openmap=1"},
    {"mapscript Kestrel showmap readpoint=1", "pinhost: step readpoint takes no value"},
    {"--program crane:view=1,2,3,4,5,6,7 mapscript Crane showmap", "crane:view=1,2,3,4,5,6,7: view= takes eight"},
    {"--program crane:view=1,2,3,4,5,6,7,8,9 mapscript Crane showmap", "view= takes eight"},
    {"--program crane:view=1,32768,3,4,5,6,7,8 mapscript Crane showmap", "(C fits 16 bits)"},
    {"--program crane:view=1,2,3,4,5,6,7,2147483648 mapscript Crane showmap", "view= takes eight"},
    {"--program dunlin-w2:view=1,2,3,4,5,6,7,8 mapscript Dunlin showmap", "view= is Crane's"},
    {"--program crane:centre=1 mapscript Crane showmap", "centre= takes two whole numbers"},
    {"--program crane:apppath-dir mapscript Crane showmap", "apppath-dir is Dunlin's"},
    {"--program crane:running=yes mapscript Crane showmap", "running takes no value"},
    {"--program crane:other-window mapscript Crane showmap", "other-window needs a value"},
    {"--program crane:quick mapscript Crane showmap", "unknown option quick"},
    // A second --program for one program would replace the first one's options.
    {"--program crane:running --program crane:nocreate mapscript Crane showmap",
     "pinhost: --program crane:nocreate: crane is given already; give its options in one --program "
     "crane:OPTION:OPTION\n"},
    {"--program dunlin-w2 --program dunlin-sv2:running --program dunlin-w2 mapscript Dunlin showmap",
     "pinhost: --program dunlin-w2: dunlin-w2 is given already"},
    {"mapscript Crane showmap --program", "pinhost: --program needs a value\n"},
    {"--program crane:localserver=odd mapscript Crane showmap", "localserver=odd: quoted, switch, dash, short"},
    {"--program crane:localserver mapscript Crane showmap", "localserver needs a value"},
    {"--program dunlin-w2:localserver=short mapscript Dunlin showmap", "localserver= is Crane's"},
    {"--program crane:window-made-late mapscript Crane showmap", "window-made-late is Dunlin's"},
    // A second value of one option would replace the first, as a second --program would.
    {"--program crane:localserver=quoted:localserver=short mapscript Crane showmap",
     "pinhost: --program crane:localserver=quoted:localserver=short: localserver is given twice\n"},
    {"--program crane:running:nocreate:running mapscript Crane showmap", "running is given twice"},
    {"--program 'crane:other-window=a:view=1,2,3,4,5,6,7,8:other-window=b' mapscript Crane showmap",
     "other-window is given twice"},
    // view= and centre= both set the centre: whichever came later would win.
    {"--program crane:view=1,2,3,4,5,6,7,8:centre=9,10 mapscript Crane showmap",
     "pinhost: --program crane:view=1,2,3,4,5,6,7,8:centre=9,10: view= and centre= both set the map centre; "
     "give one of them\n"},
    {"--program crane:centre=9,10:running:view=1,2,3,4,5,6,7,8 mapscript Crane showmap",
     "view= and centre= both set the map centre"},
    {"--program crane --program-window-after 5 --program-window-after 9 mapscript Crane showmap",
     "pinhost: --program-window-after 9: --program-window-after is given twice\n"},
    {"--program crane:copies=2 mapscript Crane showmap", "copies=2 needs running"},
    {"--program crane:running:copies=3 mapscript Crane showmap", "copies=3: only copies=2 runs a second copy"},
    {"--program crane:running:copies mapscript Crane showmap", "copies needs a value"},
    {"--program dunlin-sv:running:copies=2 mapscript Dunlin showmap", "copies= is Crane's"},
    {"--program crane:no-hwndmain mapscript Crane showmap", "no-hwndmain is Dunlin's"},
    {"--program dunlin-sv:no-hwndmain=1 mapscript Dunlin showmap", "no-hwndmain takes no value"},
};

struct PinhostMapscriptRefused : PinhostMapscript, ::testing::WithParamInterface<Refused> {};

}  // namespace

TEST_P(PinhostMapscriptRefused, BeforeRunningAnything) {
    const Refused& c = GetParam();
    Outcome o = Pinhost(c.args);
    EXPECT_EQ(o.code, 2);
    EXPECT_EQ(o.out, "");  // not even the steps before the bad one ran
    EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
}

INSTANTIATE_TEST_SUITE_P(BadStepsAndProgramOptions, PinhostMapscriptRefused, ::testing::ValuesIn(kRefused));

// Every step reaches its own entry: the map opens and closes, its window comes and goes, and a point given with
// negative values goes out with its latitude and longitude in their places.
TEST_F(PinhostMapscript, StepsReachTheirEntriesInOrder) {
    Outcome o = Pinhost("mapscript Kestrel getmapwnd openmap=1 ismapopen getmapwnd openmap=0 ismapopen "
                        "gotopoint=-33.5,-70.25 ismapopen");
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.out,
              "getmapwnd: NULL\n"
              "openmap=1: done\n"
              "ismapopen: TRUE\n"
              "getmapwnd: \"\" of the browser\n"
              "openmap=0: done\n"
              "ismapopen: FALSE\n"
              "gotopoint=-33.5,-70.25: TRUE\n"
              "Browser: http://kestrel.maps.example/?ctl=0190&lat=-120600000&lon=-252900000\n"
              "ismapopen: TRUE\n");
}

// The user closes the browser between two reads: the read answers nothing and shows nothing, the next ShowMap
// opens a new window, and the point then read shows the datum shift the rounded form would hide.
TEST_F(PinhostMapscript, AWebMapReadAfterTheUserClosedTheBrowserGivesNoPointAndNoMessage) {
    Page("osprey.page",
         "eval map.get_map().getCenter().longitude;\tr8\t134.997218\n"
         "eval map.get_map().getCenter().latitude;\tr8\t35.003216\n");
    Outcome o = Pinhost("mapscript Osprey showmap close-window readpoint ismapopen getmapwnd close-window showmap "
                        "readpoint --page osprey.page");
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.out,
              "showmap: TRUE\n"
              "Browser: http://osprey.maps.example/maps/\n"
              "close-window: closed the browser\n"
              "readpoint: NULL\n"
              "ismapopen: FALSE\n"
              "getmapwnd: NULL\n"
              "close-window: no window open\n"
              "showmap: TRUE\n"
              "Browser: http://osprey.maps.example/maps/\n"
              "readpoint: latitude 34.999999947576555, longitude 135.00000017704485\n");
}

// A page whose script would answer, but whose document offers no script object: Heron's message, no point.
TEST_F(PinhostMapscript, HeronOnAPageWithNoScriptObject) {
    const std::string answers = "eval scrollMAP.Latitude;\ti4\t32884992\neval scrollMAP.Longitude;\ti4\t128808000\n";
    Page("answers.page", answers);
    Page("noscript.page", answers + "noscript\n");
    Outcome answered = Pinhost("mapscript Heron showmap readpoint --page answers.page");
    EXPECT_EQ(answered.out,
              "showmap: TRUE\nBrowser: http://heron.maps.example/\nreadpoint: latitude 35.6825008681718, "
              "longitude 139.76562543401278\n");
    Outcome o = Pinhost("mapscript Heron showmap readpoint ismapopen --page noscript.page");
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.out, "showmap: TRUE\nBrowser: http://heron.maps.example/\nreadpoint: NULL\n" +
                         Utf8(u8"Message box: 取り込みに失敗しました。\n\n地図上に地点が設定された状態で実行してください。\n"
                              u8"(スポット情報の地図などからは取り込みはできません。)\n") +
                         "ismapopen: TRUE\n");
}

// Crane's view answers are the view the plug-in re-applies after starting the program, each in its place; a
// view with a zero is not re-applied; the centre alone moves the point read; a program that cannot be started
// gives the no-answer message.
TEST_F(PinhostMapscript, CraneWithTheViewItAnswersOrAProgramThatCannotStart) {
    struct Case {
        const char* args;
        std::vector<std::string> out;  // each found in the output
    } cases[] = {
        {"--program crane:view=7,2,10,20,810,620,128452449,503161650 --program-log mapscript Crane showmap readpoint",
         {"showmap: TRUE\nreadpoint: latitude 35.68123583333333, longitude 139.767125\n",
          "  put Visible = I4 2\n  SetZoom(I4 7)\n  SetMapClass(I2 2)\n  MoveWindow(I4 10, I4 20, I4 810, I4 620)\n"
          "  Move(I4 503161650, I4 128452449)\n"}},
        {"--program crane:view=7,2,0,20,810,620,128452449,503161650 --program-log mapscript Crane showmap readpoint",
         {"  get GetLon\n  put Visible = I4 2\n  get GetLat\n  get GetLon\nProcessor"}},
        {"--program crane:centre=-1000,2000 mapscript Crane showmap readpoint",
         {"readpoint: latitude -0.0002777777777777778, longitude 0.0005555555555555556\n"}},
        {"--program crane:nocreate mapscript Crane showmap ismapopen getmapwnd",
         {"showmap: FALSE\n" +
          Utf8(u8"Message box: Crane からの応答がありません。\nしばらくしてから再度実行してみてください。\n") +
          "ismapopen: FALSE\ngetmapwnd: NULL\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Outcome o = Pinhost(c.args);
        EXPECT_EQ(o.code, 0) << o.err;
        for (const std::string& want : c.out)
            EXPECT_NE(o.out.find(want), std::string::npos) << want << "\nin:\n" << o.out;
    }
}

// Attaching to a program that already runs: Crane takes its own program's window, not another program's window
// of a like title above it; a running object that answers no IDispatch is no connection, so Crane fails and Dunlin
// goes on to the next version it finds.
TEST_F(PinhostMapscript, AttachingTakesTheProgramsOwnWindowAndNeedsItsIDispatch) {
    ExpectExactly({
        {"--program 'crane:running:other-window=Crane - copy' mapscript Crane getmapwnd showmap getmapwnd",
         "getmapwnd: NULL\nshowmap: TRUE\n" +
             Utf8(u8"getmapwnd: \"Crane - 地図\" of C:\\Program Files\\Crane\\CRANE.EXE (Mapple.Document #1)\n")},
        {"--program crane:running:nodispatch mapscript Crane showmap ismapopen getmapwnd",
         "showmap: FALSE\n" +
             Utf8(u8"Message box: Crane からの応答がありません。\nしばらくしてから再度実行してみてください。\n") +
             "ismapopen: FALSE\ngetmapwnd: NULL\n"},
        {"--program dunlin-sv2:running:nodispatch --program dunlin-w2 mapscript Dunlin showmap getmapwnd",
         "showmap: TRUE\ngetmapwnd: \"Dunlin\" of C:\\Program Files\\Dunlin\\DunlinW2.exe (DunlinW2.Map #1)\n"},
        {"--program dunlin-sv2:running --program dunlin-w2 mapscript Dunlin showmap getmapwnd",
         "showmap: TRUE\ngetmapwnd: \"Dunlin\" of C:\\Program Files\\Dunlin\\DunlinSV2.exe (DunlinSV2.Map #1)\n"},
    });
}

// Two copies of Crane's program at the same place, the later (#2) the running object: whether #2's window is
// closed or both are open, GetMapWnd never names #1's window, which the plug-in does not drive; every call goes
// to #2 and none to #1.
TEST_F(PinhostMapscript, CraneBesideASecondCopyNeverNamesTheOtherCopysWindow) {
    ExpectExactly({
        {"--program crane:running:copies=2 mapscript Crane close-window getmapwnd showmap getmapwnd",
         "close-window: closed Mapple.Document #2\ngetmapwnd: NULL\nshowmap: TRUE\ngetmapwnd: NULL\n"},
        {"--program crane:running:copies=2 --program-log mapscript Crane getmapwnd showmap getmapwnd "
         "gotopoint=35.5,139.25 getmapwnd",
         "getmapwnd: NULL\nshowmap: TRUE\ngetmapwnd: NULL\ngotopoint=35.5,139.25: TRUE\ngetmapwnd: NULL\n"
         "Mapple.Document (already running), window shown:\n"
         "Mapple.Document (already running), window shown:\n"
         "  put Visible = I4 2 (2 times)\n  Move(I4 501300000, I4 127800000)\n"
         "Processor clock read 0 times\n"},
    });
}

// Whatever form Crane's class registers its program's command line in, attaching to the running program and
// starting one both take the program's own window, never another program's "Crane - copy" window above it, and
// neither waits. Where the line names no full path of a file that is there, the program's windows cannot be told:
// starting it takes its new titled window, attaching takes none.
TEST_F(PinhostMapscript, CraneTakesItsProgramsWindowWhateverFormItsServerIsRegisteredIn) {
    const std::string own =
        Utf8(u8"getmapwnd: \"Crane - 地図\" of C:\\Program Files\\Crane\\CRANE.EXE (Mapple.Document #1)\n");
    struct Form {
        const char* name;
        const char* command;
        bool decided;
    } forms[] = {
        {"quoted", "\"C:\\Program Files\\Crane\\CRANE.EXE\" /automation", true},
        {"switch", "C:\\Program Files\\Crane\\CRANE.EXE /Automation", true},
        {"dash", "C:\\Program Files\\Crane\\CRANE.EXE -Automation", true},
        {"short", "C:\\PROGRA~1\\CRANE\\CRANE.EXE", true},
        {"env", "%ProgramFiles%\\Crane\\CRANE.EXE /Automation", true},
        {"case", "c:\\program files\\crane\\crane.exe /automation", true},
        {"noext", "\"C:\\Program Files\\Crane\\CRANE\" /automation", true},
        {"slashes", "C:/Program Files/Crane/CRANE.EXE /Automation", true},
        {"bare", "CRANE.EXE /Automation", false},
        {"missing", "\"C:\\Program Files\\Crane\\MAPPLE.EXE\" /automation", false},
    };
    for (const Form& form : forms) {
        for (bool running : {true, false}) {
            std::string args = std::string("--program 'crane:") + (running ? "running:" : "") + "localserver=" +
                               form.name + ":other-window=Crane - copy' --program-log mapscript Crane showmap getmapwnd";
            SCOPED_TRACE(args);
            Outcome o = Pinhost(args);
            EXPECT_EQ(o.code, 0) << o.err;
            const std::string taken = running && !form.decided ? "getmapwnd: NULL\n" : own;
            EXPECT_EQ(o.out.rfind("showmap: TRUE\n" + taken, 0), 0u) << o.out;
            EXPECT_NE(o.out.find(std::string("LocalServer32 of Mapple.Document: ") + form.command + "\n"),
                      std::string::npos)
                << o.out;
            EXPECT_NE(o.out.find(running ? "Processor clock read 0 times\n" : "Processor clock read 2 times\n"),
                      std::string::npos)
                << o.out;
        }
    }
}

// ShowMap, OpenMap(FALSE), ShowMap: the program the first ShowMap started is taken again, no second one starts.
TEST_F(PinhostMapscript, DunlinShowMapAfterOpenMapFalseStartsNoSecondProgram) {
    Outcome o = Pinhost("--program dunlin-w2 --program-log mapscript Dunlin showmap openmap=0 showmap getmapwnd");
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_NE(o.out.find("showmap: TRUE\nopenmap=0: done\nshowmap: TRUE\ngetmapwnd: \"Dunlin\" of "
                         "C:\\Program Files\\Dunlin\\DunlinW2.exe (DunlinW2.Map #1)\n"),
              std::string::npos)
        << o.out;
    EXPECT_EQ(Count(o.out, "DunlinW2.Map ("), 1u) << o.out;
}

// A program that stops answering keeps its window but gives no point; once the user closes that window too,
// ShowMap starts a second program, which answers the same centre.
TEST_F(PinhostMapscript, DunlinAfterItsProgramStoppedAnsweringAndItsWindowClosed) {
    Outcome o = Pinhost("--program dunlin-sv:running:centre=128452449,503161650 mapscript Dunlin showmap readpoint "
                        "stop-server readpoint getmapwnd close-window showmap getmapwnd readpoint");
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.out, "showmap: TRUE\n"
                     "readpoint: latitude 35.68123583333333, longitude 139.767125\n"
                     "stop-server: stopped DunlinSV.Map #1\n"
                     "readpoint: NULL\n" +
                         Utf8(u8"Message box: 取り込みに失敗しました。\n") +
                         "getmapwnd: \"Dunlin\" of C:\\Program Files\\Dunlin\\DunlinSV.exe (DunlinSV.Map #1)\n"
                         "close-window: closed DunlinSV.Map #1\n"
                         "showmap: TRUE\n"
                         "getmapwnd: \"Dunlin\" of C:\\Program Files\\Dunlin\\DunlinSV.exe (DunlinSV.Map #2)\n"
                         "readpoint: latitude 35.68123583333333, longitude 139.767125\n");
}

// The user closed the program's window while the program runs on: showing and going to a point answer FALSE with
// the no-answer message and move nothing; once the program has stopped, showing starts it again.
TEST_F(PinhostMapscript, DunlinWhoseWindowTheUserClosedWhileItRunsAnswersFalse) {
    const std::string noAnswer =
        Utf8(u8"Message box: Dunlinからの応答がありません。\nしばらくしてから再度実行してみてください。\n");
    Outcome o = Pinhost("--program dunlin-sv2 --program-log mapscript Dunlin showmap close-window showmap getmapwnd "
                        "gotopoint=35.5,139.25 ismapopen stop-server showmap getmapwnd");
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.out.substr(0, o.out.find("DunlinSV2.Map (")),
              "showmap: TRUE\n"
              "close-window: closed DunlinSV2.Map #1\n"
              "showmap: FALSE\n" + noAnswer +
              "getmapwnd: NULL\n"
              "gotopoint=35.5,139.25: FALSE\n" + noAnswer +
              "ismapopen: FALSE\n"
              "stop-server: stopped DunlinSV2.Map #1\n"
              "showmap: TRUE\n"
              "getmapwnd: \"Dunlin\" of C:\\Program Files\\Dunlin\\DunlinSV2.exe (DunlinSV2.Map #2)\n");
    EXPECT_EQ(o.out.find("MoveTo"), std::string::npos) << o.out;
}

// A started program that makes its window late is waited for, asked for its window at every reading until it has
// one, and is the map: the older version installed beside it is not started.
TEST_F(PinhostMapscript, DunlinTakesAStartedProgramWhoseWindowComesLate) {
    // One line for the run of polls, with its count.
    const std::string asked = "  get HwndMain (20 times)\n";
    for (const char* older : {"", " --program dunlin-sv"}) {
        SCOPED_TRACE(older);
        Outcome o = Pinhost(std::string("--program dunlin-sv2:window-made-late --program-window-after 20") + older +
                            " --program-log mapscript Dunlin showmap getmapwnd gotopoint=35.5,139.25");
        EXPECT_EQ(o.code, 0) << o.err;
        EXPECT_EQ(o.out, "showmap: TRUE\n"
                         "getmapwnd: \"Dunlin\" of C:\\Program Files\\Dunlin\\DunlinSV2.exe (DunlinSV2.Map #1)\n"
                         "gotopoint=35.5,139.25: TRUE\n"
                         "DunlinSV2.Map (started by the plug-in), window shown:\n" +
                             asked + "  MoveTo(BSTR \"35/30/0\", BSTR \"139/15/0\")\nProcessor clock read 20 times\n");
    }
    // Without a reading to make it at, the window never comes: after the ten seconds, the no-answer message.
    Outcome never = Pinhost("--program dunlin-sv2:window-made-late --program dunlin-sv --program-log mapscript Dunlin "
                            "showmap");
    EXPECT_EQ(never.out.rfind("showmap: FALSE\n" + Utf8(u8"Message box: Dunlinからの応答がありません。"), 0), 0u)
        << never.out;
    EXPECT_EQ(Count(never.out, "(started by the plug-in)"), 1u);
    EXPECT_EQ(Count(never.out, "DunlinSV.Map"), 0u);
    EXPECT_NE(never.out.find("Processor clock read 10001 times\n"), std::string::npos);
    EXPECT_NE(never.out.find("window not shown:\n  get HwndMain (10000 times)\nProcessor clock"), std::string::npos)
        << never.out;
}

// A program reached without a map to move answers FALSE with the no-answer message, starts no copy of itself and
// no other version: one that registered no running object, and one whose window the user closed while it runs.
TEST_F(PinhostMapscript, DunlinReachedWithoutAMapToMoveAnswersFalse) {
    const std::string noAnswer =
        Utf8(u8"Message box: Dunlinからの応答がありません。\nしばらくしてから再度実行してみてください。\n");
    ExpectExactly({
        {"--program dunlin-sv2:running:unregistered --program-log mapscript Dunlin gotopoint=35.5,139.25 showmap",
         "gotopoint=35.5,139.25: FALSE\n" + noAnswer + "showmap: FALSE\n" + noAnswer +
             "DunlinSV2.Map (already running), window shown:\nProcessor clock read 0 times\n"},
        {"--program dunlin-sv2:unregistered --program-log mapscript Dunlin showmap openmap=0 gotopoint=35.5,139.25",
         "showmap: TRUE\nopenmap=0: done\ngotopoint=35.5,139.25: FALSE\n" + noAnswer +
             "DunlinSV2.Map (started by the plug-in), window shown:\n  get HwndMain\nProcessor clock read 1 times\n"},
        {"--program dunlin-sv2:running --program dunlin-sv --program-log mapscript Dunlin close-window showmap",
         "close-window: closed DunlinSV2.Map #1\nshowmap: FALSE\n" + noAnswer +
             "DunlinSV2.Map (already running), window not shown:\n  get HwndMain\nProcessor clock read 0 times\n"},
    });
}

// The newest version's object has no HwndMain: that version is passed over and the older one is the map, shown,
// named by GetMapWnd and moved; nothing is asked of the newer one's object.
TEST_F(PinhostMapscript, DunlinGoesOnPastAVersionWhoseObjectHasNoHwndMain) {
    ExpectExactly({
        {"--program dunlin-sv2:no-hwndmain --program dunlin-sv --program-log mapscript Dunlin showmap getmapwnd "
         "gotopoint=35.5,139.25",
         "showmap: TRUE\n"
         "getmapwnd: \"Dunlin\" of C:\\Program Files\\Dunlin\\DunlinSV.exe (DunlinSV.Map #1)\n"
         "gotopoint=35.5,139.25: TRUE\n"
         "DunlinSV2.Map (started by the plug-in), window shown:\n"
         "DunlinSV.Map (started by the plug-in), window shown:\n"
         "  get HwndMain\n  MoveTo(BSTR \"35/30/0\", BSTR \"139/15/0\")\n"
         "Processor clock read 1 times\n"},
        {"--program dunlin-sv2:running:no-hwndmain --program dunlin-sv:running mapscript Dunlin showmap getmapwnd",
         "showmap: TRUE\ngetmapwnd: \"Dunlin\" of C:\\Program Files\\Dunlin\\DunlinSV.exe (DunlinSV.Map #1)\n"},
    });
}

// Crane and Dunlin with no --program have no program to reach: each step that needed one says so on its line; the
// steps that only look, and a web map's failure, say nothing of programs.
TEST_F(PinhostMapscript, ADesktopMapWithoutAProgramSaysNoneIsInstalled) {
    const std::string none = ": no --program was given, so no map program is installed\n";
    const std::string noAnswer = Utf8(u8"からの応答がありません。\nしばらくしてから再度実行してみてください。\n");
    ExpectExactly({
        {"mapscript Dunlin showmap ismapopen getmapwnd",
         "showmap: FALSE" + none + "ismapopen: FALSE\ngetmapwnd: NULL\n"},
        {"mapscript Crane showmap gotopoint=35,135",
         "showmap: FALSE" + none + "gotopoint=35,135: FALSE" + none + "Message box: Crane " + noAnswer},
        {"mapscript Kestrel readpoint", "readpoint: NULL\n"},
    });
}

// An AppPath that names a folder counts as not installed: no map to show, and a move finds no program.
TEST_F(PinhostMapscript, DunlinWhoseAppPathIsAFolderIsNotInstalled) {
    Outcome installed = Pinhost("--program dunlin-w3 mapscript Dunlin showmap");
    EXPECT_EQ(installed.out, "showmap: TRUE\n");
    Outcome o = Pinhost("--program dunlin-w3:apppath-dir mapscript Dunlin showmap gotopoint=35,135");
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.out, "showmap: FALSE\ngotopoint=35,135: FALSE\n" +
                         Utf8(u8"Message box: Dunlinからの応答がありません。\nしばらくしてから再度実行してみてください。\n"));
}

// The examples of the help run as they stand (from a folder holding examples/pages) and print a line a step.
TEST_F(PinhostMapscript, HelpShowsAnExampleForEachMapAndTheExamplesRun) {
    Outcome help = Pinhost("mapscript --help");
    ASSERT_EQ(help.code, 0) << help.err;
    fs::create_directories(dir / "examples");
    fs::copy(fs::path(PROJECT_SOURCE_DIR) / "examples" / "pages", dir / "examples" / "pages",
             fs::copy_options::recursive);
    std::istringstream lines(help.out);
    std::vector<std::string> shown;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  pinhost ", 0) != 0) continue;
        std::string command = line.substr(10);
        size_t verb = command.find("mapscript ");
        ASSERT_NE(verb, std::string::npos) << line;
        std::istringstream words(command.substr(verb + 10));
        std::string plugin, word;
        words >> plugin;
        shown.push_back(plugin);
        SCOPED_TRACE(command);
        Outcome o = Pinhost(command);
        EXPECT_EQ(o.code, 0) << o.err;
        EXPECT_EQ(o.err, "");
        size_t at = 0;
        while (words >> word && word != "--page") {
            at = o.out.find(word + ": ", at);
            ASSERT_NE(at, std::string::npos) << word << " in:\n" << o.out;
        }
    }
    for (const char* map : {"Heron", "Plover", "Egret", "Finch", "Wren", "Osprey", "Lark", "Robin", "Starling",
                            "Kestrel", "Crane", "Dunlin"})
        EXPECT_NE(std::find(shown.begin(), shown.end(), map), shown.end()) << map;
}
