// The ten web maps through their real modules and the stand-in browser: the URLs they send the browser to, the
// read-back of the map's centre, the zoom page and its settings, and a browser window the user closed.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "com_standin/com_standin.h"
#include "map_deliverables.h"
#include "map_fixture.h"
#include "ui/headless.h"
#include "ui/win_ui.h"

// glibc's newlocale keeps the LOCPATH list it parses; that is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\nleak:__argz_create_sep\n"; }

using com_standin::ScriptValue;
using pinlore::host::MapPlugin;

namespace {

// The module path of the named service in the deliverable table, or null for a name that is not
// listed.
const char* PathOf(const char* name) {
    for (const MapDeliverablePath& d : kMapDeliverables)
        if (std::strcmp(d.name, name) == 0) return d.path;
    return nullptr;
}

// The datum conversion written out from its definition.
void Wgs84ToTokyo(double& lat, double& lon) {
    // Both results are computed from the values passed in, never from a latitude already changed.
    // Worked: 35.003216/134.997218 comes back to about 34.99999994/135.0000002, the 35/135 the
    // position URLs started from.
    const double a = lat, o = lon;
    lat = a + 0.00010696 * a - 0.000017467 * o - 0.004602;
    lon = o + 0.000046047 * a + 0.000083049 * o - 0.010041;
}

// The message that a failed read-back shows.
const std::string kFailure = "取り込みに失敗しました。\n\n地図上に地点が設定された状態で実行してください。";
// Heron's failure message is the same text with one more line added.
const std::string kHeronFailure = kFailure + "\n(スポット情報の地図などからは取り込みはできません。)";
// The root used for the web maps' settings in these tests; the DisplayName check below reads under
// it, and StoredZoom and StoreRaw build their keys from it.
constexpr const char* kRoot = "Software\\Pinlore\\PinloreMapmaker";

struct WebMap : MapFixture {
    // com_standin is installed before any module loads, and the message box log is cleared, so
    // each test sees only its own boxes.
    void SetUp() override {
        MapFixture::SetUp();
        com_standin::Install();
        ui::ClearMessageBoxLog();
    }
    void TearDown() override {
        // The module is unloaded before its frame goes and before com_standin is reset, so the
        // apartment depth can be checked for balance and the object and BSTR counts can reach
        // zero.
        plugin.reset();
        if (frame) DestroyWindow(frame);
        EXPECT_EQ(com::ApartmentDepth(), 0) << "unloading balances the plug-in's CoInitialize";
        com_standin::Reset();
        EXPECT_EQ(com::LiveObjectCount(), 0);
        EXPECT_EQ(com::LiveBstrCount(), 0);
        ui::ClearMessageBoxLog();
        MapFixture::TearDown();
    }
    // Loads the named service and initialises it with the fixture host's table; the entries
    // returned last as long as plugin does.
    const MapDllFunction& Open(const char* name) {
        plugin = Load(PathOf(name));
        EXPECT_TRUE(plugin);
        plugin->Initialize(host.Table());
        return plugin->Entries();
    }
    // The frame and the option page under it are made on first use; later calls return the same
    // page until the module or the frame is replaced.
    HWND Page() {
        if (!frame) frame = CreateWindowExA(0, "Settings", "", WS_OVERLAPPED, 0, 0, 600, 400, nullptr, nullptr,
                                            nullptr, nullptr);
        const MapDllFunction& t = plugin->Entries();
        if (t.GetOptionPageWnd() == nullptr) {
            EXPECT_TRUE(t.CreateOptionPage(frame));
        }
        return t.GetOptionPageWnd();
    }
    std::string ZoomShown() {
        char text[256] = {};
        // Control 1203 is the zoom box on each service's page.
        GetDlgItemTextA(Page(), 1203, text, sizeof text);
        return text;
    }
    void TypeZoom(const char* zoom) { SetWindowTextA(GetDlgItem(Page(), 1203), zoom); }
    std::string LastUrl() {
        const auto& n = com_standin::Calls().navigations;
        return n.empty() ? std::string() : n.back().url;
    }
    // Moves the map through the host wrapper and answers the URL the browser was sent to last, or
    // an empty string if there was none.
    std::string GotoUrl(double lat, double lon) {
        EXPECT_TRUE(plugin->WritePoint({lat, lon}));
        return LastUrl();
    }
    // The zoom stored as a string under the service's SetPosition subkey, if there is one.
    static std::optional<std::string> StoredZoom(const char* guid) {
        platform::RegistryKey key;
        if (!key.Open(HKEY_CURRENT_USER, (std::string(kRoot) + "\\Option\\MapPlugin\\" + guid + "\\SetPosition").c_str()))
            return std::nullopt;
        CString value;
        if (!key.ReadString("Zoom", value)) return std::nullopt;
        return std::string(static_cast<LPCSTR>(value));
    }
    // Writes a raw value of any type, so tests can store what the page itself never would; the
    // size given for a REG_SZ counts its terminating NUL.
    static void StoreRaw(const char* guid, const char* name, DWORD type, const void* data, DWORD size) {
        platform::RegistryKey key;
        ASSERT_TRUE(key.Create(HKEY_CURRENT_USER,
                               (std::string(kRoot) + "\\Option\\MapPlugin\\" + guid + "\\SetPosition").c_str()));
        ASSERT_EQ(RegSetValueExA(key.Handle(), name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    }
    std::vector<std::string> Messages() {
        std::vector<std::string> texts;
        for (const auto& m : ui::MessageBoxLog()) texts.push_back(m.text);
        return texts;
    }

    std::unique_ptr<MapPlugin> plugin;
    HWND frame = nullptr;
};

constexpr const char* kOspreyGuid = "78533B1D-B8EC-43BF-B14E-0A79B7B9AD1F";

// ---- Position URLs ----------------------------------------------------------------------------------------

struct UrlCase {
    // The service's name as listed in kMapDeliverables.
    const char* service;
    // The point passed to WritePoint. Plover and Kestrel write milliseconds of arc, truncated:
    // 35.681236 × 3600000 = 128452449.6 becomes 128452449, and 139.7671251 gives 503161650.36,
    // which becomes 503161650. Finch writes the same products without truncating. Kestrel's 600
    // gives 2160000000, more than 2147483647.
    double lat, lon;
    const char* zoom;  // nullptr: the default; otherwise typed into the zoom page and applied
    const char* url;
};

// Worked examples: Heron 35.6812/139.7671; the seconds without carry at 35.9999999; Plover and Kestrel at
// 35.681236/139.7671251 (products truncated); Finch at 35.5/139.75 and 139.7671251; Osprey at 35/135. 34.997
// crosses the 35th parallel only in WGS 84.
const UrlCase kUrls[] = {
    {"Heron", 35.6812, 139.7671, nullptr, "http://heron.maps.example/index.cgi?MAP=E139.46.1.6N35.40.52.3&ZM=12"},
    {"Heron", 35.9999999, 139.0, nullptr, "http://heron.maps.example/index.cgi?MAP=E139.0.0.0N35.59.60.0&ZM=12"},
    {"Heron", 34.997, 135.0, nullptr, "http://heron.maps.example/index.cgi?MAP=E135.0.0.0N34.59.49.2&ZM=12"},
    {"Heron", 35.0, 135.0, "14", "http://heron.maps.example/index.cgi?MAP=E135.0.0.0N35.0.0.0&ZM=14"},
    {"Heron", 35.0, 135.0, "a b&c=d", "http://heron.maps.example/index.cgi?MAP=E135.0.0.0N35.0.0.0&ZM=a%20b%26c%3Dd"},
    {"Wren", 35.6812, 139.7671, nullptr, "http://wren.maps.example/map.php?MAP=E139.46.1.6N35.40.52.3&ZM=12"},
    {"Wren", 35.9999999, 139.0, nullptr, "http://wren.maps.example/map.php?MAP=E139.0.0.0N35.59.60.0&ZM=12"},
    {"Wren", 35.0, 135.0, "$E$N", "http://wren.maps.example/map.php?MAP=E135.0.0.0N35.0.0.0&ZM=%24E%24N"},
    {"Plover", 35.681236, 139.7671251, nullptr, "http://plover.maps.example/map/top_z/128452449_503161650_15//"},
    {"Plover", 35.9999999, 139.0, nullptr, "http://plover.maps.example/map/top_z/129599999_500400000_15//"},
    {"Plover", 34.997, 135.0, nullptr, "http://plover.maps.example/map/top_z/125989200_486000000_15//"},
    {"Plover", 35.0, 135.0, "", "http://plover.maps.example/map/top_z/126000000_486000000_//"},
    {"Plover", 35.0, 135.0, "ズ", "http://plover.maps.example/map/top_z/126000000_486000000_%83%59//"},
    {"Egret", 35.681236, 139.7671251, nullptr, "http://egret.maps.example/m/35.681236_139.767125_10"},
    {"Egret", 35.9999999, 139.0, nullptr, "http://egret.maps.example/m/36.000000_139.000000_10"},
    {"Egret", 35.0, 135.0, "14", "http://egret.maps.example/m/35.000000_135.000000_14"},
    {"Egret", 35.0, 135.0, "%s/x?y#z", "http://egret.maps.example/m/35.000000_135.000000_%25s%2Fx%3Fy%23z"},
    {"Finch", 35.5, 139.75, nullptr, "http://finch.maps.example/map/map.aspx?q=_cdn-x503100000y127800000_scl-500"},
    {"Finch", 35.681236, 139.7671251, nullptr,
     "http://finch.maps.example/map/map.aspx?q=_cdn-x503161650.36y128452449.6_scl-500"},
    {"Finch", 35.9999999, 139.0, nullptr,
     "http://finch.maps.example/map/map.aspx?q=_cdn-x500400000y129599999.64_scl-500"},
    {"Finch", 35.0, 135.0, "1000", "http://finch.maps.example/map/map.aspx?q=_cdn-x486000000y126000000_scl-1000"},
    {"Osprey", 35.0, 135.0, nullptr, "http://osprey.maps.example/maps/?cp=35.003216~134.997218&lvl=18"},
    {"Osprey", 35.6812, 139.7671, nullptr, "http://osprey.maps.example/maps/?cp=35.684426~139.763891&lvl=18"},
    {"Osprey", 34.997, 135.0, nullptr, "http://osprey.maps.example/maps/?cp=35.000216~134.997218&lvl=18"},
    {"Osprey", 35.0, 135.0, "14", "http://osprey.maps.example/maps/?cp=35.003216~134.997218&lvl=14"},
    {"Osprey", 35.0, 135.0, "a b&c=d", "http://osprey.maps.example/maps/?cp=35.003216~134.997218&lvl=a%20b%26c%3Dd"},
    {"Lark", 35.0, 135.0, nullptr, "http://lark.maps.example/?flag=link&addr=&lat=35.003216&lng=134.997218&zoom=18"},
    {"Lark", 34.997, 135.0, nullptr, "http://lark.maps.example/?flag=link&addr=&lat=35.000216&lng=134.997218&zoom=18"},
    {"Lark", 35.0, 135.0, "16.5", "http://lark.maps.example/?flag=link&addr=&lat=35.003216&lng=134.997218&zoom=16.5"},
    {"Robin", 35.0, 135.0, nullptr, "http://robin.maps.example/maps?hl=ja&ie=UTF8&ll=35.003216,134.997218&z=18"},
    {"Robin", 35.681236, 139.7671251, nullptr,
     "http://robin.maps.example/maps?hl=ja&ie=UTF8&ll=35.684462,139.763916&z=18"},
    {"Robin", 35.0, 135.0, "~_-", "http://robin.maps.example/maps?hl=ja&ie=UTF8&ll=35.003216,134.997218&z=~_-"},
    {"Starling", 35.0, 135.0, nullptr, "http://starling.maps.example/maps?lat=35.003216&lon=134.997218&zoom=19"},
    {"Starling", 35.9999999, 139.0, nullptr,
     "http://starling.maps.example/maps?lat=36.003179&lon=138.996840&zoom=19"},
    {"Starling", 35.0, 135.0, "ズ", "http://starling.maps.example/maps?lat=35.003216&lon=134.997218&zoom=%83%59"},
    {"Kestrel", 35.681236, 139.7671251, nullptr, "http://kestrel.maps.example/?ctl=0190&lat=128452449&lon=503161650"},
    {"Kestrel", 35.0, 135.0, nullptr, "http://kestrel.maps.example/?ctl=0190&lat=126000000&lon=486000000"},
    {"Kestrel", 34.997, 135.0, nullptr, "http://kestrel.maps.example/?ctl=0190&lat=125989200&lon=486000000"},
    // Beyond a 32-bit integer: written in full, never wrapped.
    {"Kestrel", 600.0, -600.0, nullptr, "http://kestrel.maps.example/?ctl=0190&lat=2160000000&lon=-2160000000"},
    {"Plover", -596.6, 0.0000001, nullptr, "http://plover.maps.example/map/top_z/-2147760000_0_15//"},
    // Less than one millisecond of arc west or south truncates to 0, never to "-0".
    {"Plover", -0.0000001, -0.0000002, nullptr, "http://plover.maps.example/map/top_z/0_0_15//"},
    {"Kestrel", -0.0000001, -0.0000002, nullptr, "http://kestrel.maps.example/?ctl=0190&lat=0&lon=0"},
};

// Rows for one service run together, and the module is reloaded, with a fresh frame and page, only
// when the service changes. A zoom applied stays in force for the later rows of that run, so the
// rows expecting the default come first in each run.
TEST_F(WebMap, PositionUrlsOfEveryServiceAtItsPointsAndZooms) {
    std::string loaded;
    for (const UrlCase& c : kUrls) {
        SCOPED_TRACE(std::string(c.service) + " " + std::to_string(c.lat) + " " + (c.zoom ? c.zoom : "(default)"));
        if (loaded != c.service) {
            plugin.reset();
            // The old frame held the unloaded module's page; Page makes a new frame when a zoom is
            // next typed.
            if (frame) {
                DestroyWindow(frame);
            }
            frame = nullptr;
            Open(c.service);
            loaded = c.service;
        }
        if (c.zoom) {
            TypeZoom(c.zoom);
            // Applied without saving, so nothing reaches the registry between rows.
            plugin->Entries().ApplyOptionSettings(FALSE);
            EXPECT_EQ(ZoomShown(), c.zoom) << "the zoom itself is kept as typed";
        }
        EXPECT_EQ(GotoUrl(c.lat, c.lon), c.url);
    }
}

TEST_F(WebMap, StartPagesAndTheFirstNavigation) {
    const std::pair<const char*, const char*> kHomes[] = {
        {"Heron", "http://heron.maps.example/"},
        {"Plover", "http://plover.maps.example/"},
        {"Egret", "http://egret.maps.example/"},
        {"Finch", "http://finch.maps.example/map/map.aspx"},
        {"Wren", "http://wren.maps.example/map.php"},
        {"Osprey", "http://osprey.maps.example/maps/"},
        {"Lark", "http://lark.maps.example/"},
        {"Robin", "http://robin.maps.example/maps?hl=ja&ie=UTF8"},
        {"Starling", "http://starling.maps.example/maps?"},
        {"Kestrel", "http://kestrel.maps.example"},
    };
    // The first ShowMap of each service opens one visible browser and sends it to the service's
    // home with flags 0 and no post data; before that the map is closed and has no window.
    for (auto [name, home] : kHomes) {
        SCOPED_TRACE(name);
        const MapDllFunction& t = Open(name);
        EXPECT_FALSE(t.IsMapOpen());
        EXPECT_EQ(t.GetMapWnd(), nullptr);
        EXPECT_TRUE(t.ShowMap());
        EXPECT_EQ(LastUrl(), home);
        EXPECT_TRUE(t.IsMapOpen());
        // The map window is the browser's own frame.
        EXPECT_EQ(t.GetMapWnd(), com_standin::LastBrowser()->Frame());
        EXPECT_TRUE(com_standin::LastBrowser()->Visible());
        const auto& n = com_standin::Calls().navigations.back();
        EXPECT_EQ(n.flagsType, VT_I4);
        EXPECT_EQ(n.flags, 0);
        EXPECT_EQ(n.postType, VT_EMPTY);
        // Unloaded before the next service, so each one starts without a browser.
        plugin.reset();
    }
}

TEST_F(WebMap, TheServiceHostComesFromTheSettingWhenOneIsStored) {
    platform::RegistryKey key;
    // Osprey's key is created before the module loads, so Initialize finds the stored host, port
    // included, which then replaces the built-in host in both the home page and the position URL.
    ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, (std::string(kRoot) + "\\Option\\MapPlugin\\" + kOspreyGuid).c_str()));
    ASSERT_TRUE(key.WriteString("ServiceHost", "maps.test.invalid:8080"));
    key.Close();
    const MapDllFunction& t = Open("Osprey");
    t.ShowMap();
    EXPECT_EQ(LastUrl(), "http://maps.test.invalid:8080/maps/");
    EXPECT_EQ(GotoUrl(35, 135), "http://maps.test.invalid:8080/maps/?cp=35.003216~134.997218&lvl=18");
}

// ---- Read-back --------------------------------------------------------------------------------------------

struct ReadCase {
    const char* label;
    const char* service;
    std::vector<std::pair<const char*, ScriptValue>> answers;  // eval table of the page
    // The page title, which Egret reads when its script answers fail.
    const char* title;
    std::optional<std::pair<double, double>> point;  // nullopt: the failure message and no point
};

// Short names for com_standin's script answers: a 32-bit integer, a double, a string, and an
// evaluation that fails.
ScriptValue I4(LONG v) { return ScriptValue::Int(v); }
ScriptValue R8(double v) { return ScriptValue::Real(v); }
ScriptValue Text(const char* v) { return ScriptValue::Str(v); }
ScriptValue Error() { return ScriptValue::Fail(); }

// The Tokyo-datum point that a service reading its centre in WGS 84 must answer, computed with the
// formula above; it is compared with EXPECT_EQ, so the module's result has to match it exactly.
std::pair<double, double> Tokyo(double lat, double lon) {
    Wgs84ToTokyo(lat, lon);
    return {lat, lon};
}

// Plover's text fallback evaluates these two expressions; the eval table matches keys as exact
// texts, semicolons included.
const char* const kPloverLat = "document.getElementById(\"nmap-middle\").lat.value;";
const char* const kPloverLon = "document.getElementById(\"nmap-middle\").lon.value;";

// For each service the good answer comes first, then its fallback, then the failures. Heron
// divides its integer units by the divisors shown, Wren divides by 3600000, Plover and Kestrel by
// 3600 and 1000, Finch seconds by 3600, Egret takes degrees as they are, and the WGS 84 services
// convert through Tokyo. A wrong type fails like a script error: Heron, Plover and Wren fall back
// to other expressions, Egret to its title, which needs the full-width opening parenthesis and the
// comma after the longitude, but no closing parenthesis.
std::vector<ReadCase> ReadCases() {
    return {
        {"Heron units", "Heron", {{"scrollMAP.Latitude;", I4(32884030)}, {"scrollMAP.Longitude;", I4(128809000)}}, "",
         std::pair{32884030 / 921599.9775770444, 128809000 / 921599.9971381649}},
        {"Heron real where an integer belongs, fallback", "Heron",
         {{"scrollMAP.Latitude;", R8(32884030)}, {"scrollMAP.Longitude;", I4(1)}, {"mfnlat;", I4(32000000)},
          {"mfnlon;", I4(128000000)}},
         "", std::pair{32000000 / 921599.9775770444, 128000000 / 921599.9971381649}},
        {"Heron script error, fallback", "Heron",
         {{"scrollMAP.Latitude;", I4(1)}, {"scrollMAP.Longitude;", Error()}, {"mfnlat;", I4(-5)},
          {"mfnlon;", I4(7)}},
         "", std::pair{-5 / 921599.9775770444, 7 / 921599.9971381649}},
        {"Heron both fail", "Heron", {{"mfnlat;", I4(1)}, {"mfnlon;", Text("7")}}, "", std::nullopt},
        {"Plover milliseconds", "Plover",
         {{"itsmo.vars.g_map_obj.getMapLocation().mx;", I4(503161650)},
          {"itsmo.vars.g_map_obj.getMapLocation().my;", I4(128452449)}},
         "", std::pair{128452449.0 / 3600 / 1000, 503161650.0 / 3600 / 1000}},
        {"Plover text fallback", "Plover",
         {{"itsmo.vars.g_map_obj.getMapLocation().mx;", Text("503161650")}, {kPloverLat, Text(" 128452449.5xyz")},
          {kPloverLon, Text("503161650")}},
         "", std::pair{128452449.5 / 3600 / 1000, 503161650.0 / 3600 / 1000}},
        {"Plover fallback of the wrong type", "Plover", {{kPloverLat, I4(1)}, {kPloverLon, I4(2)}}, "", std::nullopt},
        {"Egret degrees", "Egret", {{"Map.rpos.x;", R8(139.767125)}, {"Map.rpos.y;", R8(35.681236)}}, "",
         std::pair{35.681236, 139.767125}},
        {"Egret title", "Egret", {}, "東京駅（35.681236,139.767125,17）の地図", std::pair{35.681236, 139.767125}},
        {"Egret wrong type, title", "Egret", {{"Map.rpos.x;", I4(139)}, {"Map.rpos.y;", R8(35)}},
         "（35.5,139.75,x", std::pair{35.5, 139.75}},
        {"Egret title with an ASCII parenthesis", "Egret", {}, "map (35.681236,139.767125,17)", std::nullopt},
        {"Egret title with one comma", "Egret", {}, "（35.681236,139.767125", std::nullopt},
        {"Egret empty title", "Egret", {}, "", std::nullopt},
        {"Finch seconds", "Finch",
         {{"map.getCenterLocation().x;", R8(503161.65)}, {"map.getCenterLocation().y;", R8(128452.449)}}, "",
         std::pair{128452.449 / 3600, 503161.65 / 3600}},
        {"Finch integer", "Finch",
         {{"map.getCenterLocation().x;", I4(503161)}, {"map.getCenterLocation().y;", R8(128452.449)}}, "",
         std::nullopt},
        {"Wren", "Wren",
         {{"ApiMap.mapmain.m_globalCenter.x;", I4(503161650)}, {"ApiMap.mapmain.m_globalCenter.y", I4(128452449)}},
         "", std::pair{128452449 / 3600000.0, 503161650 / 3600000.0}},
        {"Wren fallback", "Wren",
         {{"ApiMap.mapmain.m_globalCenter.x;", Error()}, {"MainMap.m_globalCenterX", I4(503100000)},
          {"MainMap.m_globalCenterY", I4(127800000)}},
         "", std::pair{127800000 / 3600000.0, 503100000 / 3600000.0}},
        {"Wren fallback fails", "Wren", {{"MainMap.m_globalCenterX", R8(1)}, {"MainMap.m_globalCenterY", I4(1)}},
         "", std::nullopt},
        {"Osprey WGS 84", "Osprey",
         {{"map.get_map().getCenter().longitude;", R8(139.763891)},
          {"map.get_map().getCenter().latitude;", R8(35.684426)}},
         "", Tokyo(35.684426, 139.763891)},
        {"Osprey text", "Osprey",
         {{"map.get_map().getCenter().longitude;", Text("139")}, {"map.get_map().getCenter().latitude;", R8(35)}},
         "", std::nullopt},
        {"Lark WGS 84", "Lark", {{"mapObj.getCenter().lng();", R8(135.0)}, {"mapObj.getCenter().lat();", R8(35.0)}},
         "", Tokyo(35.0, 135.0)},
        {"Lark error", "Lark", {{"mapObj.getCenter().lng();", R8(135.0)}, {"mapObj.getCenter().lat();", Error()}}, "",
         std::nullopt},
        {"Robin WGS 84", "Robin",
         {{"gApplication.getMap().getCenter().lng();", R8(-0.5)},
          {"gApplication.getMap().getCenter().lat();", R8(51.5)}},
         "", Tokyo(51.5, -0.5)},
        {"Starling WGS 84", "Starling",
         {{"YMAP.MapScrollTop.map.center.Lon;", R8(135.5)}, {"YMAP.MapScrollTop.map.center.Lat;", R8(34.7)}}, "",
         Tokyo(34.7, 135.5)},
        {"Starling integer", "Starling",
         {{"YMAP.MapScrollTop.map.center.Lon;", I4(135)}, {"YMAP.MapScrollTop.map.center.Lat;", R8(34.7)}}, "",
         std::nullopt},
        {"Kestrel", "Kestrel", {{"NTPoiCurrent.longitude;", I4(486000000)}, {"NTPoiCurrent.latitude;", I4(126000000)}},
         "", std::pair{126000000.0 / 3600 / 1000, 486000000.0 / 3600 / 1000}},
        {"Kestrel real", "Kestrel",
         {{"NTPoiCurrent.longitude;", R8(486000000)}, {"NTPoiCurrent.latitude;", I4(126000000)}}, "", std::nullopt},
    };
}

TEST_F(WebMap, ReadBackOfEveryServiceWithRightAndWrongAnswers) {
    for (const ReadCase& c : ReadCases()) {
        SCOPED_TRACE(c.label);
        ui::ClearMessageBoxLog();
        // Each case starts from a fresh page with only its own title and eval answers, and from a
        // freshly loaded module, so nothing carries over between cases.
        com_standin::Config().page = com_standin::Page();
        com_standin::Config().page.title = c.title;
        for (const auto& [expression, value] : c.answers) com_standin::Config().page.eval[expression] = value;
        const MapDllFunction& t = Open(c.service);
        ASSERT_TRUE(t.ShowMap());
        // Calls made during ShowMap are skipped; only the read's own evaluations are checked
        // below.
        const size_t evalsBefore = com_standin::Calls().calls.size();
        auto point = plugin->ReadPoint();
        if (c.point) {
            ASSERT_TRUE(point);
            EXPECT_EQ(point->latitude, c.point->first);
            EXPECT_EQ(point->longitude, c.point->second);
            EXPECT_TRUE(Messages().empty());
        } else {
            EXPECT_FALSE(point);
            // A failed read shows exactly one message box, with only an OK button; for Heron it is
            // the message with the extra line, and a good read shows no box at all.
            EXPECT_EQ(Messages(), std::vector<std::string>{std::string(c.service) == "Heron" ? kHeronFailure
                                                                                            : kFailure});
            EXPECT_EQ(ui::MessageBoxLog().back().type, static_cast<UINT>(MB_OK));
        }
        // Every evaluation is the page's own eval with one text, through IDispatchEx.
        const auto& calls = com_standin::Calls().calls;
        for (size_t i = evalsBefore; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].name, "eval");
            EXPECT_TRUE(calls[i].ex);
            EXPECT_EQ(calls[i].args.size(), 1u);
        }
        plugin.reset();
    }
}

