// The framework's host-side protocols as a deliverable meets them, through the probe module and dlopen.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <host/host.h>
#include <platform/registry.h>

using pinlore::host::Host;
using pinlore::host::Plugin;

namespace {

// A stand-in for the host's reading conversion: answers what the test sets and records the calls.
struct ReadingAnswer {
    BOOL result = TRUE;
    int size = 0;
    std::vector<int> sizes_with_buffer;  // *pnSize of every call with an output buffer
    int size_calls = 0;
} g_reading;

BOOL WINAPI ScriptedConvertReading(char* out, LPCSTR, int* size) {
    if (!out) {
        ++g_reading.size_calls;
        *size = g_reading.size;
        return g_reading.result;
    }
    g_reading.sizes_with_buffer.push_back(*size);
    std::memset(out, 'k', static_cast<size_t>(*size));
    out[*size] = '\0';
    return TRUE;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// The size pass decides: a refusal keeps the reading, an empty answer copies nothing, otherwise the buffer pass
// gets exactly the size the first pass answered.
TEST(Probe, ReadingConversionAnswersDecideTheSecondPass) {
    platform::RegistryReset();
    Host host;
    std::string error;
    auto probe = Plugin::Load(PROBE_SO, &error);
    ASSERT_TRUE(probe) << error;
    DataPlrFunction scripted = host.Table();
    scripted.ConvertReading = &ScriptedConvertReading;
    ASSERT_TRUE(probe->Initialize(scripted));
    host.Table().SetPointReading("ちてん");
    host.Table().CommitPoint();

    const std::string dir = std::filesystem::temp_directory_path() / ("probe_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    struct Case {
        BOOL result;
        int size;
        std::vector<int> second_pass;
        std::string written;
    } cases[] = {
        {FALSE, 4, {}, "-\n"},       // refused: the writer keeps its own text
        {TRUE, 0, {}, "\n"},         // empty: nothing to copy
        {TRUE, 4, {4}, "kkkk\n"},    // the buffer pass gets the size the first pass answered
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        g_reading = ReadingAnswer{c.result, c.size, {}, 0};
        ASSERT_TRUE(host.ExportFile(*probe, dir + "/out.prb"));
        EXPECT_EQ(g_reading.size_calls, 1);
        EXPECT_EQ(g_reading.sizes_with_buffer, c.second_pass);
        EXPECT_EQ(ReadFile(dir + "/out.prb"), c.written);
    }
    std::filesystem::remove_all(dir);
    platform::RegistryReset();
}
