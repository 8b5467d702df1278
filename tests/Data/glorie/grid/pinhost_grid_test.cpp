// Alder's mark tree as a person reads it from `pinhost grid`: indented by level, UTF-8.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

TEST(PinhostGrid, AlderTreeIsIndentedUtf8) {
    const std::string registry = "/tmp/glorie_grid_" + std::to_string(::getpid()) + ".reg";
    const std::string cmd = std::string("'") + PINHOST + "' --plugin-dir '" + PINLORE_DATA_DIR + "' --registry '" +
                            registry + "' grid Alder";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    EXPECT_EQ(::pclose(p), 0);
    std::remove(registry.c_str());

    // In order: a top heading, a heading under it, a mark under that, a mark under a mark under a mark.
    size_t at = 0;
    for (const std::string& line : {U8(u8"\n  [オリジナル]\timage 1098\n"), U8(u8"\n    [家、建物]\timage 1098\n"),
                                    U8(u8"\n      mark 3\t0003:一軒家１\timage 3\n"), U8(u8"\n  [生活]\timage 1098\n"),
                                    U8(u8"\n    mark 905\t0905:公共施設\timage 905\n"),
                                    U8(u8"\n      mark 913\t0913:都市銀行\timage 913\n"),
                                    U8(u8"\n        mark 914\t0914:埼玉りそな銀行\timage 914\n"),
                                    U8(u8"\n      mark 1097\t1097:ソニーサービス\timage 1097\n")}) {
        size_t found = out.find(line, at);
        EXPECT_NE(found, std::string::npos) << line;
        if (found != std::string::npos) at = found;
    }
}

}  // namespace
