// A stand-in plug-in module: its exports open the module-state guard as every plug-in entry does.
#include <stdexcept>

#include "platform/module_state.h"

extern "C" __attribute__((visibility("default"))) AFX_MODULE_STATE* ProbeStaticState() {
    return AfxGetStaticModuleState();
}

extern "C" __attribute__((visibility("default"))) AFX_MODULE_STATE* ProbeCurrentInside() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return AfxGetModuleState();
}

extern "C" __attribute__((visibility("default"))) void ProbeThrowInside() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    throw std::runtime_error("below the entry");
}

namespace {
CWinApp theApp("probe");
}

extern "C" __attribute__((visibility("default"))) CWinApp* ProbeTheApp() { return &theApp; }

extern "C" __attribute__((visibility("default"))) CWinApp* ProbeAppInside() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return AfxGetApp();
}
