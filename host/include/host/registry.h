// The registry as the host and its tests see it: values under HKEY_CURRENT_USER, addressed by key path.
#pragma once
#include <optional>
#include <string>

#include "platform/platform.h"

namespace pinlore::host {

class Host;

struct RegistryValue {
    DWORD type;        // REG_SZ, REG_DWORD, REG_BINARY …
    std::string data;  // the bytes as stored (a REG_SZ written with its NUL keeps it)
};

// The key of a data plug-in's settings: the host's registry root + "\Option\DataPlugin\" + GUID (+ subkey).
std::string DataPluginKey(const Host& host, const std::string& guid, const std::string& subkey = "");

std::optional<RegistryValue> ReadRegistryValue(const std::string& key, const std::string& name);
bool KeyExists(const std::string& key);
bool WriteRegistryValue(const std::string& key, const std::string& name, DWORD type, const std::string& data);
bool WriteRegistryDword(const std::string& key, const std::string& name, DWORD value);
bool DeleteRegistryValue(const std::string& key, const std::string& name);

}  // namespace pinlore::host
