// The version resource of every deliverable, read from its file as a host reads it, against the figures every
// deliverable must carry and against what the loaded module says of itself.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "deliverables.h"
#include "host/host.h"
#include "host/map_host.h"
#include "map_deliverables.h"
#include "platform/version.h"

namespace {

// One expected deliverable. The name must match an entry in the deliverable tables, map chooses
// which table and which version are expected, and product is the ProductName the resource must
// carry.
struct Expected {
    const char* name;
    bool map;
    const char* product;  // ProductName
};

// The product name is the description but in three: Larch and Rowan add " Plugin" to their description, Willow
// names the older format.
const Expected kModules[] = {
    {"PinloreMapmaker", false, "PinloreMapmaker Plugin"},
    {"Alder", false, "SONY XYZ Plugin"},
    {"Birch", false, "KENWOOD XML Plugin"},
    {"Cedar", false, "its-moNaviPC XML Plugin"},
    {"Dogwood", false, "Panasonic PMF Plugin"},
    {"Ebony", false, "Ebony Plugin"},
    {"Aspen", false, "Pioneer V04 Plugin"},
    {"Ginkgo", false, "ALPINE XML Plugin"},
    {"Hazel", false, "Pioneer DAT Plugin"},
    {"Juniper", false, "Pioneer PNT 1.01 Plugin"},
    {"Kapok", false, "Pioneer PNT 1.02 Plugin"},
    {"Larch", false, "Clarion PNT 550 Plugin"},
    {"Olive", false, "Olive Plugin"},
    {"Rowan", false, "Clarion PNT 250 Plugin"},
    {"Sequoia", false, "MioMap CSV Plugin"},
    {"Teak", false, "Pioneer V03 Plugin"},
    {"Willow", false, "Pioneer V02 Plugin"},
    {"Yucca", false, "KENWOOD MEM Plugin"},
    {"Heron", true, "Heron Plugin"},
    {"Plover", true, "いつもNAVI Plugin"},
    {"Egret", true, "Egret Plugin"},
    {"Finch", true, "MAPPLE Plugin"},
    {"Wren", true, "Wren Plugin"},
    {"Osprey", true, "Osprey Plugin"},
    {"Lark", true, "Lark Plugin"},
    {"Robin", true, "Robin Plugin"},
    {"Starling", true, "Starling Plugin"},
    {"Kestrel", true, "Kestrel Plugin"},
    {"Crane", true, "Crane Plugin"},
    {"Dunlin", true, "Dunlin Plugin"},
};

// Looks the module up by name in the table that map selects. An empty result means the name
// appears in neither table, and the test stops on that.
std::string PathOf(const Expected& m) {
    if (m.map) {
        for (const auto& d : kMapDeliverables)
            if (std::strcmp(d.name, m.name) == 0) return d.path;
    } else {
        for (const auto& d : kDeliverables)
            if (std::strcmp(d.name, m.name) == 0) return d.path;
    }
    return {};
}

std::string Text(const std::vector<unsigned char>& block, const char* name) {
    LPVOID value = nullptr;
    UINT len = 0;
    // Reads from the 041104b0 string table. The test requires it to agree with the Translation
    // entry: 0x0411, then 0x04b0, which is 1200.
    const std::string query = std::string("\\StringFileInfo\\041104b0\\") + name;
    return VerQueryValueA(block.data(), query.c_str(), &value, &len) ? static_cast<const char*>(value) : "<none>";
}

// Display name and description as the loaded module answers them.
std::pair<std::string, std::string> Identity(const Expected& m, const std::string& path) {
    std::string error;
    if (m.map) {
        auto plugin = pinlore::host::MapPlugin::Load(path, &error);
        // A module that fails to load answers its error, in angle brackets, as the display name
        // and an empty description, so the description check below fails.
        if (!plugin) return {"<" + error + ">", ""};
        auto id = plugin->ReadIdentity();
        return {id.display_name, id.description};
    }
    auto plugin = pinlore::host::Plugin::Load(path, &error);
    if (!plugin) return {"<" + error + ">", ""};
    auto id = plugin->ReadIdentity();
    return {id.display_name, id.description};
}

TEST(VersionResource, EveryDeliverableCarriesItsOwn) {
    std::set<std::string> built;
    for (const auto& d : kDeliverables) built.insert(d.name);
    for (const auto& d : kMapDeliverables) built.insert(d.name);
    std::set<std::string> listed;
    for (const Expected& m : kModules) listed.insert(m.name);
    // Comparing the two name sets first ensures every built deliverable has an expected entry and
    // no entry names a module that is not built.
    EXPECT_EQ(built, listed);

    for (const Expected& m : kModules) {
        SCOPED_TRACE(m.name);
        const std::string path = PathOf(m);
        ASSERT_FALSE(path.empty());
        const DWORD size = GetFileVersionInfoSizeA(path.c_str(), nullptr);
        // A size of 0 means the file has no version resource; the last error is printed with the
        // failure.
        ASSERT_GT(size, 0u) << GetLastError();
        std::vector<unsigned char> block(size);
        ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data()));

        LPVOID value = nullptr;
        UINT len = 0;
        ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &len));
        // The first Translation pair must name the same language and code page as the string table
        // that Text reads.
        const WORD* translation = static_cast<const WORD*>(value);
        EXPECT_EQ(translation[0], 0x0411);
        EXPECT_EQ(translation[1], 1200);

        const char* version = m.map ? "1.0.91.1" : "1.0.100.3";
        EXPECT_EQ(Text(block, "FileVersion"), version);
        EXPECT_EQ(Text(block, "ProductVersion"), version);
        EXPECT_EQ(Text(block, "FileDescription"), "PinloreMapmaker Plugin");
        EXPECT_EQ(Text(block, "InternalName"), std::string(m.name) + ".dll");
        EXPECT_EQ(Text(block, "OriginalFilename"), std::string(m.name) + ".dll");
        EXPECT_EQ(Text(block, "ProductName"), m.product);

        ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &value, &len));
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        // The fixed part holds each version as two 32-bit halves: 1.0 as 0x00010000 in MS, and
        // 91.1 or 100.3 in LS. For example, 100 << 16 | 3 is 0x00640003, matching the version
        // strings above.
        const DWORD ls = m.map ? (91u << 16 | 1u) : (100u << 16 | 3u);
        EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
        EXPECT_EQ(fixed->dwFileVersionLS, ls);
        EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
        EXPECT_EQ(fixed->dwProductVersionLS, ls);

        // The product name follows the module's own description, but where the description lacks " Plugin".
        const auto [display, description] = Identity(m, path);
        // Willow's description names V01 while its product name names V02. Larch and Rowan
        // describe themselves without the trailing " Plugin", so it is appended before comparing.
        if (std::strcmp(m.name, "Willow") == 0)
            EXPECT_EQ(description, "Pioneer V01 Plugin");
        else if (std::strcmp(m.name, "Larch") == 0 || std::strcmp(m.name, "Rowan") == 0)
            EXPECT_EQ(description + " Plugin", m.product);
        else
            EXPECT_EQ(description, m.product);
    }
}

}  // namespace