TEST_F(WebMap, ReadBackEvaluatesInOrderAndStopsAtTheFirstFailure) {
    // The latitude answers a string, the wrong type, so the longitude is never asked for and the
    // read goes straight to the fallback pair, which succeeds.
    com_standin::Config().page.eval["scrollMAP.Latitude;"] = Text("35");
    com_standin::Config().page.eval["mfnlat;"] = I4(32000000);
    com_standin::Config().page.eval["mfnlon;"] = I4(128000000);
    const MapDllFunction& t = Open("Heron");
    t.ShowMap();
    ASSERT_TRUE(plugin->ReadPoint());
    std::vector<std::string> evaluated;
    for (const auto& c : com_standin::Calls().calls) evaluated.push_back(c.args.at(0));
    EXPECT_EQ(evaluated, (std::vector<std::string>{"scrollMAP.Latitude;", "mfnlat;", "mfnlon;"}));
}

TEST_F(WebMap, APageWithoutScriptFailsWithTheMessage) {
    // The page has no script, so nothing can be evaluated and the read fails with the plain
    // message.
    com_standin::Config().page.script = false;
    const MapDllFunction& t = Open("Osprey");
    t.ShowMap();
    EXPECT_FALSE(plugin->ReadPoint());
    EXPECT_EQ(Messages(), std::vector<std::string>{kFailure});
}

