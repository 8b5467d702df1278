// A document whose body cannot be read whole: a read error, or the file ending before the length it stated.
// This executable replaces read() so the fault can be placed exactly; it has no other tests.
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "MyPlugin.h"

namespace {

enum class Fault { None, ErrorAfterBody, EndOneByteEarly };
Fault g_fault = Fault::None;
int g_faultFd = -1;
size_t g_delivered = 0;  // bytes handed out on g_faultFd
size_t g_limit = 0;      // for EndOneByteEarly: the bytes the file seems to hold

}  // namespace

// The plug-in's file layer reads through here; every other read passes straight to the kernel.
extern "C" ssize_t read(int fd, void* buf, size_t n) {
    if (g_fault == Fault::None || fd != g_faultFd) return syscall(SYS_read, fd, buf, n);
    if (g_fault == Fault::EndOneByteEarly) {
        if (g_delivered >= g_limit) return 0;
        if (n > g_limit - g_delivered) n = g_limit - g_delivered;
    }
    ssize_t got = syscall(SYS_read, fd, buf, n);
    if (got == 0 && g_fault == Fault::ErrorAfterBody) {
        errno = EIO;
        return -1;
    }
    if (got > 0) g_delivered += static_cast<size_t>(got);
    return got;
}

namespace PinloreMapmaker {
namespace {

std::string Le16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
std::string Le32(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    return std::string{char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
}

// Host operations answered in the object itself, so the reader runs without a host.
class QuietHostPlugin : public CMyPlugin {
public:
    void SetSourceFileTime(const SYSTEMTIME*) override {}
    void SetNaviGuid(LPCSTR) override {}
    BOOL IsStopRequested() override { return FALSE; }
    void SetPointName(LPCSTR pszText) override { name = pszText; }
    void CommitPoint() override { committed.push_back(name); }
    std::string name;
    std::vector<std::string> committed;
};

TEST(PlrReadFault, BodyNotReadWholeFailsTheImport) {
    char path[] = "/tmp/plr_fault_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::string logical = Le16(257) + Le32(1) + "X" + Le16(258) + Le16(263) + Le32(3) + "one";
    std::string header(64, '\0');
    header.replace(0, 15, "PinloreMapmaker");
    header[16] = 1;
    std::string reversed(logical.rbegin(), logical.rend()), even, odd;
    for (size_t i = 0; i < reversed.size(); ++i) (i % 2 ? odd : even) += reversed[i];
    const std::string file = header + even + odd;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << file;

    const struct {
        const char* what;
        Fault fault;
        BOOL result;
    } cases[] = {
        {"intact", Fault::None, TRUE},
        {"read error after the last byte", Fault::ErrorAfterBody, FALSE},
        {"file ends one byte early", Fault::EndOneByteEarly, FALSE},
    };
    for (const auto& c : cases) {
        QuietHostPlugin plugin;
        g_faultFd = dup(0);  // the lowest free descriptor: the one the reader's open will get
        close(g_faultFd);
        g_fault = c.fault;
        g_delivered = 0;
        g_limit = file.size() - 1;
        BOOL result = plugin.ReadPlrFile(path, CFile::modeRead);
        g_fault = Fault::None;
        EXPECT_EQ(result, c.result) << c.what;
        if (c.result) {
            EXPECT_EQ(plugin.committed, std::vector<std::string>{"one"}) << c.what;
        }
    }
    std::remove(path);
}

}  // namespace
}  // namespace PinloreMapmaker
