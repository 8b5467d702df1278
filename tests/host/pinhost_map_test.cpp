// pinhost's map verbs as a person runs them, on the real map modules and the probe module whose map works.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pinhost_outcome.h"

namespace fs = std::filesystem;

namespace {

struct PinhostMap : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("pinhost_map_" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    Outcome Pinhost(const std::string& args, const std::string& map_dir = MAP_PLUGIN_DIR) {
        return RunAt(dir, args, map_dir);
    }

    // Each run as Pinhost makes it, several at a time, each in a folder of its own: under the sanitizers a start of
    // pinhost costs far more than what the run does.
    std::vector<Outcome> PinhostEach(const std::vector<std::string>& runs, const std::string& map_dir) {
        std::vector<Outcome> outcomes(runs.size());
        std::atomic<size_t> next{0};
        const auto work = [&] {
            for (size_t i; (i = next++) < runs.size();) {
                const fs::path own = dir / ("run" + std::to_string(i));
                fs::create_directories(own);
                outcomes[i] = RunAt(own, runs[i], map_dir);
            }
        };
        std::vector<std::thread> threads(std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
        for (std::thread& t : threads) t = std::thread(work);
        for (std::thread& t : threads) t.join();
        return outcomes;
    }

private:
    static Outcome RunAt(const fs::path& folder, const std::string& args, const std::string& map_dir) {
        return RunIn(folder, "PINHOST_MAP_PLUGIN_DIR='" + map_dir + "' '" + PINHOST + "' --registry '" +
                                 (folder / "registry.reg").string() + "' " + args);
    }
};

}  // namespace

TEST_F(PinhostMap, ListsTheTwelveWithIdentityAndCapabilities) {
    Outcome o = Pinhost("maps");
    ASSERT_EQ(o.code, 0) << o.err;
    const char* lines[] = {
        "Heron     Heron         show, read, write  2271D432-2001-47F2-824D-E1CFF719EB64\n",
        "Plover    いつもNAVI    show, read, write  F44C80C1-BEB8-4659-988E-2B0185C07A8D\n",
        "Finch     MAPPLE        show, read, write  9A428118-18FA-42A2-9E1E-E52E8BB79B91\n",
        "Kestrel   Kestrel       show, read, write  AA87216F-D2F5-4C1A-BFCC-130602269989\n",
        "Crane     Crane         read, write        86B0CA09-B5D5-44C6-A1FB-4CE395F9367B\n",
        "Dunlin    Dunlin        read, write        A62EFA60-4AB3-4ED5-96FA-962939450BB7\n",
    };
    // pinhost prints UTF-8; this source's literals are CP932, so the Japanese name is matched by its UTF-8 bytes.
    for (std::string line : lines) {
        size_t at = line.find("\x82\xA2\x82\xC2\x82\xE0");  // いつも in CP932
        if (at != std::string::npos) line.replace(at, 6, "\xE3\x81\x84\xE3\x81\xA4\xE3\x82\x82");
        EXPECT_NE(o.out.find(line), std::string::npos) << line << "\nin:\n" << o.out;
    }
    int rows = 0;
    for (char c : o.out) rows += c == '\n';
    EXPECT_EQ(rows, 13);  // a header and the twelve
}

TEST_F(PinhostMap, VerbsAnswerWithExitCodeAndReason) {
    struct Case {
        const char* args;
        int code;
        const char* out;
        const char* err;
    } cases[] = {
        {"--help", 0, "gotopoint", ""},
        {"gotopoint --help", 0, "usage: pinhost gotopoint PLUGIN LATITUDE LONGITUDE [--read] [--page FILE]", ""},
        {"gotopoint Osprey 35", 2, "", "pinhost: missing arguments"},
        {"gotopoint Osprey north 135", 2, "", "pinhost: latitude \"north\" is not a number in decimal degrees"},
        {"showmap Nowhere", 1, "", "pinhost: no plug-in \"Nowhere\""},
        // Crane's desktop map has no program to reach without --program.
        {"readpoint Crane", 1, "",
         "pinhost: Crane read no point from its map: no --program was given, so no map program is installed\n"},
        // A fresh run has no browser window: a web map reads nothing, and says nothing about it.
        {"readpoint Osprey", 1, "", "pinhost: Osprey read no point from its map\n"},
        {"readpoint Osprey --page missing.page", 2, "",
         "pinhost: --page missing.page: cannot read it (No such file or directory)\n"},
        {"mapoptions Kestrel --save", 0, "No option page.\n", ""},
        {"mapoptions mapple", 0, "combo\t1203\t\"500\"\n", ""},  // by display name, any case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Outcome o = Pinhost(c.args);
        EXPECT_EQ(o.code, c.code) << o.err;
        EXPECT_NE(o.out.find(c.out), std::string::npos) << o.out;
        EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
    }
    EXPECT_FALSE(fs::exists(dir / "registry.reg"));  // nothing was stored
}

TEST_F(PinhostMap, AWorkingMapShowsMovesAndReadsBack) {
    const std::string probe_dir = fs::path(MAP_PROBE).parent_path().string();
    Outcome shown = Pinhost("showmap map_probe", probe_dir);
    EXPECT_EQ(shown.code, 0) << shown.err;
    EXPECT_EQ(shown.out, "Shown: the map of map_probe\n");
    Outcome moved = Pinhost("gotopoint map_probe 35.681236 139.767125 --read", probe_dir);
    EXPECT_EQ(moved.code, 0) << moved.err;
    EXPECT_EQ(moved.out,
              "Moved: the map of map_probe to latitude 35.681236, longitude 139.767125\n"
              "Map centre: latitude 35.681236, longitude 139.767125\n");
    // South and west are negative numbers, not options.
    Outcome south = Pinhost("gotopoint map_probe -33.8 -151.2 --read", probe_dir);
    EXPECT_EQ(south.code, 0) << south.err;
    EXPECT_EQ(south.out,
              "Moved: the map of map_probe to latitude -33.8, longitude -151.2\n"
              "Map centre: latitude -33.8, longitude -151.2\n");
    // Crane without its program refuses the move.
    Outcome refused = Pinhost("gotopoint Crane 35 139");
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.err,
              "pinhost: Crane did not move its map: no --program was given, so no map program is installed\n");
    // A fresh process has a closed map: nothing to read.
    Outcome read = Pinhost("readpoint map_probe", probe_dir);
    EXPECT_EQ(read.code, 1);
    EXPECT_EQ(read.err, "pinhost: map_probe read no point from its map\n");
}

