// Module state: which module (the host or one plug-in) the calling thread is working for.
//
// Every export and entry of a plug-in opens AFX_MANAGE_STATE(AfxGetStaticModuleState()); the guard makes
// the module's own state current and puts the caller's back when the scope ends, also by an exception.
// AfxGetStaticModuleState is defined inline with hidden visibility, so each shared object that includes
// this header (and is built with -fno-gnu-unique) owns its own state object; the current-state pointer
// lives in the platform library, one per thread.
#pragma once
#include "platform/win_types.h"

#ifndef _WIN32

#include <dlfcn.h>

class CWinApp;

struct AFX_MODULE_STATE {
    CWinApp* m_pCurrentWinApp = nullptr;
    HINSTANCE m_hCurrentInstanceHandle = nullptr;  // load address of the module
    HINSTANCE m_hCurrentResourceHandle = nullptr;
    LPCSTR m_lpszCurrentAppName = nullptr;
    const void* m_pResources = nullptr;  // the module's resource table, for the UI layer
};

// The calling thread's current state: the process's own until a guard switches it.
AFX_MODULE_STATE* AfxGetModuleState();
// The state of the process (the host), current where no guard is open.
AFX_MODULE_STATE* AfxGetAppModuleState();

namespace platform {
// Makes state current for the calling thread and answers the previous one.
AFX_MODULE_STATE* SetCurrentModuleState(AFX_MODULE_STATE* state);
}  // namespace platform

__attribute__((visibility("hidden"))) inline AFX_MODULE_STATE* AfxGetStaticModuleState() {
    struct Holder {
        AFX_MODULE_STATE state;
        Holder() {
            Dl_info info{};
            if (dladdr(reinterpret_cast<void*>(&AfxGetStaticModuleState), &info) && info.dli_fbase) {
                state.m_hCurrentInstanceHandle = static_cast<HINSTANCE>(info.dli_fbase);
                state.m_hCurrentResourceHandle = state.m_hCurrentInstanceHandle;
            }
        }
    };
    static Holder holder;
    return &holder.state;
}

// The application object of a module. Defined inline so that the constructor registers the object in
// the state of the module that defines it (the plug-in's theApp), whatever state is current then.
class CWinApp {
public:
    explicit CWinApp(LPCSTR lpszAppName = nullptr) : m_pszAppName(lpszAppName) {
        AFX_MODULE_STATE* state = AfxGetStaticModuleState();
        state->m_pCurrentWinApp = this;
        state->m_lpszCurrentAppName = lpszAppName;
    }
    virtual ~CWinApp() {
        AFX_MODULE_STATE* state = AfxGetStaticModuleState();
        if (state->m_pCurrentWinApp == this) {
            state->m_pCurrentWinApp = nullptr;
            state->m_lpszCurrentAppName = nullptr;
        }
    }
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }

    LPCSTR m_pszAppName;
};

class AFX_MAINTAIN_STATE2 {
public:
    explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* pNewState)
        : m_pPrevState(platform::SetCurrentModuleState(pNewState)) {}
    ~AFX_MAINTAIN_STATE2() { platform::SetCurrentModuleState(m_pPrevState); }
    AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
    AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;

private:
    AFX_MODULE_STATE* m_pPrevState;
};

#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE2 _ctlState(p)

inline CWinApp* AfxGetApp() { return AfxGetModuleState()->m_pCurrentWinApp; }
inline HINSTANCE AfxGetInstanceHandle() { return AfxGetModuleState()->m_hCurrentInstanceHandle; }
inline HINSTANCE AfxGetResourceHandle() { return AfxGetModuleState()->m_hCurrentResourceHandle; }

#endif  // _WIN32
