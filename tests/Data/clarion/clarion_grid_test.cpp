// The grid lists of Larch and Rowan through the real modules, at host counts below, at and above the fixed rows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "platform/registry.h"

namespace {

using pinlore::host::Host;
using pinlore::host::Plugin;

// Formats up to two ints into a 64-byte buffer, so longer results are cut to 63 bytes; b defaults
// to 0 and is passed even when the format reads one value, as in Fmt("%04d", 7), which gives
// "0007".
std::string Fmt(const char* f, int a, int b = 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, a, b);
    return buf;
}

// Each test starts and ends with an empty registry, so settings one module load writes cannot
// reach the next test; TearDown releases the plug-in before clearing the registry, the reverse of
// the order they were set up in.
class ClarionGrid : public ::testing::Test {
protected:
    void SetUp() override { platform::RegistryReset(); }
    void TearDown() override {
        plugin_.reset();
        platform::RegistryReset();
    }
    // Releases any module loaded before, so one is loaded at a time, then loads so and hands it
    // the host's table before reading its entries. A failed load throws runtime_error carrying the
    // loader's message, which gtest reports as a failure of the running test. Callers here use the
    // returned table only until their next Load.
    const DataDllFunction& Load(const char* so) {
        plugin_.reset();
        std::string error;
        plugin_ = Plugin::Load(so, &error);
        if (!plugin_) throw std::runtime_error(error);
        plugin_->Initialize(host_.Table());
        return plugin_->Entries();
    }
    // Copies the first n C strings into a vector, so gtest compares the whole list and prints both
    // sides when they differ.
    static std::vector<std::string> Names(char** names, int n) {
        std::vector<std::string> v;
        for (int i = 0; i < n; ++i) v.push_back(names[i]);
        return v;
    }
    Host host_{Host::kLogCalls};
    std::unique_ptr<Plugin> plugin_;
};

// The seventeen names expected for sound indexes 0 to 16, each led by its two-digit index.
const std::vector<std::string> kSounds = {
    "00:音声なし", "01:ファンファーレ", "02:チャイム", "03:サイレン", "04:アラーム", "05:怪獣",
    "06:｢まもなく登録地点です｣", "07:｢まもなく予定の地点です｣", "08:｢まもなく集合地点です｣",
    "09:｢まもなく設定ポイントです｣", "10:｢まもなく休憩地点です｣", "11:｢まもなくミステリー地点です｣",
    "12:｢まもなく秘密の地点です｣", "13:｢まもなく友人宅です｣", "14:｢まもなく恋人宅です｣",
    "15:｢まもなくおすすめ地点です｣", "16:｢まもなく危険地点です｣"};

// Each count below, at and above seventeen is checked on both modules. For count 20, the list is
// the seventeen fixed names followed by "×17:サウンド 17", "×18:サウンド 18" and "×19:サウンド 19". For count
// 5, it is just the first five fixed names.
TEST_F(ClarionGrid, SoundsAreTheDevicesSeventeenThenMarkedOnes) {
    for (const char* so : {LARCH_SO, ROWAN_SO}) {
        for (int count : {5, 17, 20}) {
            SCOPED_TRACE(std::string(so) + " with " + std::to_string(count) + " sounds");
            // The count is set before Load, so it is already in place when the module is
            // initialized.
            host_.Counts().sounds = count;
            const DataDllFunction& t = Load(so);
            std::vector<std::string> want(kSounds.begin(), kSounds.begin() + std::min(count, 17));
            for (int i = 17; i < count; ++i) want.push_back(Fmt("×%02d:サウンド %d", i, i));
            EXPECT_EQ(Names(t.GetSoundNames(), count), want);
        }
    }
}

// Marks on their own images up to the last one of bitmap 1000, then bitmap 1001's image up to mark 255 and
// bitmap 1002's beyond.
TEST_F(ClarionGrid, MarksUseTheAppendedBitmapsFromTheirBoundaries) {
    struct Case {
        const char* so;
        int c;  // images of bitmap 1000
    };
    // The counts 10, k.c, 256 and 300 cover marks below the first bitmap's end, marks up to it,
    // and marks past the 255 boundary.
    for (const Case& k : {Case{LARCH_SO, 144}, Case{ROWAN_SO, 196}}) {
        for (int count : {10, k.c, 256, 300}) {
            SCOPED_TRACE(std::string(k.so) + " with " + std::to_string(count) + " marks");
            host_.Counts().marks = count;
            const DataDllFunction& t = Load(k.so);
            ASSERT_EQ(t.GetMarkCount(), count);
            const _MARK2D* m = t.GetMarks();
            for (int i = 0; i < count; ++i) {
                // Larch traced, with k.c 144: mark 100 uses image 100, marks 144 through 255 use
                // image 144, and mark 256 and later use image 145.
                const int image = i < k.c ? i : (i <= 255 ? k.c : k.c + 1);
                EXPECT_EQ(m[i].nImage, image) << i;
                // Mark 0 carries the home name; every other mark is its index in four digits, so
                // mark 7 is "0007".
                EXPECT_EQ(m[i].pszName, i == 0 ? std::string("0000:自宅") : Fmt("%04d", i)) << i;
                EXPECT_EQ(m[i].nParent, -1);
                EXPECT_FALSE(m[i].bFolder);
            }
        }
    }
}

