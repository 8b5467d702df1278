/*
 * Keeps one application module state and a per-thread current state that falls back to it, plus a
 * process-wide out-of-memory flag that TakeOutOfMemory reads and clears in one step.
 */
#include "platform/module_state.h"

#include <atomic>

#include "platform/module_startup.h"

namespace {
AFX_MODULE_STATE g_appState;
thread_local AFX_MODULE_STATE* t_current = nullptr;
}  // namespace

AFX_MODULE_STATE* AfxGetAppModuleState() { return &g_appState; }

AFX_MODULE_STATE* AfxGetModuleState() { return t_current ? t_current : &g_appState; }

namespace platform {

namespace {
std::atomic<bool> g_outOfMemory{false};
}  // namespace

void NoteOutOfMemory() { g_outOfMemory = true; }
bool TakeOutOfMemory() { return g_outOfMemory.exchange(false); }

AFX_MODULE_STATE* SetCurrentModuleState(AFX_MODULE_STATE* state) {
    AFX_MODULE_STATE* previous = AfxGetModuleState();
    t_current = state;
    return previous;
}

}  // namespace platform