TEST_F(WebMap, AWindowTheUserClosedReadsNoPointSilentlyAndTheNextShowOpensANewOne) {
    // The page answers Osprey's centre, so each read made while a window is alive succeeds.
    com_standin::Config().page.eval["map.get_map().getCenter().longitude;"] = R8(135);
    com_standin::Config().page.eval["map.get_map().getCenter().latitude;"] = R8(35);
    const MapDllFunction& t = Open("Osprey");
    EXPECT_FALSE(plugin->ReadPoint()) << "no window was ever opened";
    ASSERT_TRUE(t.ShowMap());
    ASSERT_TRUE(plugin->ReadPoint());
    // Once the user has closed the window, the read fails without any message box, and the map
    // reports itself closed with no window.
    com_standin::LastBrowser()->CloseByUser();
    EXPECT_FALSE(plugin->ReadPoint());
    EXPECT_TRUE(Messages().empty());
    EXPECT_FALSE(t.IsMapOpen());
    EXPECT_EQ(t.GetMapWnd(), nullptr);
    // The next ShowMap creates a second browser and sends it to the home page, not to the last
    // position.
    ASSERT_TRUE(t.ShowMap());
    EXPECT_EQ(com_standin::Calls().browsersCreated, 2);
    EXPECT_EQ(LastUrl(), "http://osprey.maps.example/maps/");
    EXPECT_TRUE(plugin->ReadPoint());
    // A move after a close opens a new window too.
    com_standin::LastBrowser()->CloseByUser();
    // A move after a close also creates a browser, the third, and goes straight to the position
    // URL.
    EXPECT_EQ(GotoUrl(35, 135), "http://osprey.maps.example/maps/?cp=35.003216~134.997218&lvl=18");
    EXPECT_EQ(com_standin::Calls().browsersCreated, 3);
}

