// Loading a plug-in module, shared by the data and map hosts: dlopen(RTLD_NOW | RTLD_LOCAL) and its named exports.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <string>

namespace pinlore::host {

struct ModuleExport {
    const char* name;
    void** slot;  // receives the export's address
};

// Opens the module at path and resolves every export into its slot. On failure answers nullptr with the
// reason in *why (when given); a module missing an export is closed again. std::bad_alloc when there was no
// room to map it.
void* OpenModule(const std::string& path, std::initializer_list<ModuleExport> exports, std::string* why);
void CloseModule(void* handle);  // dlclose: the module's exit runs here; nullptr is ignored

// A size export's answer against this build's struct.
struct ExportedSize {
    const char* name;
    int got;
    size_t want;
};
// True when every answer equals its struct's size; otherwise the first mismatch in *why.
bool SizesMatch(std::initializer_list<ExportedSize> sizes, std::string* why);

// "Alder" for ".../Alder.so".
std::string ModuleStem(const std::string& path);

}  // namespace pinlore::host
