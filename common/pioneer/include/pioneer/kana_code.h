// The one-byte kana code of the PNT and V01 readings: each character is stored as its CP932 trail byte plus 101
// (modulo 256), hiragana below 101, katakana from 101 on; a 0 byte ends the reading.
#pragma once

#include <cstddef>

#include <device_codecs/codecs.h>
#include <platform/platform.h>

namespace pioneer {

// At most nMax codes from p, up to the first 0 byte.
CString DecodeKanaBytes(const BYTE* p, size_t nMax);

// Most codes a reading field takes; the field's next byte stays 0.
inline constexpr size_t kMaxKanaCodes = 20;

// The reading as full-width hiragana, cut to 40 bytes with the host's rule, one code per double-byte character
// into field (at most kMaxKanaCodes). Single-byte characters have no code and are left out, as is a character
// whose code would be 0 (it would end the reading). Answers the number of codes written.
size_t EncodeKanaBytes(const CString& strReading, BYTE* field, const device_codecs::HostTextServices& host);

}  // namespace pioneer
