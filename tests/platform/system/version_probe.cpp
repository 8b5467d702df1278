// A module that states a version resource, every field distinct so that a field read in place of another shows;
// built with PROBE_NO_VERSION it states the empty one, which is none.
#include "platform/version.h"

namespace {

#ifndef PROBE_NO_VERSION
constexpr platform::VersionResource kVersion{
    .wLanguage = 0x0411,
    .wCodePage = 1200,
    .fileVersion = {2, 10, 300, 4},
    .productVersion = {5, 0, 65535, 8},
    .pszFileDescription = "Probe description",
    .pszInternalName = "probe_internal",
    .pszOriginalFilename = "probe.dll",
    .pszProductName = "プローブ",
};
#else
constexpr platform::VersionResource kVersion{};
#endif

PLATFORM_VERSION_RESOURCE(kVersion);

}  // namespace

extern "C" __attribute__((visibility("default"))) int ProbeVersionLoaded() { return 1; }
