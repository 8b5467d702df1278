// A document without the binary signature goes to the text reader, whose answer the import returns.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "MyPlugin.h"

namespace PinloreMapmaker {
namespace {

class RecordingPlugin : public CMyPlugin {
public:
    BOOL ReadPlrTextFile(const char* pszPath) override {
        handedPath = pszPath;
        return answer;
    }
    std::string handedPath;
    BOOL answer = TRUE;
};

TEST(PlrTextHandOff, OnlyFilesWithoutTheSignatureAreHandedOn) {
    char path[] = "/tmp/plr_handoff_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    const std::string text = "[INFORMATION]\r\nGuid=E976CABE-EACC-4E73-9A78-2E325721A3EE\r\n[POINT1]\r\nnb=a\r\n";
    const struct {
        const char* what;
        std::string bytes;
        bool handed;
        BOOL answer;
    } cases[] = {
        {"INI text", text, true, TRUE},
        {"INI text the reader refuses", text, true, FALSE},
        {"name in other case", "PINLOREMAPMAKER" + std::string(49, '\0'), true, TRUE},
        {"shorter than a header", text.substr(0, 63), false, FALSE},
        // Version 2 fails before any host call, so this object, never initialised, can run it.
        {"binary signature", "PinloreMapmaker" + std::string(1, '\0') + "\x02" + std::string(47, '\0'), false, FALSE},
    };
    for (const auto& c : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        RecordingPlugin plugin;
        plugin.answer = c.answer;
        EXPECT_EQ(plugin.ImportFile(path, CFile::modeRead), c.answer) << c.what;
        EXPECT_EQ(plugin.handedPath, c.handed ? std::string(path) : std::string()) << c.what;
    }
    std::remove(path);
}

}  // namespace
}  // namespace PinloreMapmaker