// gotopoint LAT LON and mapscript's gotopoint=LAT,LON read a position alike: decimal degrees within the ranges,
// both ends included; anything else is refused on one line, exit 2, before the plug-in sees it.
TEST_F(PinhostMap, PositionsAreDecimalDegreesWithinTheirRanges) {
    const std::string probe_dir = fs::path(MAP_PROBE).parent_path().string();
    const std::string huge = "1" + std::string(400, '0');
    struct Case {
        std::string lat, lon;
        bool accepted;
        std::string result;  // the position as printed, or the reason after "pinhost: "
    } cases[] = {
        {"90", "180", true, "latitude 90, longitude 180"},
        {"-90", "-180", true, "latitude -90, longitude -180"},
        {"90.000", "-180.0", true, "latitude 90, longitude -180"},
        {"0090", "0180", true, "latitude 90, longitude 180"},
        {"+35.5", "139.75", true, "latitude 35.5, longitude 139.75"},
        {"-33.8", "-151.2", true, "latitude -33.8, longitude -151.2"},
        {"-.5", "35.", true, "latitude -0.5, longitude 35"},
        {"89.999999", "179.999999", true, "latitude 89.999999, longitude 179.999999"},
        {"90.000001", "0", false, "latitude \"90.000001\" lies outside -90 to 90"},
        {"-90.5", "0", false, "latitude \"-90.5\" lies outside -90 to 90"},
        {"91", "0", false, "latitude \"91\" lies outside -90 to 90"},
        {"100", "0", false, "latitude \"100\" lies outside -90 to 90"},
        {"0", "180.5", false, "longitude \"180.5\" lies outside -180 to 180"},
        {"0", "-181", false, "longitude \"-181\" lies outside -180 to 180"},
        {"0", "1000", false, "longitude \"1000\" lies outside -180 to 180"},
        // Past the end, though it reads as 180.0 in a double.
        {"0", "180.0000000000000000001", false, "longitude \"180.0000000000000000001\" lies outside -180 to 180"},
        {huge, "0", false, "latitude \"" + huge + "\" lies outside -90 to 90"},
        {"0x23", "135", false, "latitude \"0x23\" is not a number in decimal degrees"},
        {"35", "0x87", false, "longitude \"0x87\" is not a number in decimal degrees"},
        {"1e300", "135", false, "latitude \"1e300\" is not a number in decimal degrees"},
        {"3.5e1", "135", false, "latitude \"3.5e1\" is not a number in decimal degrees"},
        {"inf", "135", false, "latitude \"inf\" is not a number in decimal degrees"},
        {"35", "nan", false, "longitude \"nan\" is not a number in decimal degrees"},
        {"35.5abc", "135", false, "latitude \"35.5abc\" is not a number in decimal degrees"},
        {"91x", "0", false, "latitude \"91x\" is not a number in decimal degrees"},
        {"35", "135 ", false, "longitude \"135 \" is not a number in decimal degrees"},
        {" 35", "135", false, "latitude \" 35\" is not a number in decimal degrees"},
        {"35", "1.2.3", false, "longitude \"1.2.3\" is not a number in decimal degrees"},
        {".", "135", false, "latitude \".\" is not a number in decimal degrees"},
        {"+-1", "135", false, "latitude \"+-1\" is not a number in decimal degrees"},
        {"", "135", false, "latitude \"\" is not a number in decimal degrees"},
    };
    const std::string reason_tail = " (digits, an optional sign and fraction)";
    // The verb takes one position a run. A script takes every accepted position in one run, each step read back at
    // once; a refused step refuses its whole script, so each of those runs alone.
    const auto step_of = [](const Case& c) { return "gotopoint=" + c.lat + "," + c.lon; };
    std::vector<std::string> runs;
    std::string accepted_script = "mapscript map_probe";
    for (const Case& c : cases) {
        runs.push_back("gotopoint map_probe '" + c.lat + "' '" + c.lon + "'");
        if (c.accepted) accepted_script += " '" + step_of(c) + "' readpoint";
        else runs.push_back("mapscript map_probe '" + step_of(c) + "' readpoint");
    }
    runs.push_back(accepted_script);
    const std::vector<Outcome> outcomes = PinhostEach(runs, probe_dir);
    const Outcome& batch = outcomes.back();
    EXPECT_EQ(batch.code, 0) << batch.err;
    std::istringstream batch_lines(batch.out);
    size_t run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("latitude '" + c.lat + "', longitude '" + c.lon + "'");
        const std::string step = step_of(c);
        const Outcome& verb = outcomes[run++];
        if (c.accepted) {
            EXPECT_EQ(verb.code, 0) << verb.err;
            EXPECT_EQ(verb.out, "Moved: the map of map_probe to " + c.result + "\n");
            std::string moved, read;
            std::getline(batch_lines, moved);
            std::getline(batch_lines, read);
            EXPECT_EQ(moved + "\n" + read + "\n", step + ": TRUE\nreadpoint: " + c.result + "\n");
            continue;
        }
        const Outcome& script = outcomes[run++];
        const std::string tail = c.result.find("decimal") != std::string::npos ? reason_tail : "";
        EXPECT_EQ(verb.code, 2);
        EXPECT_EQ(verb.out, "");
        EXPECT_EQ(verb.err, "pinhost: " + c.result + tail + "\n");
        EXPECT_EQ(script.code, 2);
        EXPECT_EQ(script.out, "");
        EXPECT_EQ(script.err, "pinhost: step " + step + ": " + c.result + tail + "\n");
    }
    std::string rest;
    EXPECT_FALSE(std::getline(batch_lines, rest)) << "the script printed more: " << rest;
}

