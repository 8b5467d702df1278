// Stand-ins for a plug-in DLL's process attach and detach, and the guard every exported entry runs under.
#pragma once

#include "platform/module_state.h"

namespace platform {

// Defined as a static object right after a module's theApp: its constructor runs the application's start-up once
// theApp exists, its destructor the exit before theApp and the module's other statics go. A start-up that fails
// (FALSE or an exception) runs the exit at once; the destructor then does nothing.
class CModuleStartup {
public:
    explicit CModuleStartup(CWinApp& app) : m_app(app) {
        try {
            if (m_app.InitInstance()) {
                m_bStarted = true;
                return;
            }
        } catch (...) {
        }
        try {
            m_app.ExitInstance();
        } catch (...) {
        }
    }
    ~CModuleStartup() {
        if (!m_bStarted) return;
        try {
            m_app.ExitInstance();
        } catch (...) {
        }
    }
    CModuleStartup(const CModuleStartup&) = delete;
    CModuleStartup& operator=(const CModuleStartup&) = delete;
    bool Started() const { return m_bStarted; }

private:
    CWinApp& m_app;
    bool m_bStarted = false;
};

// Runs body under the calling module's state; an exception answers fail instead, so none reaches the host.
// Inline in the module that includes it, so AfxGetStaticModuleState is that module's own.
template <class R, class F>
R Guarded(R fail, F&& body) {
    try {
        AFX_MANAGE_STATE(AfxGetStaticModuleState());
        return body();
    } catch (...) {
        return fail;
    }
}

template <class F>
void Guarded(F&& body) {
    try {
        AFX_MANAGE_STATE(AfxGetStaticModuleState());
        body();
    } catch (...) {
    }
}

}  // namespace platform
