// pinhost's progress line, on a clock the test moves.
#include <gtest/gtest.h>

#include <sstream>

#include "progress.h"

namespace {

double g_now = 0;
double FakeNow() { return g_now; }

TEST(ProgressLine, QuietForTheFirstSecondThenRewrittenInPlace) {
    std::ostringstream out;
    g_now = 10;
    {
        pinhost::ProgressLine line(out, FakeNow);
        line.Update(false, 4096, 0);
        g_now = 10.9;
        line.Update(false, 8192, 0);
        EXPECT_EQ(out.str(), "");  // a command done within a second shows nothing
        g_now = 11.0;
        line.Update(false, 12288, 0);
        EXPECT_EQ(out.str(), "\rread 12288 points");
        g_now = 11.05;
        line.Update(false, 16384, 0);  // too soon after the last
        line.Update(true, 1, 3);
        EXPECT_EQ(out.str(), "\rread 12288 points");
        line.Update(true, 3, 3);  // the finished export is always shown
        EXPECT_EQ(out.str(), "\rread 12288 points\rread 16384 points, wrote 3 of 3");
        line.Finish();
        line.Finish();  // once
        EXPECT_EQ(out.str(), "\rread 12288 points\rread 16384 points, wrote 3 of 3\n");
        out.str("");
        g_now = 12;
        line.Update(true, 10, 20);  // an export alone; the line is ended again on destruction
    }
    EXPECT_EQ(out.str(), "\rread 16384 points, wrote 10 of 20\n");
}

TEST(ProgressLine, AShorterLineCoversTheLongerOne) {
    std::ostringstream out;
    g_now = 0;
    pinhost::ProgressLine line(out, FakeNow);
    g_now = 2;
    line.Update(true, 1000, 1000);
    g_now = 3;
    line.Update(true, 9, 9);
    EXPECT_EQ(out.str(), "\rwrote 1000 of 1000\rwrote 9 of 9      ");
    line.Finish();
}

}  // namespace
