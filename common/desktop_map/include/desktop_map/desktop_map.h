// Shared by the desktop-map deliverables: every automation member is looked up by name right before its use.
#pragma once

#include <platform/afxdisp.h>

namespace desktop_map {

// The member's DISPID, asked of the driver's object through a fresh IDispatch reference (LOCALE_SYSTEM_DEFAULT);
// -1 when the driver holds no object, the object offers no IDispatch or does not know the name (a program that
// has gone answers no name either).
DISPID GetDispIdByName(COleDispatchDriver& driver, LPCSTR pszName);

// CLSIDFromProgID with the ProgID widened byte by byte (it is ASCII).
HRESULT ClsidFromProgId(LPCSTR pszProgId, CLSID* pClsid);

// Attaches the running object of the class, if there is one, to the driver (released with it): S_OK attached,
// MK_E_UNAVAILABLE when none runs, another failure when the running object offers no IDispatch.
HRESULT AttachRunningObject(COleDispatchDriver& driver, REFCLSID clsid);

// The executable of a running program, or of the one that made the window, in its long form; "" when it cannot be
// told (its program has ended).
CString ProcessImage(DWORD process);
CString WindowImage(HWND hWnd);

// The path in its long form (GetLongPathNameA) when it names a file, else as given.
CString LongPathForm(LPCSTR pszPath);

// The executable a command line starts, as Windows reads one: environment variables expanded; a quoted path, or
// of the unquoted text the shortest run up to a blank (or the end) that names a file; '/' taken as a backslash and
// ".exe" added to a name without an extension. In its long form; "" when no executable can be told: the line
// names no full path ("X:" and a separator) of a file that is there.
CString ImageFromCommandLine(LPCSTR pszCommandLine);

// The executable of the class's local server, from the command line registered under its LocalServer32 key
// (HKEY_LOCAL_MACHINE "Software\Classes\CLSID\{…}"); "" when none is registered or none can be told.
CString ServerImage(REFCLSID clsid);

}  // namespace desktop_map
