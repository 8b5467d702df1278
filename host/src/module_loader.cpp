#include "host/module_loader.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cstring>
#include <new>

namespace pinlore::host {

namespace {

// Whether a module failed to load for want of address space: the loader says only that a mapping failed (errno is
// not kept), which a module on a mount without execution says too. Its mappings are undone, so room for twice the
// file now tells the two apart.
bool NoRoomToMap(const std::string& path, const char* error) {
    if (!error || (!std::strstr(error, "failed to map segment") && !std::strstr(error, "cannot map zero-fill") &&
                   !std::strstr(error, "cannot allocate") && !std::strstr(error, "out of memory") &&
                   !std::strstr(error, "cannot create shared object descriptor")))
        return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    const size_t room = 2 * static_cast<size_t>(st.st_size) + (size_t{1} << 20);
    void* probe = ::mmap(nullptr, room, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe == MAP_FAILED) return true;
    ::munmap(probe, room);
    return false;
}

}  // namespace

void* OpenModule(const std::string& path, std::initializer_list<ModuleExport> exports, std::string* why) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = dlerror();
        if (NoRoomToMap(path, error)) throw std::bad_alloc();
        if (why) *why = error ? error : "cannot load";
        return nullptr;
    }
    for (const ModuleExport& e : exports) {
        *e.slot = dlsym(handle, e.name);
        if (!*e.slot) {
            if (why) *why = std::string("no export ") + e.name;
            dlclose(handle);
            return nullptr;
        }
    }
    return handle;
}

void CloseModule(void* handle) {
    if (handle) dlclose(handle);
}

bool SizesMatch(std::initializer_list<ExportedSize> sizes, std::string* why) {
    for (const ExportedSize& s : sizes) {
        if (s.got >= 0 && static_cast<size_t>(s.got) == s.want) continue;
        if (why) *why = std::string(s.name) + " answers " + std::to_string(s.got) + ", this host has " + std::to_string(s.want);
        return false;
    }
    return true;
}

std::string ModuleStem(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = base.rfind('.');
    return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

}  // namespace pinlore::host
