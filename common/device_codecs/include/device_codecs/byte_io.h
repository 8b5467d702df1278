// Bounds-checked binary cursors for the fixed device images.
//
// ByteReader walks a (pointer, size) view; ByteWriter appends to a growing vector or writes into a
// preallocated image. Every call either does all its work and answers true, or answers false and leaves
// the position and its output untouched: nothing reads or writes outside the data. Byte order is part of
// each call's name (Le / Be), as the device formats mix none within a field.
//
// Text fields are CP932 of a fixed width. Reading stops at the first NUL; space-padded fields also lose
// their trailing spaces (a space is never a trail byte). Writing copies whole characters only: a
// double-byte character that would not fit is left out entirely, its lead byte included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "platform/cp932.h"
#include "platform/cstring.h"

namespace device_codecs {

// Value of a packed decimal byte: its hexadecimal digits read as a decimal number, so a byte that is not
// packed decimal gives its leading decimal digits (0x1A → 1, 0xA5 → 0, 0x0A → 0).
constexpr int BcdToInt(uint8_t b) {
    const int hi = b >> 4;
    const int lo = b & 0x0F;
    if (hi == 0) return lo < 10 ? lo : 0;
    if (hi >= 10) return 0;
    return lo < 10 ? hi * 10 + lo : hi;
}

// Bytes of text that fit in width without cutting a double-byte character.
inline size_t FitCp932(const char* text, size_t len, size_t width) {
    const char* end = text + len;
    const char* p = text;
    while (p < end) {
        size_t n = cp932::CharLen(p, end);
        if (static_cast<size_t>(p - text) + n > width) break;
        p += n;
    }
    return static_cast<size_t>(p - text);
}

class ByteReader {
public:
    ByteReader(const void* data, size_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(data ? size : 0) {}

    size_t Size() const { return m_size; }
    size_t Position() const { return m_pos; }
    size_t Remaining() const { return m_size - m_pos; }

    bool Seek(size_t pos) {
        if (pos > m_size) return false;
        m_pos = pos;
        return true;
    }
    bool Skip(size_t n) {
        if (n > Remaining()) return false;
        m_pos += n;
        return true;
    }
    // The next n bytes without moving, or nullptr when fewer remain (for host codecs that take a field).
    const uint8_t* Peek(size_t n) const { return n <= Remaining() ? m_data + m_pos : nullptr; }

    bool ReadBytes(void* out, size_t n) {
        const uint8_t* p;
        if (!Take(n, p)) return false;
        if (n) std::memcpy(out, p, n);
        return true;
    }

    bool ReadU8(uint8_t& v) { return Read(v, 1, false); }
    bool ReadU16Le(uint16_t& v) { return Read(v, 2, false); }
    bool ReadU16Be(uint16_t& v) { return Read(v, 2, true); }
    bool ReadU32Le(uint32_t& v) { return Read(v, 4, false); }
    bool ReadU32Be(uint32_t& v) { return Read(v, 4, true); }
    bool ReadI16Le(int16_t& v) { return ReadSigned(v, 2, false); }
    bool ReadI16Be(int16_t& v) { return ReadSigned(v, 2, true); }
    bool ReadI32Le(int32_t& v) { return ReadSigned(v, 4, false); }
    bool ReadI32Be(int32_t& v) { return ReadSigned(v, 4, true); }

    // One packed decimal byte (see BcdToInt).
    bool ReadBcd(int& v) {
        uint8_t b;
        if (!ReadU8(b)) return false;
        v = BcdToInt(b);
        return true;
    }

    // A field of width bytes; the text ends at its first NUL.
    bool ReadText(CString& out, size_t width) { return ReadPadded(out, width, false); }
    // A field of width bytes padded with spaces (a NUL also ends it); trailing spaces are dropped.
    bool ReadSpacePaddedText(CString& out, size_t width) { return ReadPadded(out, width, true); }

private:
    bool ReadPadded(CString& out, size_t width, bool trimSpaces) {
        const uint8_t* p;
        if (!Take(width, p)) return false;
        const void* nul = width ? std::memchr(p, 0, width) : nullptr;
        size_t len = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - p) : width;
        while (trimSpaces && len > 0 && p[len - 1] == ' ') --len;
        out = CString(reinterpret_cast<const char*>(p), static_cast<int>(len));
        return true;
    }
    // p may be null for n == 0 over no data; callers touch it only for n > 0.
    bool Take(size_t n, const uint8_t*& p) {
        if (n > Remaining()) return false;
        p = m_data + m_pos;
        m_pos += n;
        return true;
    }
    template <class T>
    bool Read(T& v, size_t n, bool bigEndian) {
        const uint8_t* p;
        if (!Take(n, p)) return false;
        uint32_t x = 0;
        for (size_t i = 0; i < n; ++i) {
            const size_t shift = 8 * (bigEndian ? n - 1 - i : i);
            x |= static_cast<uint32_t>(p[i]) << shift;
        }
        v = static_cast<T>(x);
        return true;
    }
    template <class T>
    bool ReadSigned(T& v, size_t n, bool bigEndian) {
        using U = std::make_unsigned_t<T>;
        U u;
        if (!Read(u, n, bigEndian)) return false;
        v = static_cast<T>(u);  // two's complement (C++20)
        return true;
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

class ByteWriter {
public:
    // Appends to out (written at its end; Seek may go back into what is there).
    explicit ByteWriter(std::vector<uint8_t>& out) : m_vec(&out), m_pos(out.size()) {}
    // Writes into a fixed image of size bytes, from offset 0; it never grows.
    ByteWriter(void* image, size_t size) : m_fixed(static_cast<uint8_t*>(image)), m_fixedSize(image ? size : 0) {}

    size_t Size() const { return m_vec ? m_vec->size() : m_fixedSize; }
    size_t Position() const { return m_pos; }

    // Moves within what is written (a growing writer) or within the image.
    bool Seek(size_t pos) {
        if (pos > Size()) return false;
        m_pos = pos;
        return true;
    }

    bool WriteBytes(const void* data, size_t n) {
        uint8_t* p;
        if (!Room(n, p)) return false;
        if (n) std::memcpy(p, data, n);
        return true;
    }
    bool WriteFill(uint8_t value, size_t n) {
        uint8_t* p;
        if (!Room(n, p)) return false;
        if (n) std::memset(p, value, n);
        return true;
    }

    bool WriteU8(uint8_t v) { return Write(v, 1, false); }
    bool WriteU16Le(uint16_t v) { return Write(v, 2, false); }
    bool WriteU16Be(uint16_t v) { return Write(v, 2, true); }
    bool WriteU32Le(uint32_t v) { return Write(v, 4, false); }
    bool WriteU32Be(uint32_t v) { return Write(v, 4, true); }
    bool WriteI16Le(int16_t v) { return Write(static_cast<uint16_t>(v), 2, false); }
    bool WriteI16Be(int16_t v) { return Write(static_cast<uint16_t>(v), 2, true); }
    bool WriteI32Le(int32_t v) { return Write(static_cast<uint32_t>(v), 4, false); }
    bool WriteI32Be(int32_t v) { return Write(static_cast<uint32_t>(v), 4, true); }

    // A field of width bytes: as much of text as fits in whole characters, then NULs.
    bool WriteText(const char* text, size_t width) { return WritePadded(text, width, '\0'); }
    // The same, padded with spaces.
    bool WriteSpacePaddedText(const char* text, size_t width) { return WritePadded(text, width, ' '); }

private:
    // p may be null for n == 0; callers touch it only for n > 0.
    bool Room(size_t n, uint8_t*& p) {
        if (m_vec) {
            if (n > m_vec->max_size() - m_pos) return false;
            if (m_pos + n > m_vec->size()) m_vec->resize(m_pos + n);
            p = m_vec->data() + m_pos;
        } else {
            if (n > m_fixedSize - m_pos) return false;
            p = m_fixed + m_pos;
        }
        m_pos += n;
        return true;
    }
    bool Write(uint32_t v, size_t n, bool bigEndian) {
        uint8_t* p;
        if (!Room(n, p)) return false;
        for (size_t i = 0; i < n; ++i) {
            const size_t shift = 8 * (bigEndian ? n - 1 - i : i);
            p[i] = static_cast<uint8_t>(v >> shift);
        }
        return true;
    }
    bool WritePadded(const char* text, size_t width, char pad) {
        uint8_t* p;
        if (!Room(width, p)) return false;
        const size_t len = text ? std::strlen(text) : 0;
        const size_t fit = FitCp932(text, len, width);
        if (fit) std::memcpy(p, text, fit);
        if (width > fit) std::memset(p + fit, static_cast<unsigned char>(pad), width - fit);
        return true;
    }

    std::vector<uint8_t>* m_vec = nullptr;
    uint8_t* m_fixed = nullptr;
    size_t m_fixedSize = 0;
    size_t m_pos = 0;
};

}  // namespace device_codecs