// --page names a file that is read whole before anything runs; a folder, a name that leads nowhere or a file the
// user may not read is refused on one line with exit 2, by every verb that takes a page.
TEST_F(PinhostMap, PageThatCannotBeReadIsRefusedByEveryVerb) {
    fs::create_directories(dir / "folder.page");
    fs::create_symlink(dir / "nowhere.page", dir / "dangling.page");
    std::ofstream(dir / "good.page") << "title ok\n";
    std::ofstream(dir / "bad.page") << "title ok\nanswer 42\n";
    std::ofstream(dir / "locked.page") << "title ok\n";
    fs::permissions(dir / "locked.page", fs::perms::none);
    // Root reads a mode-000 file; the page must then be taken as the system lets it be read.
    const bool locked_readable = ::access((dir / "locked.page").c_str(), R_OK) == 0;
    struct Page {
        const char* name;
        bool accepted;
        const char* reason;
    } pages[] = {
        {"good.page", true, ""},
        {"folder.page", false, ": cannot read it (Is a directory)\n"},
        {"dangling.page", false, ": cannot read it (No such file or directory)\n"},
        {"bad.page", false, ": line 2: unknown keyword\n"},
        {"locked.page", locked_readable, ": cannot read it (Permission denied)\n"},
    };
    const char* verbs[] = {"showmap Osprey", "readpoint Osprey", "gotopoint Osprey 35 135", "mapscript Osprey showmap"};
    for (const Page& p : pages) {
        for (const char* verb : verbs) {
            SCOPED_TRACE(std::string(verb) + " --page " + p.name);
            Outcome o = Pinhost(std::string(verb) + " --page " + p.name);
            if (p.accepted) {
                EXPECT_NE(o.out.find("Browser: http://osprey.maps.example/maps/"), std::string::npos) << o.err;
                continue;
            }
            EXPECT_EQ(o.code, 2);
            EXPECT_EQ(o.out, "");
            EXPECT_EQ(o.err, std::string("pinhost: --page ") + p.name + p.reason);
        }
    }
}

