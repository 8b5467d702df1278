/*
 * Prepares and checks the desktop-map fixture: SetUp clears programs, registry, system files and
 * the message box log, installs a stepping clock and records the live BSTR and object counts;
 * TearDown compares against those counts before dropping the clock.
 */
#include "leak_check.h"

#include "platform/com.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "ui/headless.h"

// The counts are taken last, so whatever CoInitialize and the clock leave live belongs to the
// baseline.
void DesktopFixture::SetUp() {
    com_standin::ResetPrograms();
    platform::RegistryReset();
    platform::ClearSystemFiles();
    ui::ClearMessageBoxLog();
    CoInitialize(nullptr);
    clock = std::make_unique<com_standin::SteppingClock>(1);
    clock->Install();
    bstrsAtStart = com::LiveBstrCount();
    objectsAtStart = com::LiveObjectCount();
}

void DesktopFixture::TearDown() {
    ExpectNothingLeft();
    clock.reset();
    platform::RegistryReset();
}

// Registry and baseline counts stay as SetUp left them.
void DesktopFixture::Restart() {
    com_standin::ResetPrograms();
    clock.reset();
    clock = std::make_unique<com_standin::SteppingClock>(1);
    clock->Install();
}

// Programs are ended first, so their server objects are released before the counts are compared.
void DesktopFixture::ExpectNothingLeft() {
    com_standin::ResetPrograms();
    EXPECT_EQ(com_standin::LiveServerObjects(), 0);
    EXPECT_EQ(com::LiveObjectCount(), objectsAtStart);
    EXPECT_EQ(com::LiveBstrCount(), bstrsAtStart);
    EXPECT_EQ(com::BadFreeCount(), 0);
    EXPECT_EQ(ui::OpenProcessHandleCount(), 0u);
    EXPECT_EQ(platform::RegistryOpenKeyCount(), 0u);
}

std::vector<std::string> DesktopFixture::Messages() {
    std::vector<std::string> out;
    for (const auto& m : ui::MessageBoxLog()) out.push_back(m.text);
    return out;
}