TEST_F(WebMap, OpenMapCreatesOrQuitsTheBrowser) {
    const MapDllFunction& t = Open("Finch");
    // OpenMap(TRUE) only creates the browser; a second call while that browser is alive creates
    // none.
    t.OpenMap(TRUE);
    EXPECT_TRUE(t.IsMapOpen());
    EXPECT_TRUE(com_standin::Calls().navigations.empty()) << "opening navigates nowhere";
    t.OpenMap(TRUE);
    EXPECT_EQ(com_standin::Calls().browsersCreated, 1);
    // The browser is quit and released; the second OpenMap(FALSE) finds nothing left to quit.
    t.OpenMap(FALSE);
    EXPECT_EQ(com_standin::LiveBrowsers().size(), 0u) << "quit and released";
    EXPECT_FALSE(t.IsMapOpen());
    t.OpenMap(FALSE);  // nothing left to quit
    // With no map there is no read, and no failure message either.
    EXPECT_FALSE(plugin->ReadPoint());
    EXPECT_TRUE(Messages().empty());
}

TEST_F(WebMap, NoBrowserMeansNoMapShownAndNoMove) {
    // The class table is emptied after the module is loaded and initialised, so the failure comes
    // at the point where the browser would be created.
    const MapDllFunction& t = Open("Heron");
    com::ResetClassTable();  // Internet Explorer cannot be created
    EXPECT_FALSE(t.ShowMap());
    EXPECT_FALSE(plugin->WritePoint({35, 135}));
    EXPECT_FALSE(t.IsMapOpen());
}

