// Locale text services for the Japanese ANSI code page (932): LCMapStringA's width and kana mapping,
// and the conversions between CP932 and UTF-16.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else

#include "platform/win_types.h"

#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_USER_DEFAULT 0x0400

#define LCMAP_HIRAGANA 0x00100000
#define LCMAP_FULLWIDTH 0x00800000

#define CP_ACP 0
#define CP_OEMCP 1

#define MB_ERR_INVALID_CHARS 0x00000008

// Every locale maps as Japanese. Supported flags: LCMAP_FULLWIDTH (ASCII and half-width katakana to
// full width; a half-width kana with a following voiced or semi-voiced mark becomes one character,
// ｶﾞ → ガ, ﾊﾟ → パ) and LCMAP_HIRAGANA (full-width katakana to hiragana; ヴ, ヵ and ヶ have no hiragana in
// code page 932 and stay), alone or together. Other flags fail.
// cchSrc -1: up to and including the NUL. cchDest 0: answers the size needed. Returns the bytes written,
// or 0 on failure (bad arguments, or a destination too small; nothing is written then).
int WINAPI LCMapStringA(LCID Locale, DWORD dwMapFlags, LPCSTR lpSrcStr, int cchSrc, LPSTR lpDestStr, int cchDest);

// Code pages CP_ACP, CP_OEMCP and 932, all meaning CP932. Counts of -1 include the NUL; a destination
// count of 0 answers the size needed; a destination too small fails with 0.
// A CP932 byte sequence without a Unicode form becomes U+30FB, or fails with MB_ERR_INVALID_CHARS.
int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar);
// A character without a CP932 form (also every character beyond U+FFFF) becomes lpDefaultChar
// (NULL: "?") and sets *lpUsedDefaultChar, which is how a caller detects it.
int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar);

#endif  // _WIN32
