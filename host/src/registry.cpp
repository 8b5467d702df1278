/*
 * Reads, writes and deletes values under HKEY_CURRENT_USER through the ANSI registry calls, and
 * builds the key path of a data plugin under the host's registry root. Each function opens its own
 * key through the local Key holder, which closes the handle on every return path.
 */
#include "host/registry.h"

#include "host/host.h"
#include "platform/registry.h"

namespace pinlore::host {
namespace {

struct Key {
    HKEY h = nullptr;
    ~Key() {
        if (h) RegCloseKey(h);
    }
};

}  // namespace

// Joins the host root, the fixed Option\DataPlugin part and the guid; an empty subkey leaves the
// guid key itself, and any other subkey is appended after one more backslash.
std::string DataPluginKey(const Host& host, const std::string& guid, const std::string& subkey) {
    std::string key = host.RegistryRoot() + "\\Option\\DataPlugin\\" + guid;
    return subkey.empty() ? key : key + "\\" + subkey;
}

std::optional<RegistryValue> ReadRegistryValue(const std::string& key, const std::string& name) {
    Key k;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k.h) != ERROR_SUCCESS) return std::nullopt;
    DWORD type = 0, size = 0;
    // The first query passes no buffer and learns only the type and byte size; a zero-size value
    // skips the second query and comes back as empty data with its type.
    if (RegQueryValueExA(k.h, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    std::string data(size, '\0');
    if (size && RegQueryValueExA(k.h, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
                    ERROR_SUCCESS)
        return std::nullopt;
    // The second query may report fewer bytes than the first, so the data is trimmed to what was
    // actually read.
    data.resize(size);
    return RegistryValue{type, data};
}

bool KeyExists(const std::string& key) {
    Key k;
    return RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k.h) == ERROR_SUCCESS;
}

bool WriteRegistryValue(const std::string& key, const std::string& name, DWORD type, const std::string& data) {
    Key k;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &k.h, nullptr) != ERROR_SUCCESS)
        return false;
    return RegSetValueExA(k.h, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
}

bool WriteRegistryDword(const std::string& key, const std::string& name, DWORD value) {
    std::string bytes(4, '\0');
    // Stores the value low byte first, so 0x01020304 becomes the bytes 04 03 02 01.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return WriteRegistryValue(key, name, REG_DWORD, bytes);
}

bool DeleteRegistryValue(const std::string& key, const std::string& name) {
    Key k;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_ALL_ACCESS, &k.h) != ERROR_SUCCESS) return false;
    return RegDeleteValueA(k.h, name.c_str()) == ERROR_SUCCESS;
}

}  // namespace pinlore::host
