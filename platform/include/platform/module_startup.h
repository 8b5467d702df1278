// Stand-ins for a plug-in DLL's process attach and detach, and the guard every exported entry runs under.
#pragma once

#include <cerrno>
#include <new>
#include <system_error>

#include "platform/module_state.h"

namespace platform {

// Running out of memory inside a module that answers its failure instead of throwing: noted for the process, so
// that the host can say so rather than blame the file. TakeOutOfMemory answers whether it was noted since the last
// call, and clears it.
void NoteOutOfMemory();
bool TakeOutOfMemory();

// Whether an exception is the process running out of memory: an allocation, or a thread without room for its stack.
inline bool IsOutOfMemory(const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e)) return true;
    const auto* system = dynamic_cast<const std::system_error*>(&e);
    return system && system->code().category() == std::generic_category() &&
           (system->code().value() == EAGAIN || system->code().value() == ENOMEM);
}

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

// Runs body under the calling module's state; an exception answers fail instead, so none reaches the host; one
// that is running out of memory is noted as such (NoteOutOfMemory).
// Inline in the module that includes it, so AfxGetStaticModuleState is that module's own.
template <class R, class F>
R Guarded(R fail, F&& body) {
    try {
        AFX_MANAGE_STATE(AfxGetStaticModuleState());
        return body();
    } catch (const std::exception& e) {
        if (IsOutOfMemory(e)) NoteOutOfMemory();
        return fail;
    } catch (...) {
        return fail;
    }
}

template <class F>
void Guarded(F&& body) {
    Guarded<int>(0, [&] {
        body();
        return 0;
    });
}

}  // namespace platform
