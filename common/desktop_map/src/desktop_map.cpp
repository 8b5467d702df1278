#include "desktop_map/desktop_map.h"

#include <platform/environment.h>
#include <platform/files.h>
#include <platform/nls.h>
#include <platform/paths.h>
#include <platform/registry.h>
#include <ui/win_ui.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace desktop_map {
namespace {

std::u16string WidenBytes(LPCSTR psz) {
    std::u16string wide;
    for (const char* p = psz; p && *p; ++p) wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    return wide;
}

}  // namespace

DISPID GetDispIdByName(COleDispatchDriver& driver, LPCSTR pszName) {
    if (!driver.m_lpDispatch) return -1;
    IDispatch* dispatch = nullptr;
    if (FAILED(driver.m_lpDispatch->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))) || !dispatch)
        return -1;
    std::u16string name = WidenBytes(pszName);
    LPOLESTR names[1] = {name.data()};
    DISPID id = -1;
    HRESULT hr = dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id);
    dispatch->Release();
    return SUCCEEDED(hr) ? id : -1;
}

HRESULT ClsidFromProgId(LPCSTR pszProgId, CLSID* pClsid) {
    std::u16string wide = WidenBytes(pszProgId);
    return CLSIDFromProgID(wide.c_str(), pClsid);
}

HRESULT AttachRunningObject(COleDispatchDriver& driver, REFCLSID clsid) {
    IUnknown* running = nullptr;
    if (FAILED(GetActiveObject(clsid, nullptr, &running)) || !running) return MK_E_UNAVAILABLE;
    IDispatch* dispatch = nullptr;
    HRESULT hr = running->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    running->Release();
    if (FAILED(hr) || !dispatch) return FAILED(hr) ? hr : E_NOINTERFACE;
    driver.AttachDispatch(dispatch, TRUE);
    return S_OK;
}

CString ProcessImage(DWORD process) {
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
    if (!h) return CString();
    char image[1024];
    DWORD size = sizeof image;
    BOOL ok = QueryFullProcessImageNameA(h, 0, image, &size);
    CloseHandle(h);
    return ok ? LongPathForm(CString(image, static_cast<int>(size))) : CString();
}

CString WindowImage(HWND hWnd) {
    DWORD process = 0;
    return GetWindowThreadProcessId(hWnd, &process) ? ProcessImage(process) : CString();
}

namespace {

// The long form of path in a buffer of the size it asks for: a path within MAX_PATH characters takes up to twice
// as many bytes, and its long form more. "" when the path names nothing.
CString LongForm(LPCSTR pszPath) {
    const DWORD size = GetLongPathNameA(pszPath, nullptr, 0);
    if (size == 0) return CString();
    std::string buffer(size, '\0');
    const DWORD n = GetLongPathNameA(pszPath, buffer.data(), size);
    return n > 0 && n < size ? CString(buffer.data(), static_cast<int>(n)) : CString();
}

}  // namespace

CString LongPathForm(LPCSTR pszPath) {
    CString path = LongForm(pszPath);
    return path.IsEmpty() ? CString(pszPath) : path;
}

namespace {

// The executable a name starts, as Windows reads it: '/' taken as a backslash, ".exe" added to a name without an
// extension; its long form, or "" unless it is a full path ("X:" and a separator) to a file that is there.
CString ExistingImage(std::string name) {
    for (char& c : name)
        if (c == '/') c = '\\';  // never a trail byte
    if (name.size() < 3 || name[1] != ':' || name[2] != '\\') return CString();
    if (!*PathFindExtensionA(name.c_str())) name += ".exe";
    return LongForm(name.c_str());
}

}  // namespace

CString ImageFromCommandLine(LPCSTR pszCommandLine) {
    if (!pszCommandLine) return CString();
    DWORD size = ExpandEnvironmentStringsA(pszCommandLine, nullptr, 0);
    std::string text(size + 1, '\0');  // the ANSI form asks for one byte more than it answers
    DWORD written = size ? ExpandEnvironmentStringsA(pszCommandLine, text.data(), size + 1) : 0;
    if (!written || written > size) return CString();
    text.resize(written - 1);
    auto blank = [](char c) { return c == ' ' || c == '\t'; };  // never a trail byte
    size_t start = 0;
    while (start < text.size() && blank(text[start])) ++start;
    text.erase(0, start);
    if (text.empty()) return CString();
    if (text[0] == '"') {
        size_t close = text.find('"', 1);
        return ExistingImage(text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    }
    // "C:\Program Files\Crane\CRANE.EXE /Automation" tries "C:\Program.exe" first, as Windows does.
    for (size_t at = 0; at <= text.size(); ++at) {
        if (at < text.size() && !blank(text[at])) continue;
        if (at == 0 || blank(text[at - 1])) continue;
        CString image = ExistingImage(text.substr(0, at));
        if (!image.IsEmpty()) return image;
    }
    return CString();
}

CString ServerImage(REFCLSID clsid) {
    char path[128];
    std::snprintf(path, sizeof path,
                  "Software\\Classes\\CLSID\\{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}\\LocalServer32",
                  static_cast<unsigned long>(clsid.Data1), clsid.Data2, clsid.Data3, clsid.Data4[0], clsid.Data4[1],
                  clsid.Data4[2], clsid.Data4[3], clsid.Data4[4], clsid.Data4[5], clsid.Data4[6], clsid.Data4[7]);
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return CString();
    char command[1024];
    DWORD size = sizeof command;
    DWORD type = REG_NONE;
    LONG read = RegQueryValueExA(key, "", nullptr, &type, reinterpret_cast<LPBYTE>(command), &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return CString();
    return ImageFromCommandLine(std::string(command, strnlen(command, size)).c_str());
}

}  // namespace desktop_map
