// Shared by the desktop-map tests: each test starts with no program, no registry, no message box and a stepping
// processor clock, and ends with every server object, BSTR and VARIANT of the stand-in COM, every process handle
// and every registry key released.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "com_standin/automation.h"

struct DesktopFixture : ::testing::Test {
    void SetUp() override;
    void TearDown() override;

    // Ends the programs and checks that nothing of the stand-in COM is left.
    void ExpectNothingLeft();
    // A fresh clock and no program, for the next case of a table.
    void Restart();
    // The message box texts shown since the test began.
    static std::vector<std::string> Messages();

    std::unique_ptr<com_standin::SteppingClock> clock;
    long bstrsAtStart = 0;
    long objectsAtStart = 0;
};

inline const char kCraneNoAnswer[] = "Crane からの応答がありません。\nしばらくしてから再度実行してみてください。";
inline const char kDunlinNoAnswer[] = "Dunlinからの応答がありません。\nしばらくしてから再度実行してみてください。";
inline const char kReadFailed[] = "取り込みに失敗しました。";
