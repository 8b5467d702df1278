// The run-time library's multibyte-character functions, fixed to code page 932.
// A lead byte followed by NUL is a one-byte character here: no function steps over a terminator.
// Comparisons order by character code (double-byte = lead << 8 | trail), so half-width katakana
// (one byte, 0xA1-0xDF) sort before every double-byte character.
#pragma once

#ifdef _WIN32
#include <mbstring.h>
#else

#include <climits>
#include <cstddef>

// What the comparisons answer for a NULL argument.
#define _NLSCMPERROR INT_MAX

// Lead bytes 0x81-0x9F and 0xE0-0xFC; trail bytes 0x40-0x7E and 0x80-0xFC.
int _ismbblead(unsigned int c);
int _ismbbtrail(unsigned int c);

// 2 for a lead byte followed by a non-NUL byte, else 1.
size_t _mbclen(const unsigned char* c);
// First occurrence of the character c (one byte, or lead << 8 | trail) at a character boundary;
// c == 0 finds the terminator; NULL when absent.
unsigned char* _mbschr(const unsigned char* str, unsigned int c);
// A NULL argument gives _NLSCMPERROR from the comparisons and NULL from _mbsnbcpy and _mbschr.
// Copies one character (one or two bytes) from src to dest.
void _mbccpy(unsigned char* dest, const unsigned char* src);
int _mbscmp(const unsigned char* s1, const unsigned char* s2);
// Compares at most count characters.
int _mbsncmp(const unsigned char* s1, const unsigned char* s2, size_t count);
// Copies at most count bytes, never half a double-byte character (its lead byte becomes NUL),
// and pads dest with NULs up to count bytes.
unsigned char* _mbsnbcpy(unsigned char* dest, const unsigned char* src, size_t count);
// Advances count characters, stopping at the terminator; NULL for a NULL str.
unsigned char* _mbsninc(const unsigned char* str, size_t count);
// Shift_JIS (CP932) double-byte code to its JIS X 0208 code and back; 0 when c has no such form.
unsigned int _mbcjmstojis(unsigned int c);
unsigned int _mbcjistojms(unsigned int c);

#endif  // _WIN32
