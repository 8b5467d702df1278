// A minimal data plug-in for the host's own tests: every entry answers its empty result except the few the
// host's loader and import path need. Variants are chosen by compile definitions.
#include <pinlore_abi/data_plugin.h>

#include <cstdio>
#include <cstring>
#include <type_traits>

#ifdef FAKE_EXPORTER
#include <unistd.h>

#include <cstdlib>

#include "platform/files.h"  // it writes as the deliverables do
#endif

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace {

DataPlrFunction g_host{};
bool g_initialized = false;

template <typename R>
R Empty() {
    if constexpr (!std::is_void_v<R>) return R{};
}

#define FAKE_STUB_(name, ret, params, args) \
    ret WINAPI Stub##name params { return Empty<ret>(); }
PINLORE_DATA_DLL_ENTRIES(FAKE_STUB_)
#undef FAKE_STUB_

#ifdef FAKE_EXPORTER
LPCSTR WINAPI DisplayName() { return "Fake exporter"; }
BOOL WINAPI CanExport() { return 1; }
int WINAPI NoPointLimit() { return -1; }
// Writes the path it was given, then fails when asked for more than two points: an export that stops part-way.
BOOL WINAPI ExportFile(LPCSTR path, int first, int end, const int*, int) {
    FILE* f = platform::FOpen(path, "wb");
    if (!f) return 0;
    std::fprintf(f, "%s\n", path);
    if (std::getenv("FAKE_EXPORTER_HANG")) {  // an export that is interrupted part-way
        std::fflush(f);
        for (;;) pause();
    }
    const bool ok = std::fclose(f) == 0;
    return ok && end - first <= 2;
}
#else
LPCSTR WINAPI DisplayName() { return "Fake"; }
#endif
LPCSTR WINAPI Extension(int i) { return i == 0 ? ".fake" : nullptr; }
int WINAPI ExtensionCount() { return 1; }
BOOL WINAPI CanImport() { return 1; }
BOOL WINAPI Initialize(const DataPlrFunction* host) {
    std::memcpy(&g_host, host, sizeof g_host);
    g_initialized = true;
    return 1;
}
// Two points, a third left uncommitted; the second point stops early when the host asks.
BOOL WINAPI ImportFile(LPCSTR path, UINT flags) {
    if (!g_initialized) return 0;
    SYSTEMTIME t{2020, 5, 0, 6, 7, 8, 9, 0};
    g_host.SetSourceFileTime(&t);
    int id = 1;
    g_host.SetPointId(&id);
    g_host.SetPointName(path);
    g_host.CommitPoint();
    if (g_host.IsStopRequested()) return 1;
    id = 2;
    g_host.SetPointId(&id);
    g_host.CommitPoint();
    g_host.SetPointName("uncommitted");
    g_host.SetNaviGuid("FAKE");
    return 1;
}

// The module's exit asks the host once, so a test can see that unloading ran it.
struct Exit {
    ~Exit() {
        if (g_initialized) g_host.GetHostSoundCount();
    }
} g_exit;

}  // namespace

extern "C" {
__attribute__((visibility("default"))) DataDllFunction* WINAPI GetDataDllFunction(DataDllFunction* dst) {
    DataDllFunction t{};
    t.cbSize = sizeof t;
#define FAKE_FILL_(name, ...) t.name = &Stub##name;
    PINLORE_DATA_DLL_ENTRIES(FAKE_FILL_)
#undef FAKE_FILL_
    t.GetDisplayName = &DisplayName;
    t.GetExtension = &Extension;
    t.GetExtensionCount = &ExtensionCount;
    t.CanImport = &CanImport;
    t.Initialize = &Initialize;
    t.ImportFile = &ImportFile;
#ifdef FAKE_EXPORTER
    t.CanExport = &CanExport;
    t.ExportFile = &ExportFile;
    t.GetPointLimit = &NoPointLimit;
#endif
    std::memcpy(dst, &t, sizeof t);
    return dst;
}
__attribute__((visibility("default"))) int WINAPI GetDataPlrFunctionSize() {
#ifdef FAKE_BAD_SIZE
    return sizeof(DataPlrFunction) - 4;
#else
    return sizeof(DataPlrFunction);
#endif
}
__attribute__((visibility("default"))) int WINAPI GetDataDllFunctionSize() { return sizeof(DataDllFunction); }
__attribute__((visibility("default"))) int WINAPI GetFolderInfoSize() { return sizeof(_FOLDERINFO); }
#ifndef FAKE_NO_MARK2D_EXPORT
__attribute__((visibility("default"))) int WINAPI GetMark2dSize() { return sizeof(_MARK2D); }
#endif
}
