// The registry: one hierarchical store per process, HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE.
//
// Key paths split on '\' (never on a CP932 trail byte); key and value names compare case-insensitively
// in their single-byte ASCII letters only. Values keep the exact bytes written: a REG_SZ written with its
// NUL reports a size that includes it. A handle allows what it was opened with (KEY_QUERY_VALUE to read
// and enumerate values, KEY_SET_VALUE to write or delete them, KEY_ENUMERATE_SUB_KEYS to list subkeys);
// the two hive handles allow everything. A leading or doubled '\' is ERROR_BAD_PATHNAME. Keys keep no
// class and no write time. Volatile keys (REG_OPTION_VOLATILE) are never saved.
//
// Saved form (platform::RegistrySave): a REGEDIT4 text file in CP932, one "[HIVE\path]" section a key,
// every key written (empty ones too). Strings that end in exactly one NUL and hold no other are written
// "quoted", with '\' and '"' escaped as \\ and \" (a trail byte 0x5C is written as it stands and not
// escaped); DWORDs of four bytes as dword:xxxxxxxx; everything else as hex:/hex(type): bytes, wrapped
// with a trailing '\'; strings holding a line break go as hex(1):. The file is written to a temporary
// file beside it and renamed over it. A key or value name holding a line break cannot be saved.
#pragma once
#include "platform/win_errors.h"
#include "platform/win_types.h"

#include <string>

#ifndef _WIN32

typedef DWORD REGSAM;
struct _SECURITY_ATTRIBUTES;
typedef struct _SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)0x80000002u)

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4

#define REG_OPTION_NON_VOLATILE 0x0
#define REG_OPTION_VOLATILE 0x1
#define REG_CREATED_NEW_KEY 0x1
#define REG_OPENED_EXISTING_KEY 0x2

LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                     REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                     LPDWORD lpdwDisposition);
LONG RegCloseKey(HKEY hKey);
// With lpData NULL only the type and size are answered; a short buffer gives ERROR_MORE_DATA and the size.
LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData);
LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                    DWORD cbData);
LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);
// Deletes a key without subkeys (ERROR_ACCESS_DENIED otherwise); open handles to it answer ERROR_KEY_DELETED.
LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);
// Subkeys in name order; *lpcchName is the buffer size in, the name's length without NUL out.
LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                   LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime);
// Values in the order they were first written.
LONG RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                   LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);

#endif  // _WIN32

namespace platform {

// Saves the whole store (see the top of this file); false when the file could not be written.
bool RegistrySave(const char* osPath);
// Replaces the store with the file's contents; false (store unchanged) when it cannot be read or parsed.
bool RegistryLoad(const char* osPath);
// The same in memory; RegistryToText fails only for a name holding a line break, which the format cannot carry.
bool RegistryToText(std::string& out);
bool RegistryFromText(const std::string& text);

// Test hooks. The next RegOpenKeyExA / RegCreateKeyExA answers the given error and opens nothing.
void RegistryFailNextOpen(LONG error);
void RegistryFailNextCreate(LONG error);
// Empties both hives, closes every handle, clears pending failures and runs as an administrator again.
void RegistryReset();
// As a standard user, every open or create under HKEY_LOCAL_MACHINE that asks for more than KEY_READ (and
// KEY_NOTIFY), and every write through the hive handle itself, answers ERROR_ACCESS_DENIED.
void RegistrySetStandardUser(bool standardUser);
// Handles opened or created and not yet closed (the two hive handles are not counted).
size_t RegistryOpenKeyCount();

}  // namespace platform
