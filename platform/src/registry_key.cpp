/*
 * Wraps one HKEY in m_hKey: Open and Create close any held key first, then ask for KEY_ALL_ACCESS,
 * and leave m_hKey null on failure. The read and write methods go through the registry calls
 * above, fail whenever no key is open, and check a value's type and size before trusting it.
 */
#include "platform/registry_key.h"

#include <cstring>
#include <vector>

namespace platform {

bool RegistryKey::Open(HKEY hRoot, LPCSTR pszPath) {
    Close();
    // The comma expression resets m_hKey on failure, so the object stays closed.
    return RegOpenKeyExA(hRoot, pszPath, 0, KEY_ALL_ACCESS, &m_hKey) == ERROR_SUCCESS || (m_hKey = nullptr, false);
}

bool RegistryKey::Create(HKEY hRoot, LPCSTR pszPath) {
    Close();
    return RegCreateKeyExA(hRoot, pszPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &m_hKey,
                           nullptr) == ERROR_SUCCESS ||
           (m_hKey = nullptr, false);
}

void RegistryKey::Close() {
    if (m_hKey != nullptr) RegCloseKey(m_hKey);
    m_hKey = nullptr;
}

bool RegistryKey::ReadDword(LPCSTR pszName, DWORD& dwValue) const {
    if (m_hKey == nullptr) return false;
    DWORD dwType = 0, cbData = 0;
    // The first query, with no buffer, learns the type and size; anything but a 4-byte REG_DWORD
    // is refused before reading.
    if (RegQueryValueExA(m_hKey, pszName, nullptr, &dwType, nullptr, &cbData) != ERROR_SUCCESS || dwType != REG_DWORD ||
        cbData != sizeof(DWORD))
        return false;
    DWORD dw = 0;
    cbData = sizeof(dw);
    if (RegQueryValueExA(m_hKey, pszName, nullptr, &dwType, reinterpret_cast<LPBYTE>(&dw), &cbData) != ERROR_SUCCESS ||
        dwType != REG_DWORD || cbData != sizeof(dw))
        return false;
    dwValue = dw;
    return true;
}

bool RegistryKey::ReadString(LPCSTR pszName, CString& strValue) const {
    if (m_hKey == nullptr) return false;
    DWORD dwType = 0, cbData = 0;
    if (RegQueryValueExA(m_hKey, pszName, nullptr, &dwType, nullptr, &cbData) != ERROR_SUCCESS || dwType != REG_SZ ||
        cbData == 0)
        return false;
    // One byte more than reported, so the text ends in a NUL even when the stored data lacks one.
    std::vector<char> buffer(static_cast<size_t>(cbData) + 1, '\0');
    DWORD cbGot = cbData;
    if (RegQueryValueExA(m_hKey, pszName, nullptr, &dwType, reinterpret_cast<LPBYTE>(buffer.data()), &cbGot) !=
            ERROR_SUCCESS ||
        dwType != REG_SZ)
        return false;
    // The terminator goes at the smaller of the two sizes, which keeps the index inside the
    // buffer.
    buffer[cbGot < cbData ? cbGot : cbData] = '\0';
    strValue = buffer.data();
    return true;
}

bool RegistryKey::WriteDword(LPCSTR pszName, DWORD dwValue) const {
    return m_hKey != nullptr && RegSetValueExA(m_hKey, pszName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue),
                                               sizeof(dwValue)) == ERROR_SUCCESS;
}

bool RegistryKey::WriteString(LPCSTR pszName, LPCSTR pszValue) const {
    if (m_hKey == nullptr || pszValue == nullptr) return false;
    // The length includes the NUL, giving the single trailing terminator the text writer expects
    // of a quoted string.
    return RegSetValueExA(m_hKey, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(pszValue),
                          static_cast<DWORD>(std::strlen(pszValue) + 1)) == ERROR_SUCCESS;
}

}  // namespace platform