// A thread locale whose decimal point is ',' changes no URL and no value read (compiled with localedef where the
// machine has the locale sources, else skipped).
TEST_F(WebMap, UrlsAndReadValuesIgnoreTheLocale) {
    // A fresh folder for the compiled locale; mkdtemp replaces the XXXXXX in place, which is why
    // the string's own buffer is passed to it.
    std::string folder = (std::filesystem::temp_directory_path() / "pinlore-web-locale.XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const std::filesystem::path dir = folder;
    locale_t comma = nullptr;
    // localedef writes de_DE.UTF-8 into the folder; LOCPATH points newlocale there and is unset
    // right after, so no other locale lookup sees it.
    if (std::system(("localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1").c_str()) ==
        0) {
        setenv("LOCPATH", dir.c_str(), 1);
        comma = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
        unsetenv("LOCPATH");
    }
    std::filesystem::remove_all(dir);
    if (!comma) GTEST_SKIP() << "no comma-decimal locale could be built here";
    // Only this thread's locale changes; the snprintf check confirms it prints a decimal comma
    // before anything is measured.
    locale_t old = uselocale(comma);
    char probe[8];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5");
    // The decimal points in texts the page answers must still read as points, so the .5 and .25
    // survive.
    com_standin::Config().page.eval[kPloverLat] = Text("128452449.5");
    com_standin::Config().page.eval[kPloverLon] = Text("503161650.25");
    Open("Plover");
    plugin->Entries().ShowMap();
    auto point = plugin->ReadPoint();
    plugin.reset();
    Open("Finch");
    // Finch prints fractional products, so a decimal comma would show up in this URL.
    const std::string finch = GotoUrl(35.681236, 139.7671251);
    plugin.reset();
    Open("Osprey");
    const std::string osprey = GotoUrl(35, 135);
    // The locale is restored and freed before any ASSERT, whose early return would otherwise leave
    // the comma locale on this thread and leak it.
    uselocale(old);
    freelocale(comma);
    ASSERT_TRUE(point);
    EXPECT_EQ(point->latitude, 128452449.5 / 3600 / 1000);
    EXPECT_EQ(point->longitude, 503161650.25 / 3600 / 1000);
    EXPECT_EQ(finch, "http://finch.maps.example/map/map.aspx?q=_cdn-x503161650.36y128452449.6_scl-500");
    EXPECT_EQ(osprey, "http://osprey.maps.example/maps/?cp=35.003216~134.997218&lvl=18");
}

// ---- Zoom page --------------------------------------------------------------------------------------------

TEST_F(WebMap, ZoomPageWithNothingStoredShowsTheDefault) {
    // Osprey's default zoom is 18.
    Open("Osprey");
    HWND page = Page();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(GetParent(page), frame);
    EXPECT_EQ(ZoomShown(), "") << "the host asks the page to show its values";
    // TRUE shows the default and FALSE the current value; with nothing applied yet, both are 18.
    plugin->Entries().ShowOptionSettings(TRUE);
    EXPECT_EQ(ZoomShown(), "18");
    // The emptied box is never applied: showing the current values puts 18 back, and the URL keeps
    // 18.
    TypeZoom("");
    plugin->Entries().ShowOptionSettings(FALSE);
    EXPECT_EQ(ZoomShown(), "18");
    EXPECT_EQ(GotoUrl(35, 135), "http://osprey.maps.example/maps/?cp=35.003216~134.997218&lvl=18");
    EXPECT_FALSE(plugin->Entries().CreateOptionPage(frame)) << "one page at a time";
}

TEST_F(WebMap, ApplyWithoutSavingChangesTheUrlButNotTheRegistry) {
    Open("Osprey");
    // A text dump of the whole registry, so that any write at all by the apply that does not save
    // would show up.
    const std::string before = RegistryText();
    TypeZoom("14");
    plugin->Entries().ApplyOptionSettings(FALSE);
    EXPECT_EQ(GotoUrl(35, 135), "http://osprey.maps.example/maps/?cp=35.003216~134.997218&lvl=14");
    EXPECT_EQ(RegistryText(), before);
    // Nothing stored: the saved view shows the current zoom, which stays 14.
    TypeZoom("99");
    plugin->Entries().ShowSavedOptionSettings();
    EXPECT_EQ(ZoomShown(), "14");
    // The 99 typed was never applied, so the URL still carries 14.
    EXPECT_EQ(GotoUrl(35, 135), "http://osprey.maps.example/maps/?cp=35.003216~134.997218&lvl=14");
}

TEST_F(WebMap, ApplyWithSavingStoresTheZoomAndTheSavedViewKeepsTheCurrentOne) {
    Open("Osprey");
    TypeZoom("16");
    // A saving apply stores the zoom as a string under SetPosition and also writes DisplayName
    // into the plug-in's key.
    plugin->Entries().ApplyOptionSettings(TRUE);
    EXPECT_EQ(StoredZoom(kOspreyGuid), "16");
    EXPECT_EQ(ReadText(kRoot, kOspreyGuid, "DisplayName"), "Osprey");
    TypeZoom("17");
    plugin->Entries().ApplyOptionSettings(FALSE);
    // The saved view shows the stored 16 while the URL uses the applied 17; showing the current
    // values puts 17 back in the box.
    plugin->Entries().ShowSavedOptionSettings();
    EXPECT_EQ(ZoomShown(), "16");
    EXPECT_EQ(GotoUrl(35, 135), "http://osprey.maps.example/maps/?cp=35.003216~134.997218&lvl=17");
    plugin->Entries().ShowOptionSettings(FALSE);
    EXPECT_EQ(ZoomShown(), "17");
    // A second saving apply writes the zoom again.
    TypeZoom("12");
    plugin->Entries().ApplyOptionSettings(TRUE);
    EXPECT_EQ(StoredZoom(kOspreyGuid), "12");
}

TEST_F(WebMap, AStoredZoomIsLoadedAtInitialize) {
    // "11" with its NUL makes 3 bytes.
    StoreRaw(kOspreyGuid, "Zoom", REG_SZ, "11", 3);
    Open("Osprey");
    // Initialize loads the stored zoom, so the first move uses 11 before the page is ever opened.
    EXPECT_EQ(GotoUrl(35, 135), "http://osprey.maps.example/maps/?cp=35.003216~134.997218&lvl=11");
    Page();
    // TRUE still shows the built-in 18; only FALSE shows the loaded 11.
    plugin->Entries().ShowOptionSettings(TRUE);
    EXPECT_EQ(ZoomShown(), "18");
    plugin->Entries().ShowOptionSettings(FALSE);
    EXPECT_EQ(ZoomShown(), "11");
}

TEST_F(WebMap, AZoomOfAnotherTypeOrEmptyIsIgnored) {
    const DWORD number = 14;
    struct Stored {
        const char* label;
        DWORD type;
        const void* data;
        DWORD size;
    } kCases[] = {{"REG_DWORD", REG_DWORD, &number, 4}, {"REG_BINARY", REG_BINARY, "14", 3},
                  {"empty REG_SZ", REG_SZ, "", 0}};
    for (const Stored& s : kCases) {
        SCOPED_TRACE(s.label);
        // Each case starts with an empty registry, a fresh module and a fresh frame.
        platform::RegistryReset();
        StoreRaw(kOspreyGuid, "Zoom", s.type, s.data, s.size);
        Open("Osprey");
        EXPECT_EQ(GotoUrl(35, 135), "http://osprey.maps.example/maps/?cp=35.003216~134.997218&lvl=18");
        Page();
        plugin->Entries().ShowSavedOptionSettings();
        EXPECT_EQ(ZoomShown(), "18");
        plugin.reset();
        DestroyWindow(frame);
        frame = nullptr;
    }
}

TEST_F(WebMap, KestrelHasNoZoomPageAndKeepsNoSettings) {
    // A zoom stored under Kestrel's key, which Kestrel does not read: its URLs carry no zoom.
    StoreRaw("AA87216F-D2F5-4C1A-BFCC-130602269989", "Zoom", REG_SZ, "14", 3);
    Open("Kestrel");
    frame = CreateWindowExA(0, "Settings", "", WS_OVERLAPPED, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
    // CreateOptionPage answers TRUE, yet no page window exists afterwards.
    EXPECT_TRUE(plugin->Entries().CreateOptionPage(frame));
    EXPECT_EQ(plugin->Entries().GetOptionPageWnd(), nullptr);
    const std::string before = RegistryText();
    // Neither a saving apply nor SaveSettings changes anything in the registry.
    plugin->Entries().ApplyOptionSettings(TRUE);
    plugin->Entries().SaveSettings();
    EXPECT_EQ(RegistryText(), before);
    EXPECT_EQ(GotoUrl(35, 135), "http://kestrel.maps.example/?ctl=0190&lat=126000000&lon=486000000");
}

TEST_F(WebMap, TheZoomPageIsDialog384) {
    // Heron's page is built from dialog 384: its style and extended style are compared first, then
    // each child in template order.
    Open("Heron");
    ui::ControlInfo dialog;
    ASSERT_TRUE(ui::GetControlInfo(Page(), &dialog));
    EXPECT_EQ(dialog.templateId, 384u);
    EXPECT_EQ(dialog.style, static_cast<DWORD>(0x40000440));
    EXPECT_EQ(dialog.exStyle, static_cast<DWORD>(WS_EX_CONTROLPARENT));
    struct Control {
        ui::ControlKind kind;
        int id;
        const char* text;
        LONG x, y, cx, cy;
        DWORD style;
    } kControls[] = {
        {ui::ControlKind::GroupBox, IDC_STATIC, "地点の表示設定", 0, 5, 250, 255, WS_CHILD | WS_VISIBLE | BS_GROUPBOX},
        {ui::ControlKind::Static, IDC_STATIC, "ズーム :", 5, 22, 30, 10, WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT},
        {ui::ControlKind::ComboBox, 1203, "", 35, 20, 50, 60,
         WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN},
    };
    std::vector<HWND> children = ui::GetChildWindows(Page());
    // Exactly three children, in the order of the template.
    ASSERT_EQ(children.size(), std::size(kControls));
    for (size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(i);
        ui::ControlInfo c;
        ASSERT_TRUE(ui::GetControlInfo(children[i], &c));
        const Control& e = kControls[i];
        EXPECT_EQ(c.kind, e.kind);
        EXPECT_EQ(c.id, e.id);
        EXPECT_EQ(c.text, e.text);
        EXPECT_EQ(c.rect.left, e.x);
        EXPECT_EQ(c.rect.top, e.y);
        // The rect's right and bottom are compared with the template's width and height, so
        // GetControlInfo reports sizes there, not edge coordinates.
        EXPECT_EQ(c.rect.right, e.cx);
        EXPECT_EQ(c.rect.bottom, e.cy);
        EXPECT_EQ(c.style, e.style);
        EXPECT_TRUE(c.items.empty()) << "the list stays empty";
    }
}

}  // namespace
