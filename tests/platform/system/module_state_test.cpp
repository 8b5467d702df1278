/*
 * Loads two built probe modules with dlopen and checks, through their exported entries, that each
 * module has its own static state and its own application object. It also checks that the state
 * guard makes a module's state current for one call and then brings back the caller's, on a normal
 * return and when an exception leaves. PROBE_A and PROBE_B name the two module files. The Probe
 * struct holds a handle and the looked-up entries, and the tests call only through these.
 */
#include "platform/module_state.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using StateFn = AFX_MODULE_STATE* (*)();
using ThrowFn = void (*)();
using AppFn = CWinApp* (*)();

// Owns one dlopen handle. Each function pointer stays null when the load or its lookup fails, so
// the tests assert on them before calling.
struct Probe {
    // RTLD_NOW resolves every symbol at load, so a missing import shows up here as a null handle
    // rather than failing at a later call.
    explicit Probe(const char* path) : handle(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
        if (!handle) return;
        staticState = reinterpret_cast<StateFn>(dlsym(handle, "ProbeStaticState"));
        currentInside = reinterpret_cast<StateFn>(dlsym(handle, "ProbeCurrentInside"));
        throwInside = reinterpret_cast<ThrowFn>(dlsym(handle, "ProbeThrowInside"));
        theApp = reinterpret_cast<AppFn>(dlsym(handle, "ProbeTheApp"));
        appInside = reinterpret_cast<AppFn>(dlsym(handle, "ProbeAppInside"));
    }
    ~Probe() {
        if (handle) dlclose(handle);
    }
    void* handle;
    StateFn staticState = nullptr;
    StateFn currentInside = nullptr;
    ThrowFn throwInside = nullptr;
    AppFn theApp = nullptr;
    AppFn appInside = nullptr;
};

TEST(ModuleState, EachModuleOwnsItsStateAndEntriesSwitchToIt) {
    Probe a(PROBE_A), b(PROBE_B);
    ASSERT_NE(a.handle, nullptr) << dlerror();
    ASSERT_NE(b.handle, nullptr) << dlerror();
    ASSERT_TRUE(a.staticState && a.currentInside && b.staticState && b.currentInside);

    AFX_MODULE_STATE* stateA = a.staticState();
    AFX_MODULE_STATE* stateB = b.staticState();
    EXPECT_NE(stateA, stateB);
    // The test program's own static state is a third one, distinct from both modules' states.
    EXPECT_NE(stateA, AfxGetStaticModuleState());
    EXPECT_EQ(stateA, a.staticState());
    // Each module's state records an instance handle of its own, which is non-null and differs
    // between the two.
    EXPECT_NE(stateA->m_hCurrentInstanceHandle, nullptr);
    EXPECT_NE(stateA->m_hCurrentInstanceHandle, stateB->m_hCurrentInstanceHandle);

    // The current state is the application's before and after the guarded calls, so the guards
    // inside the entries leave nothing changed behind them.
    EXPECT_EQ(AfxGetModuleState(), AfxGetAppModuleState());
    EXPECT_EQ(a.currentInside(), stateA);
    EXPECT_EQ(b.currentInside(), stateB);
    EXPECT_EQ(AfxGetModuleState(), AfxGetAppModuleState());
}

TEST(ModuleState, ApplicationObjectBelongsToItsModule) {
    Probe a(PROBE_A), b(PROBE_B);
    ASSERT_TRUE(a.theApp && a.appInside && b.theApp && b.appInside);
    EXPECT_NE(a.theApp(), b.theApp());
    EXPECT_EQ(a.appInside(), a.theApp());
    EXPECT_EQ(b.appInside(), b.theApp());
    EXPECT_STREQ(a.staticState()->m_lpszCurrentAppName, "probe");
    EXPECT_EQ(AfxGetApp(), nullptr);  // the test program has none of its own
    // Constructing a CWinApp records it in the calling module's static state, as the next check
    // shows.
    CWinApp local("local");
    EXPECT_EQ(AfxGetStaticModuleState()->m_pCurrentWinApp, &local);
}

TEST(ModuleState, GuardRestoresTheCallersStateWhenAnExceptionLeaves) {
    Probe a(PROBE_A);
    ASSERT_NE(a.handle, nullptr) << dlerror();
    // The test makes a state of its own current, so that a restore to the application's state
    // would show as a mismatch.
    AFX_MODULE_STATE mine;
    {
        AFX_MANAGE_STATE(&mine);
        EXPECT_EQ(AfxGetModuleState(), &mine);
        EXPECT_THROW(a.throwInside(), std::runtime_error);
        EXPECT_EQ(AfxGetModuleState(), &mine);
        // A normal return from a guarded entry also puts &mine back.
        EXPECT_EQ(a.currentInside(), a.staticState());
        EXPECT_EQ(AfxGetModuleState(), &mine);
    }
    // Leaving the block ends its guard, which brings back the application's state.
    EXPECT_EQ(AfxGetModuleState(), AfxGetAppModuleState());
}

}  // namespace
