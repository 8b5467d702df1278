// An owning handle of one open registry key, with the typed reads and writes the plug-ins need. It calls the
// registry functions themselves, so failure injection and the stored types behave exactly as for direct calls.
#pragma once

#include "platform/cstring.h"
#include "platform/registry.h"

namespace platform {

class RegistryKey {
public:
    RegistryKey() = default;
    ~RegistryKey() { Close(); }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    RegistryKey(RegistryKey&& other) noexcept : m_hKey(other.m_hKey) { other.m_hKey = nullptr; }

    // RegOpenKeyExA / RegCreateKeyExA with KEY_ALL_ACCESS; false (and no key) on any failure.
    bool Open(HKEY hRoot, LPCSTR pszPath);
    bool Create(HKEY hRoot, LPCSTR pszPath);
    void Close();
    bool IsOpen() const { return m_hKey != nullptr; }
    HKEY Handle() const { return m_hKey; }

    // A REG_DWORD of exactly four bytes; anything else leaves dwValue alone and answers false.
    bool ReadDword(LPCSTR pszName, DWORD& dwValue) const;
    // A REG_SZ of at least one byte, NUL-terminated however it was stored; anything else leaves strValue alone and
    // answers false.
    bool ReadString(LPCSTR pszName, CString& strValue) const;
    bool WriteDword(LPCSTR pszName, DWORD dwValue) const;
    bool WriteString(LPCSTR pszName, LPCSTR pszValue) const;

private:
    HKEY m_hKey = nullptr;
};

}  // namespace platform
