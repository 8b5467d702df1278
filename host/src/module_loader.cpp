#include "host/module_loader.h"

#include <dlfcn.h>

namespace pinlore::host {

void* OpenModule(const std::string& path, std::initializer_list<ModuleExport> exports, std::string* why) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = dlerror();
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
