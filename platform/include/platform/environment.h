// The process environment as Windows programs read it: names without regard to case, and the system's own
// variables (ProgramFiles, SystemRoot …) present even where this machine's environment lacks them.
#pragma once
#include "platform/win_types.h"

#ifndef _WIN32

// Every %NAME% of a defined variable replaced by its value; an undefined one stays as written, and its closing '%'
// may open the next name. Answers the size of the result with its NUL; as Windows' ANSI form, writes it only when
// nSize holds it, its NUL and one byte more, so a caller sizes its buffer one byte above the answer. 0 with the
// last error set for a NULL source.
DWORD ExpandEnvironmentStringsA(LPCSTR lpSrc, LPSTR lpDst, DWORD nSize);

#endif  // _WIN32
