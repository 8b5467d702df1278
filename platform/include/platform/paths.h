// Shell path functions and the application-data folder.
//
// Both '\' and '/' separate path components; "X:" at the start is a drive prefix. Paths are CP932: the
// trail byte of a double-byte character (ソ = 83 5C) is never taken for a separator.
//
// Paths reach the OS with every '\' separator turned into '/' (platform::ToOsPath), so a plug-in's
// "C:\dir\file.txt" names the relative path "C:/dir/file.txt" and "\tmp\x" the absolute "/tmp/x"; the
// file functions also match names without regard to ASCII case (platform::ResolveOsPath, files.h).
#pragma once
#include "platform/win_types.h"
#include "platform/win_errors.h"
#include "platform/cstring.h"

#include <string>

#ifndef _WIN32

LPSTR PathFindFileNameA(LPCSTR pszPath);
LPSTR PathFindExtensionA(LPCSTR pszPath);
void PathRemoveExtensionA(LPSTR pszPath);
BOOL PathRemoveFileSpecA(LPSTR pszPath);
// pszPath holds MAX_PATH bytes; NULL when the backslash would not fit.
LPSTR PathAddBackslashA(LPSTR pszPath);
LPSTR PathRemoveBackslashA(LPSTR pszPath);

// Shell item lists: one item holding the folder's path.
#pragma pack(push, 1)
typedef struct _SHITEMID {
    USHORT cb;
    BYTE abID[1];
} SHITEMID;
#pragma pack(pop)
typedef struct _ITEMIDLIST {
    SHITEMID mkid;
} ITEMIDLIST, *LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;


#define CSIDL_APPDATA 0x001a
#define SHGFP_TYPE_CURRENT 0

// Fails (E_FAIL) for a folder the host has not set; the list is released with ILFree.
HRESULT SHGetSpecialFolderLocation(HWND hwndOwner, int nFolder, LPITEMIDLIST* ppidl);
BOOL SHGetPathFromIDListA(LPCITEMIDLIST pidl, LPSTR pszPath);
void ILFree(LPITEMIDLIST pidl);
HRESULT SHGetFolderPathA(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPSTR pszPath);

#endif  // _WIN32

namespace platform {

// The path as the OS takes it: '\' separators (never a trail byte) become '/'.
std::string ToOsPath(const char* path);

// The current user's application-data folder; empty when it cannot be located.
CString AppDataFolder();

// The host's answer for a special folder (only CSIDL_APPDATA is known); NULL or "" unsets it.
void SetSpecialFolderPath(int csidl, const char* path);

}  // namespace platform