TEST_F(PinhostMap, OptionPageIsShownTypedIntoAndSavedWithTheDisplayName) {
    const std::string probe_dir = fs::path(MAP_PROBE).parent_path().string();
    Outcome o = Pinhost("mapoptions map_probe 1203=14 --save", probe_dir);
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.out, "Map page (dialog 384):\n  edit\t1203\t\"14\"\n");
    std::string reg = Slurp(dir / "registry.reg");
    EXPECT_NE(reg.find("\"DisplayName\"=\"Probe\""), std::string::npos) << reg;
    EXPECT_NE(reg.find("\"Applies\"=dword:00000001"), std::string::npos) << reg;
    Outcome bad = Pinhost("mapoptions map_probe 999=1", probe_dir);
    EXPECT_EQ(bad.code, 1);
    EXPECT_EQ(bad.err, "pinhost: no control 999 on the pages\n");
}

// Without --registry the settings go where the README says, $XDG_CONFIG_HOME/pinhost/registry.reg or else
// ~/.config/pinhost/registry.reg, the folders made on the way in a fresh home; the next run reads them there.
TEST_F(PinhostMap, DefaultSettingsFileFollowsTheHomeFolder) {
    const std::string probe_dir = fs::path(MAP_PROBE).parent_path().string();
    struct Case {
        const char* env;   // what env sets for pinhost, in the test folder
        const char* file;  // where the settings must land
    } cases[] = {
        {"-u XDG_CONFIG_HOME HOME=\"$PWD/home\"", "home/.config/pinhost/registry.reg"},
        {"HOME=\"$PWD/home2\" XDG_CONFIG_HOME=\"$PWD/xdg\"", "xdg/pinhost/registry.reg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env);
        // The probe counts in the registry how often its page was applied: twice only when the second run read
        // what the first one saved.
        const std::string run = std::string("env ") + c.env + " PINHOST_MAP_PLUGIN_DIR='" + probe_dir + "' '" +
                                PINHOST + "' mapoptions map_probe --save";
        for (int i = 0; i < 2; ++i) {
            Outcome saved = RunIn(dir, run);
            ASSERT_EQ(saved.code, 0) << saved.err;
        }
        const std::string reg = Slurp(dir / c.file);
        EXPECT_NE(reg.find("\"DisplayName\"=\"Probe\""), std::string::npos) << c.file << ":\n" << reg;
        EXPECT_NE(reg.find("\"Applies\"=dword:00000002"), std::string::npos) << c.file << ":\n" << reg;
    }
    EXPECT_FALSE(fs::exists(dir / "home2" / ".config"));  // XDG_CONFIG_HOME wins over the home folder
    EXPECT_FALSE(fs::exists(dir / "pinhost-registry.reg"));
}

// A web map against the stand-in browser: the start page, the URL of a point, the point read back from what the
// page answers (WGS 84 in, Tokyo datum out), a failed read with the plug-in's message, and the zoom page.
TEST_F(PinhostMap, AWebMapShowsMovesReadsBackAndKeepsItsZoom) {
    std::ofstream(dir / "osprey.page") << "# the page's answers, WGS 84\n"
                                          "eval map.get_map().getCenter().longitude;\tr8\t134.997218\n"
                                          "eval map.get_map().getCenter().latitude;\tr8\t35.003216\n";
    Outcome shown = Pinhost("showmap Osprey");
    EXPECT_EQ(shown.code, 0) << shown.err;
    EXPECT_EQ(shown.out, "Shown: the map of Osprey\nBrowser: http://osprey.maps.example/maps/\n");

    Outcome moved = Pinhost("gotopoint Osprey 35 135 --read --page osprey.page");
    EXPECT_EQ(moved.code, 0) << moved.err;
    EXPECT_EQ(moved.out,
              "Moved: the map of Osprey to latitude 35, longitude 135\n"
              "Browser: http://osprey.maps.example/maps/?cp=35.003216~134.997218&lvl=18\n"
              "Map centre: latitude 34.999999947576555, longitude 135.00000017704485\n");

    Outcome read = Pinhost("readpoint Osprey --page osprey.page");
    EXPECT_EQ(read.code, 0) << read.err;
    EXPECT_EQ(read.out, "Browser: http://osprey.maps.example/maps/\n"
                        "Map centre: latitude 34.999999947576555, longitude 135.00000017704485\n");

    // Heron's page does not answer these expressions: its own message, and no point.
    Outcome failed = Pinhost("readpoint Heron --page osprey.page");
    EXPECT_EQ(failed.code, 1);
    // pinhost prints UTF-8; a u8 literal keeps these bytes out of the CP932 conversion.
    EXPECT_EQ(failed.out, reinterpret_cast<const char*>(
                              u8"Browser: http://heron.maps.example/\n"
                              u8"Message box: 取り込みに失敗しました。\n\n地図上に地点が設定された状態で実行してください。\n"
                              u8"(スポット情報の地図などからは取り込みはできません。)\n"));
    EXPECT_EQ(failed.err, "pinhost: Heron read no point from its map\n");
    Outcome logged = Pinhost("--program-log readpoint Heron --page osprey.page");
    EXPECT_EQ(logged.out, failed.out);  // the message box once

    Outcome zoom = Pinhost("mapoptions Osprey 1203=14 --save");
    EXPECT_EQ(zoom.code, 0) << zoom.err;
    EXPECT_NE(zoom.out.find("combo\t1203\t\"14\"\n"), std::string::npos) << zoom.out;
    std::string reg = Slurp(dir / "registry.reg");
    EXPECT_NE(reg.find("\"Zoom\"=\"14\""), std::string::npos) << reg;
    Outcome zoomed = Pinhost("gotopoint Osprey 35 135");
    EXPECT_NE(zoomed.out.find("Browser: http://osprey.maps.example/maps/?cp=35.003216~134.997218&lvl=14\n"),
              std::string::npos)
        << zoomed.out;
    Outcome defaults = Pinhost("mapoptions Osprey --defaults");
    EXPECT_NE(defaults.out.find("combo\t1203\t\"18\"\n"), std::string::npos) << defaults.out;
    Outcome saved = Pinhost("mapoptions Osprey 1203=9 --apply");
    EXPECT_NE(saved.out.find("combo\t1203\t\"9\"\n"), std::string::npos) << saved.out;
    EXPECT_NE(Slurp(dir / "registry.reg").find("\"Zoom\"=\"14\""), std::string::npos) << "an apply alone stores nothing";
}

// info shows a map plug-in as it shows a data one, each with the version resource of its file.
TEST_F(PinhostMap, InfoShowsTheVersionOfADataOrAMapPlugIn) {
    Outcome map = Pinhost("info Plover");
    ASSERT_EQ(map.code, 0) << map.err;
    EXPECT_NE(map.out.find("Show map:       yes\n"), std::string::npos) << map.out;
    EXPECT_NE(map.out.find(reinterpret_cast<const char*>(u8"Version:        language 0x0411, code page 1200\n"
                                                         u8"  FileVersion       1.0.91.1\n"
                                                         u8"  ProductVersion    1.0.91.1\n"
                                                         u8"  FileDescription   PinloreMapmaker Plugin\n"
                                                         u8"  InternalName      Plover.dll\n"
                                                         u8"  OriginalFilename  Plover.dll\n"
                                                         u8"  ProductName       いつもNAVI Plugin\n"
                                                         u8"  Fixed info        file 1.0.91.1, product 1.0.91.1\n")),
              std::string::npos)
        << map.out;

    Outcome data = Pinhost("info Willow");
    ASSERT_EQ(data.code, 0) << data.err;
    EXPECT_NE(data.out.find("Display name:   Pioneer V01\n"), std::string::npos) << data.out;
    EXPECT_NE(data.out.find("  InternalName      Willow.dll\n"), std::string::npos) << data.out;
    EXPECT_NE(data.out.find("  ProductName       Pioneer V02 Plugin\n"
                            "  Fixed info        file 1.0.100.3, product 1.0.100.3\n"),
              std::string::npos)
        << data.out;

    Outcome none = Pinhost("info Nowhere");
    EXPECT_EQ(none.code, 1);
    EXPECT_NE(none.err.find("pinhost: no plug-in \"Nowhere\""), std::string::npos) << none.err;
}
