// Version resources: what a module carries about itself, and the functions that read it from the module's file.
//
// A module states its resource once, as a constexpr VersionResource, with PLATFORM_VERSION_RESOURCE; the bytes go
// into the file's section ".pinlore_version", where GetFileVersionInfoSizeA and GetFileVersionInfoA find them
// without loading the module (no start-up runs), as the Windows functions read a DLL's resource section.
#pragma once

#include <array>
#include <cstddef>

#include "platform/win_types.h"

#ifndef _WIN32

#ifndef ERROR_BAD_FORMAT
#define ERROR_BAD_FORMAT 11L
#endif
#ifndef ERROR_INVALID_DATA
#define ERROR_INVALID_DATA 13L
#endif
#ifndef ERROR_RESOURCE_TYPE_NOT_FOUND
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#endif

typedef UINT* PUINT;

#define VS_FFI_SIGNATURE 0xFEEF04BDUL
#define VS_FFI_STRUCVERSION 0x00010000UL

struct VS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};

// The size of the block GetFileVersionInfoA fills for the file; 0 (and the last error) when the file cannot be
// read or carries no version resource. *lpdwHandle, if given, is set to 0.
DWORD GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle);
// Fills lpData with the file's version block; fails with ERROR_INSUFFICIENT_BUFFER, writing nothing, when dwLen is
// less than the size GetFileVersionInfoSizeA answers. dwHandle is ignored.
BOOL GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
// Looks a value up in a block GetFileVersionInfoA filled: "\" the VS_FIXEDFILEINFO (*puLen its size),
// "\VarFileInfo\Translation" the language and code-page words (*puLen 4), "\StringFileInfo\LLLLCCCC\Name" a text
// (*puLen its length with the NUL). Names compare without regard to ASCII case. *lplpBuffer points into pBlock.
BOOL VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen);

#endif  // _WIN32

namespace platform {

// A module's version resource. FileVersion and ProductVersion are the four numbers joined by dots; the fixed file
// information carries the same numbers. One without a language is no resource: the module carries none.
struct VersionResource {
    WORD wLanguage = 0;
    WORD wCodePage = 0;
    WORD fileVersion[4] = {};
    WORD productVersion[4] = {};
    const char* pszFileDescription = "";
    const char* pszInternalName = "";
    const char* pszOriginalFilename = "";
    const char* pszProductName = "";
};

// The resource of a module whose InternalName and OriginalFilename are both its file name, and whose product
// version is its file version.
constexpr VersionResource ModuleVersion(WORD wLanguage, WORD wCodePage, const WORD (&version)[4],
                                        const char* pszFileDescription, const char* pszFileName,
                                        const char* pszProductName) {
    VersionResource r{.wLanguage = wLanguage,
                      .wCodePage = wCodePage,
                      .pszFileDescription = pszFileDescription,
                      .pszInternalName = pszFileName,
                      .pszOriginalFilename = pszFileName,
                      .pszProductName = pszProductName};
    for (int i = 0; i < 4; ++i) r.fileVersion[i] = r.productVersion[i] = version[i];
    return r;
}

// The section image of a resource: "PLVR", language and code page, the two versions (words, little-endian), then
// name NUL text NUL for each string, and an empty name to end. A module without a resource has zero bytes there.
namespace version_image {

inline constexpr char kMagic[4] = {'P', 'L', 'V', 'R'};

class Writer {
public:
    constexpr explicit Writer(char* out) : m_out(out) {}
    constexpr void Byte(unsigned value) {
        if (m_out != nullptr) m_out[m_size] = static_cast<char>(value & 0xFF);
        ++m_size;
    }
    constexpr void Word(WORD value) {
        Byte(value);
        Byte(value >> 8);
    }
    constexpr void Text(const char* text) {
        for (; *text != '\0'; ++text) Byte(static_cast<unsigned char>(*text));
        Byte(0);
    }
    constexpr void Number(unsigned value) {
        if (value >= 10) Number(value / 10);
        Byte('0' + value % 10);
    }
    constexpr void Version(const WORD (&version)[4]) {
        for (int i = 0; i < 4; ++i) {
            if (i > 0) Byte('.');
            Number(version[i]);
        }
        Byte(0);
    }
    constexpr size_t Size() const { return m_size; }

private:
    char* m_out;
    size_t m_size = 0;
};

// The image's size, 0 for no resource.
constexpr size_t Write(const VersionResource& r, char* out) {
    if (r.wLanguage == 0) return 0;
    Writer w(out);
    for (char c : kMagic) w.Byte(static_cast<unsigned char>(c));
    w.Word(r.wLanguage);
    w.Word(r.wCodePage);
    for (WORD n : r.fileVersion) w.Word(n);
    for (WORD n : r.productVersion) w.Word(n);
    w.Text("FileDescription");
    w.Text(r.pszFileDescription);
    w.Text("FileVersion");
    w.Version(r.fileVersion);
    w.Text("InternalName");
    w.Text(r.pszInternalName);
    w.Text("OriginalFilename");
    w.Text(r.pszOriginalFilename);
    w.Text("ProductName");
    w.Text(r.pszProductName);
    w.Text("ProductVersion");
    w.Version(r.productVersion);
    w.Byte(0);
    return w.Size();
}

template <size_t N>
constexpr std::array<char, N> Image(const VersionResource& r) {
    std::array<char, N> image{};
    Write(r, image.data());
    return image;
}

}  // namespace version_image
}  // namespace platform

#ifndef _WIN32
// The module's version resource; once per module, in the translation unit of its application object.
#define PLATFORM_VERSION_RESOURCE(resource)                                                              \
    [[gnu::section(".pinlore_version"), gnu::used]] static constexpr auto platform_version_image_ =      \
        ::platform::version_image::Image<::platform::version_image::Write(resource, nullptr)>(resource)
#else
#define PLATFORM_VERSION_RESOURCE(resource) static_assert(true)
#endif