// Larch counts its groups from 1; Rowan has no group list.
TEST_F(ClarionGrid, LarchGroupsAreNumberedFromOne) {
    // The editable range stays 0 to 4 whatever the group count, even at count 1, where fewer
    // groups exist than the range spans.
    for (int count : {1, 5, 16}) {
        SCOPED_TRACE(count);
        host_.Counts().groups = count;
        const DataDllFunction& t = Load(LARCH_SO);
        std::vector<std::string> want;
        // Names count from 1, so count 5 expects "グループ 1" through "グループ 5".
        for (int i = 1; i <= count; ++i) want.push_back(Fmt("グループ %d", i));
        EXPECT_EQ(Names(t.GetGroupNames(), count), want);
        EXPECT_EQ(t.GetFirstEditableGroup(), 0);
        EXPECT_EQ(t.GetLastEditableGroup(), 4);
    }
    // Rowan is loaded once after the loop, and the group count left by the last round is 16; it
    // reports no group list and a null name array.
    const DataDllFunction& rowan = Load(ROWAN_SO);
    EXPECT_FALSE(rowan.IsGroupListEnabled());
    EXPECT_EQ(rowan.GetGroupNames(), nullptr);
}

// pinhost converts from all three formats and to both Clarion ones, with the registry file in dir.
int Pinhost(const std::string& dir, const std::string& args, std::string* out) {
    // The registry file lives in the test's own folder, so each run of pinhost works on a registry
    // of its own.
    const std::string registry = dir + "registry.reg";
    // Each path and the plug-in folder are wrapped in single quotes for the shell. 2>&1 merges
    // error output into the captured text, so a failure message shows up in the assertion.
    const std::string cmd = std::string("'") + PINHOST + "' --plugin-dir '" + PINLORE_DATA_DIR + "' --registry '" +
                            registry + "' " + args + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return -1;
    std::string text;
    char buf[4096];
    // Reads until fread returns 0, which is at end of output or on a read error.
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
    if (out) *out = text;
    // pclose gives the child's wait status, which is 0 only when the command exited normally with
    // code 0.
    return ::pclose(p);
}

TEST(ClarionPinhost, ConvertsThroughLarchRowanAndYucca) {
    // mkdtemp replaces the trailing XXXXXX in place, which is why it gets the string's writable
    // buffer.
    std::string folder = (std::filesystem::temp_directory_path() / "clarion_pinhost.XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const std::string dir = folder + "/";
    const std::string csv = dir + "clarion_in.csv", larch = dir + "clarion_550.pnt", rowan = dir + "clarion_250.pnt",
                      back = dir + "clarion_back.csv", mem = dir + "clarion.mem";
    {
        FILE* f = std::fopen(csv.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // The host's CSV is UTF-8.
        std::fputs(reinterpret_cast<const char*>(u8"Name,Latitude,Longitude,Mark,Sound\n東京タワー,35.658581,139.745433,3,2\n"), f);
        std::fclose(f);
    }
    std::string out;
    // The point goes from CSV to Larch, from Larch to Rowan, and back to CSV. out is overwritten
    // by each call, so the count check below reads the last conversion's output.
    ASSERT_EQ(Pinhost(dir, "convert --from csv '" + csv + "' --to Larch '" + larch + "'", &out), 0) << out;
    ASSERT_EQ(Pinhost(dir, "convert --from Larch '" + larch + "' --to Rowan '" + rowan + "'", &out), 0) << out;
    ASSERT_EQ(Pinhost(dir, "convert --from Rowan '" + rowan + "' --to csv '" + back + "'", &out), 0) << out;
    EXPECT_NE(out.find("converted 1 point "), std::string::npos) << out;
    FILE* f = std::fopen(back.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Reads at most 4096 bytes, which is room enough for the one-point CSV.
    std::string text(4096, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    EXPECT_NE(text.find(reinterpret_cast<const char*>(u8"東京タワー")), std::string::npos) << text;
    EXPECT_NE(text.find("35.658581"), std::string::npos) << text;

    // A MEM file of the short layout with one point.
    std::string image(9604, '\0');
    image[4] = 1;
    image[5] = 4;
    const unsigned char lon[4] = {0x1F, 0x0E, 0x40, 0x00};
    for (int i = 0; i < 4; ++i) image[20 + i] = static_cast<char>(lon[i]);
    image[12] = image[20];
    image.replace(28, 3, "MEM");
    f = std::fopen(mem.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(image.data(), 1, image.size(), f);
    std::fclose(f);
    ASSERT_EQ(Pinhost(dir, "convert --from Yucca '" + mem + "' --to Larch '" + larch + "'", &out), 0) << out;
    EXPECT_NE(out.find("converted 1 point "), std::string::npos) << out;
    std::filesystem::remove_all(folder);
}

}  // namespace
